// Driver access module of the sample driver (drvaux.dll / drvaux32.dll).
// Callers bind it by ordinal; these are the prototypes behind the ordinals.
#pragma once
#include <windows.h>

// Result of every ordinal this driver does not implement.
constexpr LONG kDrvAuxAbsent = 12;

// Ordinal 4: same arguments and result as RegOpenKeyExW.
using PFN_DrvAuxOpenKey = LONG(WINAPI*)(HKEY root, LPCWSTR subKey, DWORD options,
                                        REGSAM access, PHKEY result);
// Ordinal 11: same arguments and result as RegQueryValueExW.
using PFN_DrvAuxQueryValue = LONG(WINAPI*)(HKEY key, LPCWSTR valueName, LPDWORD reserved,
                                           LPDWORD type, LPBYTE data, LPDWORD dataSize);
// Ordinal 7: same argument and result as RegCloseKey.
using PFN_DrvAuxCloseKey = LONG(WINAPI*)(HKEY key);
// Every other ordinal from 1 to 20: takes nothing and answers kDrvAuxAbsent.
using PFN_DrvAuxAbsent = LONG(WINAPI*)();
