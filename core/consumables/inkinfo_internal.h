// Steps shared by the CPrnInkInfo sources.
#pragma once
#include <string>

namespace inkinfo_internal {

// Data file of the printer's driver (level-2 driver information); false when
// the printer or its driver cannot be read.
bool DriverDataFileOf(const wchar_t* printerName, std::wstring& dataFile);
// Value of the ink key in section InkInfo of the data file, at most 126
// characters; false for an unknown index or an empty or missing value.
bool ReadInkKey(const std::wstring& dataFile, int inkKeyIndex, std::wstring& value);
// Copies text and its zero into out, using at most kInkInfoChars of capacity;
// false (out emptied when it has room) when it does not fit.
bool CopyBounded(const std::wstring& text, wchar_t* out, size_t capacity);

}  // namespace inkinfo_internal
