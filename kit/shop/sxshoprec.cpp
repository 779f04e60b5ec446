// Recording stand-in for the driver's ink-order shop library: the tray agent
// calls FY07PurvexCloseExW with the printer name when a printer is deleted.
// Each call appends one UTF-8 line "FY07PurvexCloseExW <printer>" to the file
// SXSHOP_JOURNAL names, and answers 0.
#include <windows.h>

#include <string>

#include "../common/kitjournal.h"

extern "C" int WINAPI FY07PurvexCloseExW(const wchar_t* printerName) {
  const std::wstring line = std::wstring(L"FY07PurvexCloseExW ") + (printerName != nullptr ? printerName : L"(null)");
  kitjournal::AppendLine(L"SXSHOP_JOURNAL", L"Local\\SampleInkjetShopJournal", kitjournal::Utf8(line) + "\n");
  return 0;
}
