// The spooler's printers (printerlist.h).
#include "printerlist.h"

#include <winspool.h>

#include "drvfiles.h"  // FillSpoolerBuffer

std::vector<BYTE> EnumerateLocalPrinters(DWORD* count) {
  *count = 0;
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  std::vector<BYTE> buffer;
  // The lambda hands EnumPrintersW whatever buffer and size FillSpoolerBuffer offers. count
  // receives the number of level-2 records. On failure, both the list and count come back empty.
  if (!FillSpoolerBuffer(buffer, [&](BYTE* data, DWORD size, DWORD* needed) {
        return EnumPrintersW(flags, nullptr, 2, data, size, needed, count);
      })) {
    *count = 0;
    return {};
  }
  // An empty buffer holds no records, whatever count says.
  if (buffer.empty()) *count = 0;
  return buffer;
}
