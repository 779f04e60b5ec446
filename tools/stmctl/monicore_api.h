// monicore.dll loaded the way a driver or a front-end loads it: by name,
// exports looked up by their undecorated names.
#pragma once
#include <windows.h>

#include <string>

#include "foundation/scopedwin.h"

// Owns one loaded module plus one typed pointer per export, each null until the constructor binds
// it. The pointer types are cast from untyped lookups, so a signature here that differs from the
// export's is caught neither at compile time nor at binding.
class CMonicoreApi {
 public:
  using PrGetPrinterStatus2Fn = LONG(WINAPI*)(LPCWSTR, HGLOBAL*, BYTE*);
  using PrReleasePrinterStatusFn = void(WINAPI*)(HGLOBAL);
  using PrSetRegDefaultValueFn = LONG(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
  using PrMonitoringStartFn = LONG(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const void*);
  using PrGetChannelFn = LONG(WINAPI*)(DWORD*);
  using PrCheckModelIDFn = LONG(WINAPI*)();
  using PrGetTimerValueFn = LONG(WINAPI*)(DWORD, DWORD*);
  using PrGetStatusFn = LONG(WINAPI*)(LONG, DWORD*, DWORD*, DWORD*, LONG*, LONG*);
  using PrMonitoringEndFn = LONG(WINAPI*)();
  using PrStartViewFn = int(WINAPI*)(int, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const BYTE*, DWORD);
  using PrDisplaySpoolJobFn = int(WINAPI*)(LPCWSTR, HWND);
  using PrGetGoVelmoUrlFn = LONG(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPCWSTR, DWORD*, LPWSTR);
  using PrPackagePopUpFn = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
  using PrStartPreferenceFn = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
  using PrDocumentPropertiesFn = int(WINAPI*)(LPCWSTR);
  using PrIconInstallFn = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR);
  using PrEntryIconDlgFn = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
  using PrCheckGenuineCartridgeAFn = LONG(WINAPI*)(LPCSTR, void*, void*, DWORD*);
  using PrCheckGenuineCartridgeWFn = LONG(WINAPI*)(LPCWSTR, void*, void*, DWORD*);

  CMonicoreApi();
  ~CMonicoreApi();
  // Not copyable, so one object alone holds the module the slots point into.
  CMonicoreApi(const CMonicoreApi&) = delete;
  CMonicoreApi& operator=(const CMonicoreApi&) = delete;

  // True once the module loaded, even when some exports were missing.
  bool Loaded() const { return m_module.IsValid(); }
  // Empty only when the load and every lookup succeeded; otherwise the first failure.
  const std::wstring& Error() const { return m_error; }

  // Public slots are called directly; a command that needs only one export tests that slot rather
  // than Error.
  PrGetPrinterStatus2Fn PrGetPrinterStatus2 = nullptr;
  PrReleasePrinterStatusFn PrReleasePrinterStatus = nullptr;
  PrSetRegDefaultValueFn PrSetRegDefaultValue = nullptr;
  PrMonitoringStartFn PrMonitoringStart = nullptr;
  PrGetChannelFn PrGetChannel = nullptr;
  PrCheckModelIDFn PrCheckModelID = nullptr;
  PrGetTimerValueFn PrGetTimerValue = nullptr;
  PrGetStatusFn PrGetStatus = nullptr;
  PrMonitoringEndFn PrMonitoringEnd = nullptr;
  PrStartViewFn PrStartView = nullptr;
  PrDisplaySpoolJobFn PrDisplaySpoolJob = nullptr;
  // The DWORD pointer carries the buffer size in bytes in and the value the export sets out, and
  // the buffer may be null, as the url command passes with --size 0.
  PrGetGoVelmoUrlFn PrGetGoVelmoUrl = nullptr;
  PrPackagePopUpFn PrPackagePopUp = nullptr;
  PrStartPreferenceFn PrStartPreference = nullptr;
  PrDocumentPropertiesFn PrDocumentProperties = nullptr;
  PrIconInstallFn PrIconInstall = nullptr;
  PrEntryIconDlgFn PrEntryIconDlg = nullptr;
  PrCheckGenuineCartridgeAFn PrCheckGenuineCartridgeA = nullptr;
  PrCheckGenuineCartridgeWFn PrCheckGenuineCartridgeW = nullptr;

 private:
  CScopedModule m_module;
  std::wstring m_error;
};
