/*
 * Looks up a driver's support address in machine-wide registry keys. FirstValue opens a key in
 * either registry view, tries sub-key "E", then each sub-key by index until a value passes its
 * test. FindSupportAddress prefers a key file that exists, falls back to FindSupportUrl, and tags
 * the result with its source.
 */
#include "core/statuswindow/supportaddress.h"

#include <windows.h>

#include <functional>

#include "foundation/drvfiles.h"
#include "foundation/settings.h"

namespace {

// The key in the native view, else in the 32-bit one.
bool OpenMachineKey(const std::wstring& path, CRegistryKey& key) {
  return key.Open(HKEY_LOCAL_MACHINE, path.c_str(), kRegReadAccess) ||
         key.Open(HKEY_LOCAL_MACHINE, path.c_str(), kRegReadAccess | KEY_WOW64_32KEY);
}

// The value of sub-key "E", else of the sub-keys in order, that `good`
// accepts; empty when none does.
std::wstring FirstValue(const std::wstring& path, const wchar_t* valueName,
                        const std::function<bool(const std::wstring&)>& good) {
  CRegistryKey key;
  if (!OpenMachineKey(path, key)) return std::wstring();
  auto read = [&](const std::wstring& subKey) {
    CRegistryKey sub;
    // The sub-key opens with the parent's access, so it is read in the same registry view where
    // the parent was found.
    if (!sub.Open(key.Handle(), subKey.c_str(), key.Access())) return std::wstring();
    std::wstring value = sub.ReadString(valueName);
    return good(value) ? value : std::wstring();
  };
  std::wstring value = read(L"E");
  for (DWORD i = 0; value.empty(); ++i) {
    const std::wstring name = key.SubKeyName(i);
    // An empty name ends the enumeration; when no sub-key passed the test, the result stays empty.
    if (name.empty()) break;
    value = read(name);
  }
  return value;
}

}  // namespace

CSupportAddress FindSupportAddress(const std::wstring& driverName) {
  CSupportAddress found;
  if (driverName.empty()) return found;
  found.address = FirstValue(ProblemSolverKeyPath(driverName), L"KeyFile", [](const std::wstring& v) { return IsExistingFile(v); });
  // A key file that is named but missing on disk is passed over in favour of the URL.
  if (!found.address.empty()) {
    found.source = SupportSource::kKeyFile;
    return found;
  }
  found.address = FindSupportUrl(driverName);
  if (!found.address.empty()) found.source = SupportSource::kSupportUrl;
  return found;
}

std::wstring FindSupportUrl(const std::wstring& driverName) {
  if (driverName.empty()) return std::wstring();
  return FirstValue(SupportUrlKeyPath(driverName), L"TSupportURL", [](const std::wstring& v) { return !v.empty(); });
}
