// Stand-in printer module (the PrnDll of the test drivers). Its
// PrSetRegDefaultValue records how it was called below
// HKCU\Software\VELMO\TeskTest\SfsPrn, so tests in any process can see it,
// and answers the DWORD "Result" found there (0 when missing).
#include <windows.h>

namespace {
// The same key the fixture reads as kPrnRecordKey.
constexpr wchar_t kRecordKey[] = L"Software\\VELMO\\TeskTest\\SfsPrn";

// A null argument deletes the value, so text left by an earlier call cannot pass for this call's
// argument.
void PutText(HKEY key, const wchar_t* name, LPCWSTR text) {
  if (text == nullptr) {
    RegDeleteValueW(key, name);
    return;
  }
  // The size counts the terminator: "abc" is stored as 8 bytes.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                 static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(wchar_t)));
}
}  // namespace

extern "C" LONG WINAPI PrSetRegDefaultValue(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR model,
                                            LPCWSTR dataFile) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kRecordKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return 99;
  }
  DWORD calls = 0, result = 0, size = sizeof(DWORD);
  // A missing Calls value leaves calls at 0, so the first call stores 1.
  RegQueryValueExW(key, L"Calls", nullptr, nullptr, reinterpret_cast<BYTE*>(&calls), &size);
  ++calls;
  RegSetValueExW(key, L"Calls", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&calls), sizeof calls);
  PutText(key, L"Printer", printer);
  PutText(key, L"Driver", driver);
  PutText(key, L"Port", port);
  PutText(key, L"Model", model);
  DWORD dataFileGiven = dataFile != nullptr;
  RegSetValueExW(key, L"DataFileGiven", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dataFileGiven),
                 sizeof dataFileGiven);
  // The size must be reset, because the earlier query overwrote it.
  size = sizeof(DWORD);
  RegQueryValueExW(key, L"Result", nullptr, nullptr, reinterpret_cast<BYTE*>(&result), &size);
  wchar_t hold[64] = {};
  // One character is held back, so hold stays terminated even when the stored string has no
  // terminator.
  DWORD holdSize = sizeof(hold) - sizeof(wchar_t);
  const bool holding = RegQueryValueExW(key, L"Hold", nullptr, nullptr, reinterpret_cast<BYTE*>(hold), &holdSize) ==
                       ERROR_SUCCESS;
  RegCloseKey(key);
  // The key is closed first, so no handle stays open during the wait. The module signals
  // "<Hold>_in" (Hold "X" gives "X_in") so the test knows it has arrived, then waits up to 60
  // seconds on the event named by Hold.
  if (holding) {
    wchar_t entered[80];
    wsprintfW(entered, L"%s_in", hold);
    HANDLE in = OpenEventW(EVENT_MODIFY_STATE, FALSE, entered);
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, hold);
    if (in != nullptr) SetEvent(in);
    if (release != nullptr) WaitForSingleObject(release, 60000);
    if (in != nullptr) CloseHandle(in);
    if (release != nullptr) CloseHandle(release);
  }
  return static_cast<LONG>(result);
}
