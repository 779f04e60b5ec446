// Binding of the printer driver's access module (drvaux.dll; drvaux32.dll in
// the 32-bit build). The driver may keep its machine-wide settings somewhere
// only its own module reaches, so while the module is bound the machine-wide
// key holder opens, reads and closes keys through its ordinals 4, 11 and 7.
// The module is used on the NT family from version 5 on (DrvAuxApplies).
//
//   CDrvAuxBinding binding(CDrvAuxBinding::kByDriver, driverName);
//   if (DrvAuxIsBound()) {
//     HKEY key;
//     if (DrvAuxRegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) == ERROR_SUCCESS) ...
//   }
//
// The binding is process-wide and counted: each successful bind is matched by
// one release, and the module is unloaded with the last release.
#pragma once
#include <windows.h>

#include <string>

// Result of a registry call whose function the module does not provide (or
// when no module is bound).
inline constexpr LONG kDrvAuxAbsentResult = 12;

// Prototypes behind the ordinals (UTF-16, as the system registry's calls).
using PFN_DRVAUX_OPENKEY = LONG(WINAPI*)(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access,
                                         PHKEY result);  // ordinal 4
using PFN_DRVAUX_QUERYVALUE = LONG(WINAPI*)(HKEY key, LPCWSTR valueName, LPDWORD reserved,
                                            LPDWORD type, LPBYTE data,
                                            LPDWORD dataSize);  // ordinal 11
using PFN_DRVAUX_CLOSEKEY = LONG(WINAPI*)(HKEY key);             // ordinal 7

// Whether the running system uses the module at all (NT family, version 5+).
bool DrvAuxApplies();

// Binds the module of the printer's driver / of the named driver. When a
// module is already bound the binding is counted again and succeeds.
bool DrvAuxBindByPrinter(const std::wstring& printerName);
bool DrvAuxBindByDriver(const std::wstring& driverName);
// Binds the module file of a driver data file directly (driver directory
// without a trailing backslash).
bool DrvAuxBindFiles(const std::wstring& driverDir, const std::wstring& dataFile);
// Counts the binding once more when a module is bound; false when none is.
// A key opened through the module holds one, so the module stays until
// that key is closed through it.
bool DrvAuxHold();
// Drops one binding; the last one unloads the module.
void DrvAuxRelease();
bool DrvAuxIsBound();
// Full path of the bound module; empty when none.
std::wstring DrvAuxModulePath();

// The module's registry functions; kDrvAuxAbsentResult when not bound.
LONG DrvAuxRegOpenKeyEx(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG DrvAuxRegQueryValueEx(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                           LPBYTE data, LPDWORD dataSize);
LONG DrvAuxRegCloseKey(HKEY key);
// Opens the key below the machine root for reading through the module and
// closes it again; true when it opened (false when no module is bound).
bool DrvAuxKeyOpens(const std::wstring& subKey);

// One binding for the lifetime of a scope.
class CDrvAuxBinding {
 public:
  enum Kind { kByPrinter, kByDriver };
  CDrvAuxBinding(Kind kind, const std::wstring& name)
      : m_bound(kind == kByPrinter ? DrvAuxBindByPrinter(name) : DrvAuxBindByDriver(name)) {}
  ~CDrvAuxBinding() {
    if (m_bound) DrvAuxRelease();
  }
  CDrvAuxBinding(const CDrvAuxBinding&) = delete;
  CDrvAuxBinding& operator=(const CDrvAuxBinding&) = delete;
  bool IsBound() const { return m_bound; }

 private:
  bool m_bound;
};
