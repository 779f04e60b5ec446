// A printer's monitoring key as the tray icon registration makes it (trayreg.h).
#include "core/trayreg/trayreg.h"

#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/modelfiles.h"
#include "foundation/monitorkey.h"
#include "foundation/settings.h"

int CreateMonitoringReg(const wchar_t* printer, wchar_t* keyPath, size_t capacity) {
  CTraceScope trace(L"CreateMonitoringReg");
  // Reuses the printer's key wherever it is and otherwise takes the lowest
  // free index, so a gap left by a removed printer never yields a second key
  // of the same name.
  return CreateOrResetPrinterEntry(printer, keyPath, capacity);
}

int GetTrayIconInfo(const wchar_t* printer, DWORD* trayState) {
  CTraceScope trace(L"GetTrayIconInfo");
  const std::wstring name = TrayRegText(printer);
  CRegistryKey target;
  if (name.empty() || !target.Open(HKEY_CURRENT_USER, kPrinterTargetKey)) return 0;
  for (DWORD index = 0;; ++index) {
    const std::wstring sub = target.SubKeyName(index);
    if (sub.empty()) break;
    CRegistryKey entry;
    if (!entry.Open(target.Handle(), sub.c_str()) || !SameNameNoCase(entry.ReadString(L"Name"), name)) continue;
    DWORD state = 0;
    if (!entry.QueryDword(L"TrayIconEnable", &state)) continue;
    if (trayState != nullptr) *trayState = state;
    trace.Write(L"%ls : %lu\n", name.c_str(), state);
    return 1;
  }
  return 0;
}

int CreateDefaultRegistry(const wchar_t* printer, const wchar_t* driver, const wchar_t* model,
                          const wchar_t* port) {
  CTraceScope trace(L"CreateDefaultRegistry");
  CleanupStaleEntries();
  wchar_t keyPath[kMaxText] = {};
  if (CreateMonitoringReg(printer, keyPath, kMaxText) < 0) {
    trace.Write(L"failed CreateMonitoringReg().\n");
    return 0;
  }
  const std::wstring dataFile = GetModelDataFile(TrayRegText(driver), TrayRegText(model), TrayRegText(printer));
  if (dataFile.empty()) {
    trace.Write(L"no model data file\n");
    return 0;
  }
  const CPrinterIdentity identity{printer, driver, port, model, dataFile.c_str()};
  SetPrinterEntryDefaults(identity);
  return 1;
}
