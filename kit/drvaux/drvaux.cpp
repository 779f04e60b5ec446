// The sample driver keeps its settings in the ordinary registry, so its access
// functions hand the calls straight to the registry API (UTF-16 throughout, as
// the core library's key holders work in UTF-16).
#include "drvaux.h"

extern "C" {

LONG WINAPI DrvAuxOpenKey(HKEY root, LPCWSTR subKey, DWORD options,
                                                REGSAM access, PHKEY result) {
  return RegOpenKeyExW(root, subKey, options, access, result);
}

LONG WINAPI DrvAuxQueryValue(HKEY key, LPCWSTR valueName,
                                                   LPDWORD reserved, LPDWORD type,
                                                   LPBYTE data, LPDWORD dataSize) {
  return RegQueryValueExW(key, valueName, reserved, type, data, dataSize);
}

LONG WINAPI DrvAuxCloseKey(HKEY key) { return RegCloseKey(key); }

// One function behind every ordinal the sample driver does not offer. The
// core library binds these ordinals but never calls them.
LONG WINAPI DrvAuxAbsent() { return kDrvAuxAbsent; }

}  // extern "C"
