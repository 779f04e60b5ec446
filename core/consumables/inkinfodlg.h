// CInkInfoDlg: the cartridge information dialog (template 106 of the
// driver's resource library). It asks the printer for the chip data of the
// black cartridge, then of the colour cartridge, over a command channel of
// its own, and shows for each its production date, name, type text and
// maker text.
//
//   CInkInfoDlg dialog(statusWindow);          // resource and bitmap library of the printer record
//   const uint16_t codes[2] = {record.inkIds[0], record.inkIds[1]};
//   dialog.DoModal(dataFile, printerName, codes);   // IDCANCEL when closed
//
// The status window opens it from its cartridge information button on its
// own thread, where the dialog runs its loop; while it runs the window
// keeps getting its messages and calls SetInkIcon with each new status.
//
// Nothing here waits on the printer: choosing and opening the channel runs
// on a worker that reports back with a posted message, and the requests go
// through the channel's sender thread, whose replies arrive as WM_QVSENDREV.
// Every field without data shows the placeholder text (string 30690).
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/comm/qvcmdchnl.h"
#include "core/consumables/chipreply.h"
#include "core/statuswindow/dialogbase.h"
#include "foundation/workerthread.h"

// Posted by the channel worker: wParam 1 when the channel is ready for the
// requests, 0 when the printer cannot be asked.
constexpr UINT WM_CSIC_CHANNEL_READY = WM_USER + 21;

// Icon resource of an ink identifier (InkIconTable); 0 for an identifier the
// table does not know.
int InkIconFor(uint16_t inkId);

class CInkInfoDlg : public CDialogBase {
 public:
  // Request states.
  enum State { kIdle = 0, kWaiting = 1, kHandled = 2 };

  // resources / bitmaps: the driver's resource library (templates, strings,
  // icons) and its bitmap library (icons first); by default those of the
  // printer information record.
  explicit CInkInfoDlg(HWND owner);
  CInkInfoDlg(HWND owner, HINSTANCE resources, HINSTANCE bitmaps);
  ~CInkInfoDlg() override;

  // Runs the dialog for the printer; the data file's "CSIC" section names
  // the known cartridges. inkCodes: the ink identifiers of cartridge slots
  // 0 and 1, or null. IDCANCEL when closed, -1 when no window opened.
  INT_PTR DoModal(const wchar_t* dataFile, const wchar_t* printerName, const uint16_t* inkCodes);
  using CDialogBase::DoModal;

  // Sets the two cartridge icons, once per dialog: 1 set now or before, 0
  // with null codes (the next call tries again) or without a resource
  // library (no further try).
  int SetInkIcon(const uint16_t* inkCodes);

  // 1 while DoModal runs.
  int IsModal() const { return m_bModal ? 1 : 0; }
  // Ends a running dialog as its Close button does (asked from the status
  // window when it goes).
  void Close();

  // For the tests and the status window's checks.
  int RequestState() const { return m_iState; }
  int CartridgeIndex() const { return m_iIndex; }
  const CartridgeChipRecord& ChipRecord(int index) const { return m_records[index == 0 ? 0 : 1]; }

 protected:
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;

 private:
  void OnChannelReady(bool ready);
  void OnQvSendRev(WPARAM handle, LPARAM result);
  void OnClose();
  // Sends the request for the cartridge of m_iIndex; false when it could not
  // be queued.
  bool SendRequest();
  // Chooses and opens the channel (on the channel worker); gives up
  // between the steps once a stop is asked.
  static bool PrepareChannel(CQvCmdChnl& channel, const CWorkerRun& run);
  // Stops both workers, closes the channel and drops it.
  void ReleaseChannel();

  void ShowColumn(int column);
  void ShowPlaceholders(int column);
  void ShowAllPlaceholders();
  void SetField(int controlId, const std::wstring& text);
  std::wstring LoadText(UINT id) const;

  HINSTANCE m_hResources = nullptr;
  HINSTANCE m_hBitmaps = nullptr;
  std::wstring m_szDataFile;
  std::wstring m_szPrinterName;
  std::unique_ptr<CQvCmdChnl> m_pChannel;
  CWorkerThread m_channelWorker{L"CInkInfoDlg"};
  int m_iState = kIdle;
  int m_iIndex = 0;
  bool m_bModal = false;
  bool m_bPreparing = false;     // the channel worker has not reported yet
  bool m_bClosePending = false;  // closed while it had not
  bool m_bIconsSet = false;
  bool m_bHasInkCodes = false;
  uint16_t m_inkCodes[2] = {};
  CartridgeChipRecord m_records[kChipCartridgeCount];
};
