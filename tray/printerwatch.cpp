// The agent follows its printer: the mask and printer checks on their
// timers, and the removal of every registration of a deleted printer
// (mainframe.h, printerwatch.h).
#include "tray/printerwatch.h"

#include <winspool.h>

#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/monitorkey.h"
#include "foundation/cmdstart.h"
#include "foundation/runentry.h"
#include "foundation/safeload.h"
#include "foundation/scopedwin.h"
#include "foundation/settings.h"
#include "foundation/simplelog.h"
#include "tray/mainframe.h"

namespace {

using PurvexCloseFn = int(WINAPI*)(const wchar_t*);

// Tells the driver's ink-order shop library that the printer is gone.
void CloseShopRegistration(const std::wstring& driver, const std::wstring& printer) {
  const std::wstring library =
      GetPrivateRegStringByDriver(kDriverSettingsKey + driver, L"SMRT_PURVEX", driver);
  if (library.empty()) return;
  CScopedModule module(LoadModuleSafely(library));
  if (!module) return;
  auto close = reinterpret_cast<PurvexCloseFn>(GetProcAddress(module.Get(), "FY07PurvexCloseExW"));
  if (close != nullptr) SimpleLogWriteNumber(L"FY07PurvexCloseExW", close(printer.c_str()));
}

// Deletes the printer's monitoring key with what is below it; Setting 255
// first tells readers in other processes that it is going.
void DeleteMonitoringKey(const std::wstring& printer) {
  wchar_t path[kMaxText] = {};
  if (GetTargetPrnKey(printer.c_str(), false, path, kMaxText) != kTargetFound) return;
  {
    CRegistryKey entry;
    if (entry.Open(HKEY_CURRENT_USER, path, KEY_SET_VALUE)) entry.WriteDword(L"Setting", 255);
  }
  const std::wstring full = path;
  const std::wstring sub = full.substr(full.rfind(L'\\') + 1);
  CRegistryKey target;
  if (target.Open(HKEY_CURRENT_USER, kPrinterTargetKey, kRegFullAccess)) target.DeleteSubKeyTree(sub.c_str());
}

}  // namespace

PrinterPresence PresenceAfterOpenError(DWORD error) {
  return error == ERROR_INVALID_PRINTER_NAME ? PrinterPresence::kGone : PrinterPresence::kUnreachable;
}

PrinterPresence CheckPrinterPresence(const std::wstring& printerName) {
  CTraceScope trace(L"CheckPrinterPresence");
  if (printerName.empty() || !FitsFixedText(printerName)) return PrinterPresence::kGone;
  CScopedPrinter printer;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(const_cast<wchar_t*>(printerName.c_str()), printer.Receive(), &defaults) || !printer) {
    const DWORD error = GetLastError();
    trace.Write(L"OpenPrinter %ls : %lu\n", printerName.c_str(), error);
    return PresenceAfterOpenError(error);
  }
  DWORD type = 0, value = 0, needed = 0;
  const DWORD result = GetPrinterDataW(printer.Get(), const_cast<wchar_t*>(L"STMSetting"), &type,
                                       reinterpret_cast<BYTE*>(&value), sizeof value, &needed);
  const bool masked = result == ERROR_SUCCESS && type == REG_DWORD && needed == sizeof value && value == 1;
  return masked ? PrinterPresence::kMasked : PrinterPresence::kPresent;
}

void CMainFrame::OnTimer(UINT_PTR id) {
  if (id == kTimerMaskCheck) {
    KillTimer(m_hWnd, kTimerMaskCheck);
    m_nMaskTimer = 0;
    const PrinterPresence presence =
        m_szPrinterName.empty() ? PrinterPresence::kPresent : CheckPrinterPresence(m_szPrinterName);
    if (presence == PrinterPresence::kMasked || presence == PrinterPresence::kGone) {
      SimpleLogWrite(L"Stm is invalid.");
      ChkDelPrn();
      PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    } else {
      m_nMaskTimer = SetTimer(m_hWnd, kTimerMaskCheck, kMaskCheckPeriodMs, nullptr);
    }
  } else if (id == kTimerPrinterCheck) {
    KillTimer(m_hWnd, kTimerPrinterCheck);
    m_nPrnChkTimer = 0;
    if (m_fIconInstall || ChkDelPrn() == 1) {
      m_nPrnChkTimer = SetTimer(m_hWnd, kTimerPrinterCheck, m_dwPrnChkTime, nullptr);
    } else {
      PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    }
  }
}

int CMainFrame::ChkDelPrn() {
  CTraceScope trace(L"CMainFrame::ChkDelPrn");
  // A printer known by its port only has no spooler name to test; and a
  // printer that cannot be reached for another reason is not taken for gone.
  if (m_szPrinterName.empty() || CheckPrinterPresence(m_szPrinterName) != PrinterPresence::kGone) return 1;
  SimpleLogWriteText(L"printer deleted", m_szPrinterName.c_str());
  if (m_nPrnChkTimer != 0) KillTimer(m_hWnd, kTimerPrinterCheck);
  m_nPrnChkTimer = 0;
  const std::wstring self = OwnProgramPath();
  DelOldIconRegFile(HKEY_CURRENT_USER, kRunKeyPath, m_szPrinterName, self);
  DeleteTrayRunValue(m_szPrinterName, self);
  DeleteMonitoringKey(m_szPrinterName);
  CloseShopRegistration(m_szDriverName, m_szPrinterName);
  return 0;
}
