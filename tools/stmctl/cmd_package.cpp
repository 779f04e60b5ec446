// stmctl package "PRINTER" INK L|E: the package pop-up of one ink
// (PrPackagePopUp) with the driver, port and model ID the printer's driver
// would pass, as the driver's ink monitor program calls it. Returns when
// the pop-up has closed (at once when it shows nothing); prints the
// export's result and the values passed.
#include <cwchar>

#include <nlohmann/json.hpp>

#include "foundation/datreader.h"
#include "tools/stmctl/commands.h"
#include "tools/stmctl/monicore_api.h"
#include "tools/stmctl/textconv.h"

int CmdPackage(int argc, wchar_t** argv) {
  if (argc != 3) return Usage();
  const std::wstring printer = argv[0];
  const std::wstring ink = argv[1];
  const std::wstring status = argv[2];
  if (status != L"L" && status != L"E") return Usage();

  CMonicoreApi api;
  if (!api.Loaded() || !api.Error().empty()) return Fail(api.Error());
  CDriverArguments names;
  if (!GetDriverArguments(printer, names)) return Fail(L"no such printer in the spooler");

  const int result = api.PrPackagePopUp(printer.c_str(), names.driver.c_str(), names.port.c_str(),
                                        names.modelId.c_str(), ink.c_str(), status.c_str());
  nlohmann::ordered_json out;
  out["printer"] = ToUtf8(printer);
  out["driver"] = ToUtf8(names.driver);
  out["port"] = ToUtf8(names.port);
  out["model_id"] = ToUtf8(names.modelId);
  out["ink"] = ToUtf8(ink);
  out["status"] = ToUtf8(status);
  out["result"] = result;
  PrintJson(out.dump());
  return 0;
}
