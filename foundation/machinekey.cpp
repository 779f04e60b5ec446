#include "machinekey.h"

#include <algorithm>
#include <vector>

#include "diaglog.h"
#include "drvaux.h"

namespace {
// The module answers the size; a text this long is no setting of a driver.
constexpr DWORD kMaxStringBytes = 1024 * 1024;
}

bool CMachineKey::Open(const wchar_t* subKey) {
  CTraceScope trace(L"CMachineKey::Open");
  Close();
  if (subKey == nullptr) return false;
  HKEY hKey = nullptr;
  // A key opened through the module holds the module until it is closed
  // through it: released earlier, the module would take the close with it
  // and the key would stay open.
  const bool viaModule = DrvAuxHold();
  const LONG result = viaModule ? DrvAuxRegOpenKeyEx(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ, &hKey)
                                : RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ, &hKey);
  if (result != ERROR_SUCCESS) {
    if (viaModule) DrvAuxRelease();
    trace.Write(L"Error : open %ls %d%ls\n", subKey, static_cast<int>(result), viaModule ? L" (module)" : L"");
    return false;
  }
  m_hKey = hKey;
  m_viaModule = viaModule;
  return true;
}

bool CMachineKey::OpenDirectFirst(const wchar_t* subKey) {
  Close();
  if (subKey == nullptr) return false;
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ, &hKey) == ERROR_SUCCESS) {
    m_hKey = hKey;
    m_viaModule = false;
    return true;
  }
  return Open(subKey);
}

void CMachineKey::Close() {
  if (m_hKey == nullptr) return;
  if (m_viaModule) {
    DrvAuxRegCloseKey(m_hKey);
    DrvAuxRelease();
  } else {
    RegCloseKey(m_hKey);
  }
  m_hKey = nullptr;
  m_viaModule = false;
}

LONG CMachineKey::Query(const wchar_t* valueName, DWORD* type, BYTE* data, DWORD* size) const {
  if (m_hKey == nullptr) return ERROR_INVALID_HANDLE;
  return m_viaModule ? DrvAuxRegQueryValueEx(m_hKey, valueName, nullptr, type, data, size)
                     : RegQueryValueExW(m_hKey, valueName, nullptr, type, data, size);
}

std::wstring CMachineKey::ReadString(const wchar_t* valueName, const std::wstring& defaultValue) const {
  CTraceScope trace(L"CMachineKey::ReadString");
  DWORD type = 0, size = 0;
  if (Query(valueName, &type, nullptr, &size) != ERROR_SUCCESS) return defaultValue;
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || size == 0 || size > kMaxStringBytes) return defaultValue;
  // Room for a terminating zero the stored text may lack.
  std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
  DWORD filled = size;
  if (Query(valueName, &type, reinterpret_cast<BYTE*>(text.data()), &filled) != ERROR_SUCCESS) return defaultValue;
  text[std::min<size_t>(filled / sizeof(wchar_t), text.size() - 1)] = L'\0';
  return std::wstring(text.data());
}

DWORD CMachineKey::ReadDword(const wchar_t* valueName, DWORD defaultValue) const {
  CTraceScope trace(L"CMachineKey::ReadDword");
  DWORD type = 0, value = 0, size = sizeof(value);
  if (Query(valueName, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) return defaultValue;
  if (type != REG_DWORD || size != sizeof(value)) return defaultValue;
  return value;
}
