// stmctl url "PRINTER" --category N [--extra TEXT] [--size BYTES]: a link of
// the printer (PrGetGoVelmoUrl) with the driver, port and model ID its
// driver would pass. --size is the buffer's size in bytes (default 2048; 0
// passes no buffer). Prints result, the size the export set, and the url
// (empty unless the result is 0).
#include <cwchar>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/datreader.h"
#include "tools/stmctl/commands.h"
#include "tools/stmctl/monicore_api.h"
#include "tools/stmctl/textconv.h"

int CmdUrl(int argc, wchar_t** argv) {
  if (argc < 1) return Usage();
  const std::wstring printer = argv[0];
  long long category = -1;
  std::wstring extra;
  unsigned long size = 2048;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    wchar_t* end = nullptr;
    if (wcscmp(argv[i], L"--category") == 0 && hasValue) {
      category = std::wcstoll(argv[++i], &end, 0);
      if (end == nullptr || *end != L'\0' || category < 0 || category > 0xFFFFFFFFLL) return Usage();
    } else if (wcscmp(argv[i], L"--extra") == 0 && hasValue) {
      extra = argv[++i];
    } else if (wcscmp(argv[i], L"--size") == 0 && hasValue) {
      size = std::wcstoul(argv[++i], &end, 10);
      if (end == nullptr || *end != L'\0' || size > 1024 * 1024) return Usage();
    } else {
      return Usage();
    }
  }
  if (category < 0) return Usage();

  CMonicoreApi api;
  if (!api.Loaded() || !api.Error().empty()) return Fail(api.Error());
  CDriverArguments names;
  if (!GetDriverArguments(printer, names)) return Fail(L"no such printer in the spooler");

  std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
  DWORD bytes = static_cast<DWORD>(size);
  const LONG result = api.PrGetGoVelmoUrl(printer.c_str(), names.driver.c_str(), names.port.c_str(),
                                          names.modelId.c_str(), static_cast<DWORD>(category), extra.c_str(), &bytes,
                                          size == 0 ? nullptr : buffer.data());
  nlohmann::ordered_json out;
  out["printer"] = ToUtf8(printer);
  out["category"] = category;
  out["result"] = result;
  out["size"] = bytes;
  out["url"] = result == 0 ? ToUtf8(buffer.data()) : std::string();
  PrintJson(out.dump());
  return 0;
}
