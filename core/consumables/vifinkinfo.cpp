// Type codes of the driver data file's InkInfo section.
#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "core/consumables/inkinfo_internal.h"
#include "core/consumables/prninkinfo.h"
#include "foundation/diaglog.h"
#include "foundation/scopedwin.h"

namespace inkinfo_internal {

bool DriverDataFileOf(const wchar_t* printerName, std::wstring& dataFile) {
  dataFile.clear();
  if (printerName == nullptr || *printerName == L'\0') return false;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
  CScopedPrinter printer;
  // Use access is enough for GetPrinterDriverW. CScopedPrinter closes the handle on every return.
  if (!OpenPrinterW(const_cast<wchar_t*>(printerName), printer.Receive(), &defaults)) return false;
  // Size first. The probe passes no buffer at all: Wine writes the fixed
  // part of the record into a buffer that is too small for it.
  DWORD needed = 0;
  // This size probe is expected to fail and only report the size in needed; zero means the driver
  // record cannot be had.
  GetPrinterDriverW(printer.Get(), nullptr, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer.Get(), nullptr, 2, buffer.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  // pDataFile points into the buffer, so the path is copied into dataFile before the vector goes
  // away.
  if (info->pDataFile == nullptr || *info->pDataFile == L'\0') return false;
  dataFile = info->pDataFile;
  return true;
}

bool ReadInkKey(const std::wstring& dataFile, int inkKeyIndex, std::wstring& value) {
  value.clear();
  const wchar_t* key = InkInfoKeyName(inkKeyIndex);
  // An index that InkInfoKeyName does not know, or no data file, fails before any file read.
  if (key == nullptr || dataFile.empty()) return false;
  // 127 characters with the zero: a longer value comes back cut to 126.
  wchar_t text[kInkInfoChars - 1] = {};
  // The default "" makes a missing key and an empty value alike return zero, and both count as
  // failure.
  DWORD n = GetPrivateProfileStringW(L"InkInfo", key, L"", text, static_cast<DWORD>(kInkInfoChars - 1),
                                     dataFile.c_str());
  if (n == 0) return false;
  value.assign(text, n);
  return true;
}

bool CopyBounded(const std::wstring& text, wchar_t* out, size_t capacity) {
  // The room is capped at kInkInfoChars. The text needs one slot more for the zero: 127 characters
  // fit in 128, 128 do not. When the text does not fit, out is left as an empty string.
  size_t room = capacity < kInkInfoChars ? capacity : kInkInfoChars;
  if (out == nullptr || room == 0) return false;
  if (text.size() >= room) {
    out[0] = L'\0';
    return false;
  }
  text.copy(out, text.size());
  out[text.size()] = L'\0';
  return true;
}

}  // namespace inkinfo_internal

using namespace inkinfo_internal;

bool CPrnInkInfo::GetVifInkInfo(const wchar_t* printerName, int inkKeyIndex, wchar_t* out, size_t capacity) {
  CTraceScope trace(L"CPrnInkInfo::GetVifInkInfo");
  if (printerName == nullptr || out == nullptr || capacity == 0) return false;
  trace.Write(L"Vif Name = %s\n", printerName);
  // The key index is checked before the spooler is asked, so a bad index costs no printer open.
  if (InkInfoKeyName(inkKeyIndex) == nullptr) {
    trace.Write(L"Error : ink key index %d\n", inkKeyIndex);
    return false;
  }
  std::wstring dataFile;
  std::wstring value;
  if (!DriverDataFileOf(printerName, dataFile) || !ReadInkKey(dataFile, inkKeyIndex, value)) return false;
  trace.Write(L"acCardridgeType = %s\n", value.c_str());
  // ReadInkKey returns at most 126 characters, so only a capacity under 127 can make this fail.
  return CopyBounded(value, out, capacity);
}

bool CPrnInkInfo::GetVifInkInfoVertical(const wchar_t* printerName, int inkKeyIndex, wchar_t* out,
                                        size_t capacity) {
  CTraceScope trace(L"CPrnInkInfo::GetVifInkInfoVertical");
  wchar_t raw[kInkInfoChars];
  if (!GetVifInkInfo(printerName, inkKeyIndex, raw, kInkInfoChars)) return false;
  std::wstring text = raw;
  // Searching again from slash is correct because that position now holds '\r'. For example
  // "A/B/C" of 5 characters becomes "A\r\nB\r\nC" of 7, one character more per slash.
  for (size_t slash = text.find(L'/'); slash != std::wstring::npos; slash = text.find(L'/', slash)) {
    text.replace(slash, 1, L"\r\n");
    // Copying after every replacement stops as soon as the growing text no longer fits.
    if (!CopyBounded(text, out, capacity)) return false;
  }
  // This final copy is the only one when the list has no "/".
  if (!CopyBounded(text, out, capacity)) return false;
  trace.Write(L"lpCardridgeType = %s\n", out);
  return true;
}
