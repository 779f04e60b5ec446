// stmctl decode HEX [--channel N] [--printer P]: decode and classify a reply
// without asking a printer; with --printer, name the cartridges as that
// printer's driver does.
#include <cwchar>
#include <string>
#include <vector>

#include "tools/stmctl/commands.h"
#include "tools/stmctl/status_json.h"

namespace {

// Reads pairs of hex digits in either case into bytes. Blanks, colons and dashes are skipped
// anywhere, even between the two digits of one byte. Any other character fails, and so does an odd
// digit count: "1:2 3" gives 0x12 and then a lone 3, so false. Bytes already pushed stay in
// `bytes` on failure.
bool ParseHex(const wchar_t* text, std::vector<uint8_t>& bytes) {
  int high = -1;
  for (const wchar_t* p = text; *p; ++p) {
    if (*p == L' ' || *p == L':' || *p == L'-') continue;
    int digit = (*p >= L'0' && *p <= L'9') ? *p - L'0'
              : (*p >= L'a' && *p <= L'f') ? *p - L'a' + 10
              : (*p >= L'A' && *p <= L'F') ? *p - L'A' + 10 : -1;
    if (digit < 0) return false;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  return high < 0;
}

}  // namespace

int CmdDecode(int argc, wchar_t** argv) {
  if (argc < 1) return Usage();
  DecodeOptions options;
  // Options start after the hex argument. --network takes no value, so it is checked before the
  // value test. An option without a following value is skipped, and unknown arguments are ignored.
  // --channel goes through base 0, so decimal, 0x hex and leading-zero octal all work.
  for (int i = 1; i < argc; ++i) {
    if (wcscmp(argv[i], L"--network") == 0) options.network = true;
    if (i + 1 >= argc) continue;
    if (wcscmp(argv[i], L"--channel") == 0) options.channel = static_cast<uint32_t>(wcstoul(argv[i + 1], nullptr, 0));
    if (wcscmp(argv[i], L"--printer") == 0) options.printer = argv[i + 1];
  }
  std::vector<uint8_t> reply;
  if (!ParseHex(argv[0], reply)) return Fail(L"not a hexadecimal reply");
  nlohmann::ordered_json out;
  AddDecodedStatus(out, reply.data(), static_cast<int>(reply.size()), options);
  PrintJson(out.dump());
  return 0;
}
