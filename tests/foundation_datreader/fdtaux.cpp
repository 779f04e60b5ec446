// Stand-in for a driver access module: every ordinal from 1 to 20 (the
// "missing" build leaves out ordinal 20). Ordinals 4, 11 and 7 reach the
// registry; ordinal 11 answers the value "FdtMarker" itself, so a test can
// tell a read through the module from a read of the registry.
#include <windows.h>

extern "C" {

LONG WINAPI FdtOpenKey(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  return RegOpenKeyExW(root, subKey, options, access, result);
}

LONG WINAPI FdtQueryValue(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                          LPBYTE data, LPDWORD dataSize) {
  if (valueName && lstrcmpW(valueName, L"FdtMarker") == 0) {
    if (!dataSize) return ERROR_INVALID_PARAMETER;
    if (type) *type = REG_DWORD;
    if (data) {
      if (*dataSize < sizeof(DWORD)) return ERROR_MORE_DATA;
      *reinterpret_cast<DWORD*>(data) = 0xF0D7;
    }
    *dataSize = sizeof(DWORD);
    return ERROR_SUCCESS;
  }
  return RegQueryValueExW(key, valueName, reserved, type, data, dataSize);
}

LONG WINAPI FdtCloseKey(HKEY key) { return RegCloseKey(key); }

LONG WINAPI FdtOther() { return 12; }

}  // extern "C"
