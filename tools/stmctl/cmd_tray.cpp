// stmctl tray "PRINTER" on|off: the tray icon switched on or off as the
// preferences do it, with the driver, port and model ID the printer's driver
// would pass: the logon entry written or removed (RegStartupEntry), then the
// tray agent started, or told to close (StartTrayIconExe).
#include <cwchar>

#include <nlohmann/json.hpp>

#include "core/trayreg/trayreg.h"
#include "foundation/datreader.h"
#include "foundation/runentry.h"
#include "tools/stmctl/commands.h"
#include "tools/stmctl/textconv.h"

int CmdTray(int argc, wchar_t** argv) {
  if (argc < 2) return Usage();
  const std::wstring printer = argv[0];
  int enable = -1;
  if (wcscmp(argv[1], L"on") == 0) enable = 1;
  if (wcscmp(argv[1], L"off") == 0) enable = 0;
  if (enable < 0) return Usage();
  CDriverArguments names;
  if (!GetDriverArguments(printer, names)) return Fail(L"no such printer in the spooler");

  RegStartupEntry(enable, printer.c_str(), names.driver.c_str(), names.port.c_str(), names.modelId.c_str());
  const int started =
      StartTrayIconExe(enable, printer.c_str(), names.driver.c_str(), names.port.c_str(), names.modelId.c_str());
  const std::wstring runValue = ReadRunValue(HKEY_CURRENT_USER, kRunKeyPath, RunValueName(printer, names.port));

  nlohmann::ordered_json out;
  out["printer"] = ToUtf8(printer);
  out["enable"] = enable;
  out["run_value"] = runValue.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(ToUtf8(runValue));
  out["started"] = started;
  PrintJson(out.dump());
  return 0;
}
