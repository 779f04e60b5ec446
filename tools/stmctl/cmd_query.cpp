// stmctl query "PRINTER": one status reply through PrGetPrinterStatus2.
#include <nlohmann/json.hpp>

#include "tools/stmctl/commands.h"
#include "tools/stmctl/monicore_api.h"
#include "tools/stmctl/status_json.h"
#include "tools/stmctl/textconv.h"

int CmdQuery(int argc, wchar_t** argv) {
  if (argc < 1) return Usage();
  CMonicoreApi api;
  // Needs the library and every export; a missing export leaves Error nonempty even though Loaded
  // is true.
  if (!api.Loaded() || !api.Error().empty()) return Fail(api.Error());

  std::wstring printer = argv[0];
  HGLOBAL hStatus = nullptr;
  BYTE cartridge = 0xFF;
  LONG result = api.PrGetPrinterStatus2(printer.c_str(), &hStatus, &cartridge);

  nlohmann::ordered_json out;
  out["printer"] = ToUtf8(printer);
  out["result"] = result;
  // A positive result is the reply length, e.g. 26 gives 52 hex digits; otherwise length is 0 and
  // nothing is decoded.
  out["length"] = result > 0 ? result : 0;
  out["reply_hex"] = (result > 0 && hStatus) ? ToHex(static_cast<const unsigned char*>(hStatus), result) : "";
  out["cartridge_result"] = cartridge;
  if (result > 0 && hStatus) {
    DecodeOptions options;
    options.printer = printer;
    AddDecodedStatus(out, static_cast<const uint8_t*>(hStatus), result, options);
  }
  // Released only after decoding has read it, and whenever a handle came back, whatever the
  // result.
  if (hStatus != nullptr) api.PrReleasePrinterStatus(hStatus);
  PrintJson(out.dump());
  return 0;
}
