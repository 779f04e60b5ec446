// stmctl regdefault "PRINTER": PrSetRegDefaultValue for a printer of the
// spooler, with the driver, port and model ID its driver would pass.
#include <nlohmann/json.hpp>

#include "foundation/datreader.h"
#include "foundation/drvfiles.h"
#include "tools/stmctl/commands.h"
#include "tools/stmctl/monicore_api.h"
#include "tools/stmctl/textconv.h"

int CmdRegDefault(int argc, wchar_t** argv) {
  if (argc < 1) return Usage();
  CMonicoreApi api;
  if (!api.Loaded() || !api.Error().empty()) return Fail(api.Error());

  std::wstring printer = argv[0];
  std::wstring driver, port;
  if (!GetPrinterDriverAndPort(printer, driver, port)) return Fail(L"no such printer in the spooler");
  std::wstring model = GetDriverString(L"ModelID", driver, printer);
  LONG result = api.PrSetRegDefaultValue(printer.c_str(), driver.c_str(), port.c_str(), model.c_str(), nullptr);

  nlohmann::ordered_json out;
  out["printer"] = ToUtf8(printer);
  out["result"] = result;
  PrintJson(out.dump());
  return 0;
}
