// stmctl view "PRINTER" [--type 1|2|3|4] [--job ID [--option N]]: the status
// window as the front-end opens it (PrStartView with the printer's driver,
// port, model, model data file and resource library), until it closes.
// With --job the call carries a job information block for that print job
// (view type 3 by default): a window already open for the printer follows
// the job instead.
//
// stmctl spooljob "PRINTER": the printer's print queue window
// (PrDisplaySpoolJob).
#include <nlohmann/json.hpp>

#include <cwchar>
#include <vector>

#include "foundation/datreader.h"
#include "foundation/jobinfoblock.h"
#include "foundation/modelfiles.h"
#include "tools/stmctl/commands.h"
#include "tools/stmctl/monicore_api.h"
#include "tools/stmctl/textconv.h"

int CmdView(int argc, wchar_t** argv) {
  if (argc < 1) return Usage();
  long type = 0, job = 0, option = 1;
  for (int i = 1; i < argc; ++i) {
    bool ok = false;
    if (wcscmp(argv[i], L"--type") == 0) ok = ReadNumberOption(argc, argv, i, 1, 4, type);
    else if (wcscmp(argv[i], L"--job") == 0) ok = ReadNumberOption(argc, argv, i, 1, 0x7FFFFFFF, job);
    else if (wcscmp(argv[i], L"--option") == 0) ok = ReadNumberOption(argc, argv, i, 0, 0x7FFFFFFF, option);
    if (!ok) return Usage();
  }
  if (type == 0) type = job != 0 ? 3 : 2;
  CMonicoreApi api;
  if (!api.Loaded() || !api.Error().empty()) return Fail(api.Error());

  const std::wstring printer = argv[0];
  CDriverArguments names;
  if (!GetDriverArguments(printer, names)) return Fail(L"no such printer in the spooler");
  const std::wstring dataFile = GetModelDataFile(names.driver, names.modelId, printer);
  const std::wstring resources = GetResourceLibraryPath(names.driver, names.modelId, printer);
  std::vector<uint8_t> block;
  if (job != 0) block = jobinfo::BuildJobBlock(static_cast<uint32_t>(job), static_cast<uint32_t>(option));

  const int result = api.PrStartView(static_cast<int>(type), printer.c_str(), names.driver.c_str(),
                                     names.port.c_str(), names.modelId.c_str(), dataFile.c_str(), resources.c_str(),
                                     block.empty() ? nullptr : block.data(), static_cast<DWORD>(block.size()));
  nlohmann::ordered_json out;
  out["printer"] = ToUtf8(printer);
  out["view_type"] = type;
  if (job != 0) out["job"] = job;
  out["result"] = result;
  PrintJson(out.dump());
  return 0;
}

int CmdSpoolJob(int argc, wchar_t** argv) {
  if (argc < 1) return Usage();
  CMonicoreApi api;
  if (!api.Loaded() || !api.Error().empty()) return Fail(api.Error());
  const std::wstring printer = argv[0];
  const int result = api.PrDisplaySpoolJob(printer.c_str(), nullptr);
  nlohmann::ordered_json out;
  out["printer"] = ToUtf8(printer);
  out["result"] = result;
  PrintJson(out.dump());
  return 0;
}
