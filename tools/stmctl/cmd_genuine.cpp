// stmctl genuine "PRINTER" [--ansi] [--size N]: the genuine-cartridge check
// as a driver calls it before printing (a failed cartridge shows the notice).
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/include/monicore.h"
#include "tools/stmctl/commands.h"
#include "tools/stmctl/monicore_api.h"
#include "tools/stmctl/textconv.h"

int CmdGenuine(int argc, wchar_t** argv) {
  if (argc < 1) return Usage();
  const std::wstring printer = argv[0];
  bool ansi = false;
  // The announced detail size defaults to the whole structure. --size replaces it with any value
  // from 0 to 4096, and that value is what the export is told.
  long size = static_cast<long>(sizeof(GenuineCheckDetail));
  for (int i = 1; i < argc; ++i) {
    if (wcscmp(argv[i], L"--ansi") == 0) {
      ansi = true;
    } else if (wcscmp(argv[i], L"--size") == 0) {
      if (!ReadNumberOption(argc, argv, i, 0, 4096, size)) return Usage();
    } else {
      return Usage();
    }
  }
  CMonicoreApi api;
  if (!api.Loaded() || !api.Error().empty()) return Fail(api.Error());

  // Room for a whole detail whatever size is announced, so it can be read back.
  std::vector<BYTE> detail(std::max<size_t>(static_cast<size_t>(size), sizeof(GenuineCheckDetail)), 0);
  GenuineCheckResult result{};
  // The export is told the announced size, while the buffer is at least one whole
  // GenuineCheckDetail, so the memcpy below stays inside it. detailSize is printed as it stands
  // after the call.
  DWORD detailSize = static_cast<DWORD>(size);
  LONG code = 0;
  if (ansi) {
    // Twice the wide length plus one leaves room for double-byte ANSI characters and the
    // terminator. A name that does not convert fails before the A export is called.
    std::string name(printer.size() * 2 + 1, '\0');
    const int length = WideCharToMultiByte(CP_ACP, 0, printer.c_str(), -1, name.data(), static_cast<int>(name.size()),
                                           nullptr, nullptr);
    if (length <= 0) return Fail(L"the printer name has no ANSI form");
    code = api.PrCheckGenuineCartridgeA(name.c_str(), &result, detail.data(), &detailSize);
  } else {
    code = api.PrCheckGenuineCartridgeW(printer.c_str(), &result, detail.data(), &detailSize);
  }

  nlohmann::ordered_json out;
  out["printer"] = ToUtf8(printer);
  out["result"] = code;
  out["size"] = detailSize;
  // The result fields are printed only for a zero result; any other result prints 0 for them.
  out["logo_error"] = code == 0 ? result.logoError : 0;
  out["user_answer"] = code == 0 ? result.userAnswer : 0;
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  if (code == 0) {
    GenuineCheckDetail copy;
    // The detail is copied out of the byte buffer so its fields are read from a typed object.
    std::memcpy(&copy, detail.data(), sizeof(copy));
    // True when the stored entries pointer equals the address of the entry array inside the
    // caller's buffer, not inside the local copy.
    const bool pointsInside = reinterpret_cast<BYTE*>(copy.entries) == detail.data() + offsetof(GenuineCheckDetail, entry);
    out["count"] = copy.count;
    out["entries_pointer_ok"] = pointsInside;
    // Every element of the fixed entry array is printed, whatever count says.
    for (const GenuineCheckEntry& entry : copy.entry) {
      entries.push_back({{"ink_code", entry.inkCode}, {"colour_code", entry.colourCode},
                         {"logo_error", entry.logoError}});
    }
  }
  out["entries"] = entries;
  PrintJson(out.dump());
  return 0;
}
