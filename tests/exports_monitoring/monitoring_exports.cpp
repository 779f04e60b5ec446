/*
 * Loads monicore.dll from the program folder, binds its monitoring exports by name, and wraps
 * PrMonitoringStart with the driver, port and model that the spooler reports for a printer. Load
 * must succeed before any pointer is called, since each pointer starts null; the destructor frees
 * the module, which is how tests unload monicore. The other helpers read and write the printer's
 * monitoring key under HKEY_CURRENT_USER, which GetPrinterMonitorKey locates.
 */
#include "monitoring_exports.h"

#include <tlhelp32.h>

#include "foundation/datreader.h"
#include "foundation/modelfiles.h"
#include "foundation/monitorkey.h"
#include "foundation/settings.h"

namespace montest {

bool MonitoringExports::Load() {
  module = LoadLibraryW((ProgramFolder() + L"monicore.dll").c_str());
  if (module == nullptr) return false;
  // The && chain stops binding at the first missing export, leaving later pointers null; each cast
  // goes to the slot's own function-pointer type.
  auto bind = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(GetProcAddress(module, name));
    return slot != nullptr;
  };
  return bind(PrMonitoringStart, "PrMonitoringStart") && bind(PrGetChannel, "PrGetChannel") &&
         bind(PrCheckModelID, "PrCheckModelID") && bind(PrGetTimerValue, "PrGetTimerValue") &&
         bind(PrGetStatus, "PrGetStatus") && bind(PrMonitoringEnd, "PrMonitoringEnd");
}

MonitoringExports::~MonitoringExports() {
  if (module != nullptr) FreeLibrary(module);
}

LONG MonitoringExports::Start(const std::wstring& printer, const void* jobInfoBlock, const wchar_t* resourceDll,
                              const wchar_t* modelDataFile) {
  CDriverArguments names;
  // Answers -1000 when the spooler gives no driver arguments; the export is not called.
  if (!GetDriverArguments(printer, names)) return -1000;
  return PrMonitoringStart(nullptr, printer.c_str(), names.driver.c_str(), names.port.c_str(), names.modelId.c_str(),
                           modelDataFile, resourceDll, jobInfoBlock);
}

Poll GetStatus(const MonitoringExports& api, LONG errorSwitch) {
  Poll p;
  p.result = api.PrGetStatus(errorSwitch, &p.popup, &p.sound, &p.printing, &p.statusNo, &p.simpleStatusNo);
  return p;
}

std::wstring EntryOf(const std::wstring& printer) {
  CDriverArguments names;
  if (!GetDriverArguments(printer, names)) return std::wstring();
  CPrinterIdentity who{printer.c_str(), names.driver.c_str(), names.port.c_str(), names.modelId.c_str(), nullptr};
  wchar_t path[kMaxText] = {};
  bool created = false;
  return GetPrinterMonitorKey(who, path, kMaxText, &created) ? std::wstring(path) : std::wstring();
}

DWORD EntryValue(const std::wstring& entry, const wchar_t* name, DWORD missing) {
  CRegistryKey key;
  return key.Open(HKEY_CURRENT_USER, entry.c_str()) ? key.ReadDword(name, missing) : missing;
}

void SetEntryValue(const std::wstring& entry, const wchar_t* name, DWORD value) {
  RegSetKeyValueW(HKEY_CURRENT_USER, entry.c_str(), name, REG_DWORD, &value, sizeof value);
}

void DeleteEntryValue(const std::wstring& entry, const wchar_t* name) {
  RegDeleteKeyValueW(HKEY_CURRENT_USER, entry.c_str(), name);
}

std::string EntryStatus(const std::wstring& entry) {
  BYTE data[4096];
  DWORD size = sizeof data;
  if (RegGetValueW(HKEY_CURRENT_USER, entry.c_str(), L"Status", RRF_RT_REG_BINARY, nullptr, data, &size) !=
      ERROR_SUCCESS)
    return "<none>";
  return std::string(reinterpret_cast<char*>(data), size);
}

void SetNotify(const std::wstring& entry, int notifyClass, DWORD value) {
  wchar_t item[16];
  // The class is zero-padded to three digits (1 gives "001", 501 gives "501"); RegSetKeyValueW
  // creates the Notify subkey when it is missing.
  swprintf(item, 16, L"%03d", notifyClass);
  RegSetKeyValueW(HKEY_CURRENT_USER, (entry + L"\\Notify").c_str(), item, REG_DWORD, &value, sizeof value);
}

bool IsModuleLoaded(const wchar_t* name) { return GetModuleHandleW(name) != nullptr; }

std::wstring SampleModelDataFile() {
  return GetModelDataFile(L"Sample Inkjet Driver", L"SX-100", L"Sample Inkjet Local");
}

}  // namespace montest
