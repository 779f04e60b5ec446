/*
 * Loads a printer driver's access module by its full path and resolves two tables of its exports
 * by ordinal into one process-wide Binding. The binding is reference-counted: binding calls and
 * holds raise the count, releases lower it, and the last release unloads the module. A
 * shared_mutex guards the Binding; bind, hold and release take it exclusively. The registry
 * forwarders take it shared, so the module cannot be freed during a forwarded call. The forwarders
 * read fixed slots of the tables and return kDrvAuxAbsentResult when a slot is empty.
 */
#include "drvaux.h"

#include <array>
#include <mutex>
#include <shared_mutex>

#include "drvfiles.h"
#include "scopedwin.h"

namespace {

#ifdef _WIN64
constexpr wchar_t kModuleKey[] = L"VEAUDF0164";
constexpr wchar_t kDefaultModule[] = L"drvaux.dll";
#else
constexpr wchar_t kModuleKey[] = L"VEAUDF01";
constexpr wchar_t kDefaultModule[] = L"drvaux32.dll";
#endif

// The module's two function tables; every ordinal must be present.
constexpr std::array<WORD, 9> kFirstTable = {2, 4, 6, 9, 11, 13, 15, 17, 19};
// kFirstTable[1] is ordinal 4, kFirstTable[4] is ordinal 11 and kSecondTable[9] is ordinal 7,
// matching the three index constants below.
constexpr std::array<WORD, 11> kSecondTable = {1, 3, 5, 8, 10, 12, 14, 16, 18, 7, 20};
constexpr size_t kOpenKeyIndex = 1;     // ordinal 4 in the first table
constexpr size_t kQueryValueIndex = 4;  // ordinal 11 in the first table
constexpr size_t kCloseKeyIndex = 9;    // ordinal 7 in the second table

struct Binding {
  std::shared_mutex lock;  // shared for calls, exclusive for bind and release
  HMODULE module = nullptr;
  // Number of binds and holds not yet released; meaningful only while module is set.
  unsigned count = 0;
  std::wstring path;
  std::array<FARPROC, kFirstTable.size()> first = {};
  std::array<FARPROC, kSecondTable.size()> second = {};
};

// A function-local static, so the binding is constructed on first use.
Binding& TheBinding() {
  static Binding binding;
  return binding;
}

template <size_t N>
bool BindTable(HMODULE module, const std::array<WORD, N>& ordinals, std::array<FARPROC, N>& table) {
  for (size_t i = 0; i < N; ++i) {
    table[i] = GetProcAddress(module, MAKEINTRESOURCEA(ordinals[i]));
    if (!table[i]) {
      // All or nothing: one missing ordinal empties the whole table.
      table.fill(nullptr);
      return false;
    }
  }
  return true;
}

}  // namespace

bool DrvAuxApplies() {
  installscript::SystemFacts facts = CurrentSystemFacts();
  return facts.ntFamily && facts.major >= 5;
}

bool DrvAuxBindFiles(const std::wstring& driverDir, const std::wstring& dataFile) {
  Binding& b = TheBinding();
  std::unique_lock<std::shared_mutex> lock(b.lock);
  // Once a module is bound, the arguments are ignored and the bind only counts again.
  if (b.module) {
    ++b.count;
    return true;
  }
  if (driverDir.empty()) return false;
  // The module name comes from the data file's driver-information section, at most 63 characters,
  // and falls back to the built-in name.
  std::wstring name = ReadIniText(dataFile, kDriverInfoSection, kModuleKey, 63);
  if (name.empty()) name = kDefaultModule;
  std::wstring path = driverDir + L"\\" + name;
  if (!FitsFixedText(path) || !IsExistingFile(path)) return false;

  // By full path, so no other module of that name is picked up.
  CScopedModule module(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!module) return false;
  bool first = BindTable(module.Get(), kFirstTable, b.first);
  bool second = BindTable(module.Get(), kSecondTable, b.second);
  // Both tables are cleared when either fails, so no slot points into a module that is not kept.
  if (!first || !second) {
    b.first.fill(nullptr);
    b.second.fill(nullptr);
    return false;
  }
  b.module = module.Detach();  // the binding's until the last release
  b.count = 1;
  b.path = path;
  return true;
}

bool DrvAuxBindByPrinter(const std::wstring& printerName) {
  CDriverFiles files;
  // When a module is already bound the spooler lookup is skipped. If the module is released before
  // the bind, the empty driver directory makes the bind fail instead of loading a module.
  if (!DrvAuxIsBound() && !GetDriverFilesByPrinter(printerName, files)) return false;
  return DrvAuxBindFiles(files.driverDir, files.dataFile);
}

bool DrvAuxBindByDriver(const std::wstring& driverName) {
  CDriverFiles files;
  if (!DrvAuxIsBound() && !GetDriverFilesByDriver(driverName, files)) return false;
  return DrvAuxBindFiles(files.driverDir, files.dataFile);
}

bool DrvAuxHold() {
  Binding& b = TheBinding();
  std::unique_lock<std::shared_mutex> lock(b.lock);
  if (!b.module) return false;
  ++b.count;
  return true;
}

void DrvAuxRelease() {
  Binding& b = TheBinding();
  std::unique_lock<std::shared_mutex> lock(b.lock);
  // Only the release that brings the count to zero unloads the module; with nothing bound, a
  // release does nothing.
  if (!b.module || --b.count > 0) return;
  // The slots are cleared before FreeLibrary, so later forwarded calls return kDrvAuxAbsentResult
  // instead of jumping into an unloaded module.
  b.first.fill(nullptr);
  b.second.fill(nullptr);
  FreeLibrary(b.module);
  b.module = nullptr;
  b.path.clear();
}

bool DrvAuxIsBound() {
  Binding& b = TheBinding();
  std::shared_lock<std::shared_mutex> lock(b.lock);
  return b.module != nullptr;
}

std::wstring DrvAuxModulePath() {
  Binding& b = TheBinding();
  std::shared_lock<std::shared_mutex> lock(b.lock);
  return b.path;
}

// The calls hold the binding shared, so the module cannot be unloaded under
// a call that is running.
LONG DrvAuxRegOpenKeyEx(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  Binding& b = TheBinding();
  std::shared_lock<std::shared_mutex> lock(b.lock);
  auto fn = reinterpret_cast<PFN_DRVAUX_OPENKEY>(b.first[kOpenKeyIndex]);
  return fn ? fn(root, subKey, options, access, result) : kDrvAuxAbsentResult;
}

LONG DrvAuxRegQueryValueEx(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                           LPBYTE data, LPDWORD dataSize) {
  Binding& b = TheBinding();
  std::shared_lock<std::shared_mutex> lock(b.lock);
  auto fn = reinterpret_cast<PFN_DRVAUX_QUERYVALUE>(b.first[kQueryValueIndex]);
  return fn ? fn(key, valueName, reserved, type, data, dataSize) : kDrvAuxAbsentResult;
}

LONG DrvAuxRegCloseKey(HKEY key) {
  Binding& b = TheBinding();
  std::shared_lock<std::shared_mutex> lock(b.lock);
  auto fn = reinterpret_cast<PFN_DRVAUX_CLOSEKEY>(b.second[kCloseKeyIndex]);
  return fn ? fn(key) : kDrvAuxAbsentResult;
}

bool DrvAuxKeyOpens(const std::wstring& subKey) {
  HKEY key = nullptr;
  if (DrvAuxRegOpenKeyEx(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // The key is closed through the module that opened it, not through the system registry.
  DrvAuxRegCloseKey(key);
  return true;
}
