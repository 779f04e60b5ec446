// One-shot status query: loads the bidirectional library for the length of
// one call, checks the model, opens the status channel and reads one reply.
// Shares nothing with monitoring; every call starts from nothing.
#pragma once
#include <windows.h>
#include <string>

#include "core/comm/qvapi_contract.h"
#include "foundation/scopedwin.h"

// Result codes of the one-shot query.
namespace oneshot {
constexpr LONG kNoDeviceIdLength = -4;
constexpr LONG kNoPrinterName = -50;
constexpr LONG kNoStatusPointer = -51;
constexpr LONG kNoDriverName = -52;
constexpr LONG kNoLibrary = -53;
constexpr LONG kMissingEntryPoint = -54;
constexpr LONG kNoStatusChannel = -55;
constexpr LONG kOutOfMemory = -56;
constexpr LONG kModelMismatch = -57;
constexpr LONG kThreadFailed = -58;
constexpr LONG kException = qvapi::kException;
}  // namespace oneshot

class CGetPrinterStatus {
 public:
  // Operating system codes of CheckOSVersion.
  enum OsCode { kOsOther = 0, kOsWin95 = 1, kOsWin95Osr2 = 2, kOsWin98 = 3,
                kOsNt351 = 4, kOsNt40 = 5, kOsWin2000 = 6 };

  LONG ProcMain(const wchar_t* printerName, HGLOBAL* phStatus);
  // The status channel the last ProcMain read from, and its mode.
  DWORD Channel() const { return m_dwChannel; }
  WORD ChannelMode() const { return m_wChannelMode; }

  static int CheckOSVersion();
  // Reads one driver setting of the printer's driver; 1, or -52 without a driver name.
  static LONG GetStmDrvRegData(const wchar_t* printerName, const wchar_t* valueName, std::wstring& value);

 private:
  // Loads the library into the owner, binds it and initialises it.
  LONG StartProc(CScopedModule& module);
  HMODULE LoadQvapi();
  bool SetQvapiFunc(HMODULE hModule);
  LONG CheckModelID();
  LONG SelectChannel();
  LONG GetPrnStatus(int channelHandle, HGLOBAL* phStatus);
  // Closes the channel (when one is given) and releases the library; its
  // owner unloads it.
  void EndProc(int channelHandle);

  // The seven library entry points, in binding order.
  PFN_QvInitialize m_pfnQvInitialize = nullptr;
  PFN_QvRelease m_pfnQvRelease = nullptr;
  PFN_QvGetAvailableChannel m_pfnQvGetAvailableChannel = nullptr;
  PFN_QvOpenChannel m_pfnQvOpenChannel = nullptr;
  PFN_QvCloseChannel m_pfnQvCloseChannel = nullptr;
  PFN_QvGetStatus m_pfnQvGetStatus = nullptr;
  PFN_QvGetDeviceID m_pfnQvGetDeviceID = nullptr;
  // The channel opened (for the log).
  DWORD m_dwChannel = 0;
  WORD m_wChannelMode = 0;

  const wchar_t* m_pszPrinterName = nullptr;
};
