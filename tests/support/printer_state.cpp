/*
 * Toggles a printer's work-offline attribute with a level-2 read-modify-write through the spooler,
 * then reads the attributes back to check that the spooler kept the change.
 */
#include "printer_state.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

namespace stmtest {
namespace {

bool ReadAttributes(HANDLE printer, std::vector<BYTE>& buffer) {
  DWORD needed = 0;
  // The call without a buffer only reports the size needed; 0 means the printer cannot be read.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  buffer.assign(needed, 0);
  return GetPrinterW(printer, 2, buffer.data(), needed, &needed) != FALSE;
}

}  // namespace

bool SetWorkOffline(const std::wstring& printer, bool offline) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &h, &access)) return false;
  std::vector<BYTE> buffer;
  bool ok = ReadAttributes(h, buffer);
  if (ok) {
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    info->Attributes = offline ? (info->Attributes | PRINTER_ATTRIBUTE_WORK_OFFLINE)
                               : (info->Attributes & ~PRINTER_ATTRIBUTE_WORK_OFFLINE);
    // With a null descriptor, SetPrinterW leaves the printer's security as it is.
    info->pSecurityDescriptor = nullptr;
    ok = SetPrinterW(h, 2, buffer.data(), 0) != FALSE;
  }
  // The buffer is reused for the read-back, and a read-back showing the other state turns the
  // result false.
  if (ok && ReadAttributes(h, buffer)) {
    const DWORD attributes = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->Attributes;
    ok = ((attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) != 0) == offline;
  }
  ClosePrinter(h);
  return ok;
}

}  // namespace stmtest
