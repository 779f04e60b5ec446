// stmctl prefs | docprops | entryicon PRINTER and iconinstall DRIVER
// [--printer P]: the settings and tray icon exports, called as the
// front-end and the driver's companion program call them (the driver, port,
// model ID, model data file and resource library its driver would pass).
// Each prints {"printer": ..., "result": ...} once the export returns.
#include <cwchar>

#include <nlohmann/json.hpp>

#include "foundation/datreader.h"
#include "foundation/modelfiles.h"
#include "tools/stmctl/commands.h"
#include "tools/stmctl/monicore_api.h"
#include "tools/stmctl/textconv.h"

namespace {

// Prints one JSON line keyed by key and returns 0 whatever the export returned, so the exit code
// shows only that the call was made.
int PrintResult(const wchar_t* key, const std::wstring& name, int result) {
  nlohmann::ordered_json out;
  out[ToUtf8(key)] = ToUtf8(name);
  out["result"] = result;
  PrintJson(out.dump());
  return 0;
}

}  // namespace

int CmdPrefs(int argc, wchar_t** argv) {
  if (argc < 1) return Usage();
  const std::wstring printer = argv[0];
  CDriverArguments names;
  // The printer's driver, port and model ID are looked up before the library is loaded, so an
  // unknown printer fails without loading it.
  if (!GetDriverArguments(printer, names)) return Fail(L"no such printer in the spooler");
  CMonicoreApi api;
  // Only the export this command calls must be present; unlike query, a library lacking other
  // exports still works here, and a null slot reports Error's message.
  if (!api.Loaded() || api.PrStartPreference == nullptr) return Fail(api.Error());
  // Both paths come from the same driver, model ID and printer the spooler reported.
  const std::wstring dataFile = GetModelDataFile(names.driver, names.modelId, printer);
  const std::wstring resources = GetResourceLibraryPath(names.driver, names.modelId, printer);
  return PrintResult(L"printer", printer,
                     api.PrStartPreference(printer.c_str(), names.driver.c_str(), names.port.c_str(),
                                           names.modelId.c_str(), dataFile.c_str(), resources.c_str()));
}

int CmdDocProps(int argc, wchar_t** argv) {
  if (argc < 1) return Usage();
  const std::wstring printer = argv[0];
  CMonicoreApi api;
  // No spooler lookup: the name goes to the export as typed.
  if (!api.Loaded() || api.PrDocumentProperties == nullptr) return Fail(api.Error());
  return PrintResult(L"printer", printer, api.PrDocumentProperties(printer.c_str()));
}

int CmdEntryIcon(int argc, wchar_t** argv) {
  if (argc < 1) return Usage();
  const std::wstring printer = argv[0];
  CDriverArguments names;
  if (!GetDriverArguments(printer, names)) return Fail(L"no such printer in the spooler");
  CMonicoreApi api;
  if (!api.Loaded() || api.PrEntryIconDlg == nullptr) return Fail(api.Error());
  return PrintResult(L"printer", printer,
                     api.PrEntryIconDlg(printer.c_str(), names.driver.c_str(), names.port.c_str(), names.modelId.c_str()));
}

int CmdIconInstall(int argc, wchar_t** argv) {
  if (argc < 1) return Usage();
  const std::wstring driver = argv[0];
  std::wstring printer;
  // Accepts only --printer VALUE pairs; a bare trailing --printer or any other word gives usage.
  for (int i = 1; i < argc; ++i) {
    if (wcscmp(argv[i], L"--printer") == 0 && i + 1 < argc) {
      printer = argv[++i];
    } else {
      return Usage();
    }
  }
  CMonicoreApi api;
  if (!api.Loaded() || api.PrIconInstall == nullptr) return Fail(api.Error());
  // Without --printer the export gets null, not an empty string; the third argument is always
  // null.
  const int result = api.PrIconInstall(printer.empty() ? nullptr : printer.c_str(), driver.c_str(), nullptr);
  return PrintResult(L"driver", driver, result);
}
