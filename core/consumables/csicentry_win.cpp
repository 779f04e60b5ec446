/*
 * Reads one key of the CSIC section from the model data file and decodes it. The entry is reset
 * first, so every return of 0 leaves codes of -1 and an empty name.
 */
#include <windows.h>

#include "core/consumables/csicentry.h"
#include "foundation/diaglog.h"

int GetInfoFileCSICData(const wchar_t* dataFile, const wchar_t* keyName, CsicEntry& entry) {
  CTraceScope trace(L"CInkInfoDlg::GetInfoFileCSICData");
  entry = CsicEntry();
  if (dataFile == nullptr || *dataFile == L'\0' || keyName == nullptr) return 0;
  wchar_t value[kCsicValueChars] = {};
  const DWORD n = GetPrivateProfileStringW(kCsicSection, keyName, L"", value, kCsicValueChars, dataFile);
  // A missing key yields the empty default, so n is 0. Longer values are cut to 259 characters,
  // since the buffer must also hold the terminator.
  if (n == 0) return 0;
  entry = DecodeCsicEntry(std::wstring_view(value, n));
  return 1;
}
