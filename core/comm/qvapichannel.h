// Channel choice and opening for one printer (name kind 1) or port (name
// kind 0) on top of a library handle.
//
//   CQvApiChannel channel(qvapi::kNamePrinter, printerName);
//   DWORD number = channel.SelectStatusChannel();   // first status channel
//   if (number != 0 && channel.OpenChannel() > 0) {
//     ... channel.QvGetStatus(channel.GetChannelHandle(), ...) ...
//     channel.CloseChannel();
//   }
//
// The channel list is the binding's cached list (the first one fetched in
// the process while the binding lives). An open channel is closed by
// CloseChannel, or by the destructor when its user did not; DetachChannel
// hands the handle over to a caller that keeps it beyond the object.
#pragma once
#include <windows.h>

#include <string>

#include "core/comm/qvapi.h"

class CQvApiChannel : public CQvApi {
 public:
  // Copies the name and, when a channel is given, selects it with the mask
  // (only while the binding is enabled and the name kind is 0 or 1).
  CQvApiChannel(int nameKind, const wchar_t* name, DWORD channel = 0, WORD modeMask = 0);
  ~CQvApiChannel() override;

  // 1 selected; 0 not offered or its mode lacks a bit of the mask; -1 when a
  // channel is open or there is no channel list.
  int SelectChannel(DWORD channel, WORD modeMask);
  // Channel number of StatusChannelTable at the index; 0 for the end row and
  // every index past it (or below 0).
  static DWORD EnumStatusChannel(int index);
  // Walks StatusChannelTable and selects the first channel offered with the
  // status bit; its number, or 0 when there is none.
  DWORD SelectStatusChannel();
  // The handle of the selected channel, opened now or before (library
  // result, > 0 on success; -1 without a name); 0 without a selection.
  int OpenChannel();
  // Closes an open channel; the handle becomes -1.
  void CloseChannel();
  // Gives up the open handle without closing it; returns it (-1 when none).
  int DetachChannel();
  // Fills this object's list from the binding; the entry count or -1.
  int QvGetAvailableChannel();

  int GetNameKind() const { return m_nNameKind; }
  const wchar_t* GetName() const { return m_bHasName ? m_szName.c_str() : nullptr; }
  int GetChannelCount() const { return m_nChannelCount; }
  // Entry i of the list; false when out of range.
  bool GetChannelEntry(int index, qvapi::ChannelEntry& entry) const;
  bool IsSelected() const { return m_bSelected != FALSE; }
  DWORD GetSelectedChannel() const { return m_dwSelectedChannel; }
  WORD GetSelectedMode() const { return m_wSelectedMode; }
  int GetChannelHandle() const { return m_nChannelHandle; }
  bool IsChannelOpen() const { return m_nChannelHandle > 0; }

 protected:
  int m_nNameKind = -1;
  bool m_bHasName = false;
  std::wstring m_szName;
  const BYTE* m_pChannelList = nullptr;  // borrowed from the binding's cache
  int m_nChannelCount = -1;
  BOOL m_bSelected = FALSE;
  DWORD m_dwSelectedChannel = 0;
  WORD m_wSelectedMode = 0;
  int m_nChannelHandle = -1;
};
