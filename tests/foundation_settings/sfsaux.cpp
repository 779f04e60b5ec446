// Stand-in driver access module with every ordinal from 1 to 20. Ordinals 4,
// 11 and 7 reach the registry, but visibly: opening "SfsRedirected" opens
// "Software" instead, the value "SfsMarker" is answered by the module itself,
// and closes are counted. A test can so tell a read through the module from a
// read of the registry.
#include <windows.h>

namespace {
LONG g_closeCount = 0;
}

extern "C" {

LONG WINAPI SfsOpenKey(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  if (subKey != nullptr && lstrcmpiW(subKey, L"SfsRedirected") == 0) subKey = L"Software";
  return RegOpenKeyExW(root, subKey, options, access, result);
}

LONG WINAPI SfsQueryValue(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                          LPDWORD dataSize) {
  if (valueName != nullptr && lstrcmpW(valueName, L"SfsMarker") == 0) {
    if (dataSize == nullptr) return ERROR_INVALID_PARAMETER;
    if (type != nullptr) *type = REG_DWORD;
    if (data != nullptr) {
      if (*dataSize < sizeof(DWORD)) return ERROR_MORE_DATA;
      *reinterpret_cast<DWORD*>(data) = 0x5F5;
    }
    *dataSize = sizeof(DWORD);
    return ERROR_SUCCESS;
  }
  return RegQueryValueExW(key, valueName, reserved, type, data, dataSize);
}

LONG WINAPI SfsCloseKey(HKEY key) {
  InterlockedIncrement(&g_closeCount);
  return RegCloseKey(key);
}

LONG WINAPI SfsOther() { return 12; }

// Named export for the tests: how many keys were closed through ordinal 7.
LONG WINAPI SfsCloseCount() { return g_closeCount; }

}  // extern "C"
