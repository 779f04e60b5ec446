// The process-wide binding of the bidirectional library: which file is
// loaded, the twelve entry points, the channel-list and device-ID caches and
// the count of users that keeps the library loaded.
//
// Callers never create a CQvApiBase; they take a CQvApi handle (qvapi.h),
// which raises the user count and binds the library on first use:
//
//   CQvApi api;                                  // binds when not yet bound
//   if (!api.IsEnabled()) return kDisabled;      // library missing or not ready
//   std::wstring id = api.QvGetDeviceID(qvapi::kNamePrinter, printerName);
//
// The library stays loaded while any handle lives or while monitoring holds
// its extra count (AddHold / ReleaseHold); the last user unloads it.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/comm/qvapi_contract.h"
#include "core/comm/qvname.h"
#include "foundation/scopedwin.h"

// Result of a call whose entry point is not bound (or without a binding).
inline constexpr int kQvNotBound = -15;


class CQvApi;

class CQvApiBase {
 public:
  // The one binding of the process.
  static CQvApiBase* Instance();

  // Loads, binds and initialises the library when that has not happened
  // yet; returns the enabled flag (1 = ready for calls).
  int Initialize();
  // Releases and unloads the library once no user is left.
  void Destroy();

  // Channel count of the printer or port (-1 = none); the list stays in the
  // cache. The list is fetched once per binding and served to every later
  // caller, whatever name it passes. When entries is given it receives the
  // cached list (count x 8-byte ChannelEntry, unaligned): it stays valid
  // until the binding is destroyed, which cannot happen while the caller
  // holds a handle.
  int QvGetAvailableChannel(int nameKind, const wchar_t* name, const BYTE** entries = nullptr);
  // Device ID text; empty on any failure. Cached like the channel list.
  std::wstring QvGetDeviceID(int nameKind, const wchar_t* name);
  // Library handle of the opened channel; -1 when not enabled or the name is
  // null or does not convert, -99 on an exception.
  int QvOpenChannel(int nameKind, const wchar_t* name, DWORD channel);

  // Result of the last QvGetDeviceID call of the library (0 before any).
  int GetDeviceIDResult();

  // The extra hold of monitoring: one more user, released by ReleaseHold.
  // AddHold binds the library when needed and returns the enabled flag.
  int AddHold();
  void ReleaseHold();

  bool IsEnabled() const { return m_bEnabled.load() != 0; }
  unsigned GetUserCount() const { return m_nUserCount.load(); }
  int GetInitializeResult() const { return m_nInitResult.load(); }
  HMODULE GetModule() const { return m_hModule; }

  // QvGetStatus as held by the binding (CQvApi reads status through it);
  // -15 when it is not bound.
  int CallQvGetStatus(int handle, BYTE* buffer, int* size);

  CQvApiBase();
  ~CQvApiBase();
  CQvApiBase(const CQvApiBase&) = delete;
  CQvApiBase& operator=(const CQvApiBase&) = delete;

 private:
  friend class CQvApi;

  // Callers hold m_lifeLock.
  int InitializeLocked();
  void DestroyLocked();
  HMODULE LoadLibraryFile();
  bool BindEntryPoints();
  void ForgetEntryPoints();
  void AddUserLocked();
  void RemoveUserLocked();

  // 1. channel list cache
  int m_nChannelCount = -1;
  std::vector<BYTE> m_channelList;
  // 2. device ID cache
  std::wstring m_deviceId;
  int m_nDeviceIdResult = 0;
  // 3. users: live CQvApi handles plus the monitoring hold
  std::atomic<unsigned> m_nUserCount{0};
  // 4. enabled: loaded, bound and initialised
  std::atomic<int> m_bEnabled{0};
  // 5. the loaded library
  HMODULE m_hModule = nullptr;
  // 6. result of QvInitialize; -1 = not initialised
  std::atomic<int> m_nInitResult{-1};
  // 7. the twelve entry points, in binding order
  PFN_QvInitialize m_pfnQvInitialize = nullptr;
  PFN_QvRelease m_pfnQvRelease = nullptr;
  PFN_QvGetDeviceID m_pfnQvGetDeviceID = nullptr;
  PFN_QvGetAvailableChannel m_pfnQvGetAvailableChannel = nullptr;
  PFN_QvOpenChannel m_pfnQvOpenChannel = nullptr;
  PFN_QvCloseChannel m_pfnQvCloseChannel = nullptr;
  PFN_QvSetOption m_pfnQvSetOption = nullptr;
  PFN_QvGetOption m_pfnQvGetOption = nullptr;
  PFN_QvReceiveCancel m_pfnQvReceiveCancel = nullptr;
  PFN_QvGetStatus m_pfnQvGetStatus = nullptr;
  PFN_QvReceive m_pfnQvReceive = nullptr;
  PFN_QvSend m_pfnQvSend = nullptr;
  // 8. the two locks of the library calls
  CCriticalSection m_CsQvGetAvailableChannel;
  CCriticalSection m_CsQvGetDeviceID;
  // Loading, unloading and the user count: a thread that drops the last
  // handle must not unload the library under a thread that is taking one.
  SRWLOCK m_lifeLock = SRWLOCK_INIT;
};
