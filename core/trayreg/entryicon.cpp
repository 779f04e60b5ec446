// The entry icon rule of a status window opening (trayreg.h).
#include "core/trayreg/trayreg.h"

#include "foundation/cmdcatalogue.h"
#include "foundation/cmdstart.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/monitorkey.h"
#include "foundation/objectname.h"
#include "foundation/runentry.h"
#include "foundation/scopedwin.h"
#include "foundation/settings.h"

// Built from the printer name alone, so every caller probing the same printer looks for the same
// mutex.
std::wstring EntryIconDlgMutexName(const wchar_t* printer) {
  return KernelObjectName(kEntryIconDlgMutexPrefix, TrayRegText(printer));
}

bool IsEntryIconDlgRunning(const wchar_t* printer) {
  // Opening succeeds only while some process still has the named mutex; the probe's own handle
  // closes when the function returns.
  CScopedHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, EntryIconDlgMutexName(printer).c_str()));
  return mutex.IsValid();
}

int KickEntryIconDialog(const wchar_t* printer, const wchar_t* driver, const wchar_t* port, const wchar_t* model) {
  CTraceScope trace(L"KickEntryIconDialog");
  const std::wstring printerName = TrayRegText(printer);
  const std::wstring name = RunValueName(printerName, TrayRegText(port));
  if (name.empty()) return 0;
  wchar_t entryPath[kMaxText] = {};
  CRegistryKey entry;
  // A missing key, or a TrayIconEnable that is absent or 0, means the icon is off and nobody is
  // asked.
  if (GetTargetPrnKey(name.c_str(), printerName.empty(), entryPath, kMaxText) != kTargetFound ||
      !entry.Open(HKEY_CURRENT_USER, entryPath, KEY_QUERY_VALUE | KEY_SET_VALUE) ||
      entry.ReadDword(L"TrayIconEnable", 0) == 0) {
    return 0;
  }
  // A Run value under the name already means a logon entry, so the question is not needed.
  if (!ReadRunValue(HKEY_CURRENT_USER, kRunKeyPath, name).empty()) return 0;
  const std::wstring frontEnd = GetDriverFile(L"V_SRUN", L"statrun.exe", TrayRegText(driver), printerName);
  // An open dialog for the printer, or no front-end file, stops here with 0.
  if (frontEnd.empty() || IsEntryIconDlgRunning(printer)) return 0;
  if (!StartWithCmdFile(frontEnd, CmdTextEntryIconDialog(printerName))) {
    trace.Write(L"Kick Error Entry icon dialog\n");
    return 0;
  }
  return 1;
}
