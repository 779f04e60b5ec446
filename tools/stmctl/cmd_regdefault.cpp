// stmctl regdefault "PRINTER": PrSetRegDefaultValue for a printer of the
// spooler, with the driver, port and model ID its driver would pass.
#include <nlohmann/json.hpp>

#include "foundation/datreader.h"
#include "tools/stmctl/commands.h"
#include "tools/stmctl/monicore_api.h"
#include "tools/stmctl/textconv.h"

int CmdRegDefault(int argc, wchar_t** argv) {
  if (argc < 1) return Usage();
  CMonicoreApi api;
  if (!api.Loaded() || !api.Error().empty()) return Fail(api.Error());

  std::wstring printer = argv[0];
  CDriverArguments names;
  if (!GetDriverArguments(printer, names)) return Fail(L"no such printer in the spooler");
  LONG result = api.PrSetRegDefaultValue(printer.c_str(), names.driver.c_str(), names.port.c_str(),
                                         names.modelId.c_str(), nullptr);

  nlohmann::ordered_json out;
  out["printer"] = ToUtf8(printer);
  out["result"] = result;
  PrintJson(out.dump());
  return 0;
}
