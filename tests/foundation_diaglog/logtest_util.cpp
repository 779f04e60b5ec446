#include "tests/foundation_diaglog/logtest_util.h"

#include <shlobj.h>

#include <cwchar>

namespace logtest {

std::wstring ProcessThreadPrefix() {
  wchar_t buffer[32];
  _snwprintf(buffer, 32, L"%04X;%04X;", static_cast<unsigned>(GetCurrentProcessId()),
             static_cast<unsigned>(GetCurrentThreadId()));
  buffer[31] = L'\0';
  return buffer;
}

namespace {
std::optional<DWORD> ReadUserDword(const std::wstring& subKey, const std::wstring& name) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

void WriteUserDword(const std::wstring& subKey, const std::wstring& name, std::optional<DWORD> value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  if (value) {
    RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*value), sizeof(DWORD));
  } else {
    RegDeleteValueW(key, name.c_str());
  }
  RegCloseKey(key);
}
}  // namespace

UserDwordValue::UserDwordValue(const wchar_t* subKey, const wchar_t* name, std::optional<DWORD> value)
    : m_subKey(subKey), m_name(name), m_saved(ReadUserDword(subKey, name)) {
  Set(value);
}

UserDwordValue::~UserDwordValue() { WriteUserDword(m_subKey, m_name, m_saved); }

void UserDwordValue::Set(std::optional<DWORD> value) { WriteUserDword(m_subKey, m_name, value); }

CommonLogFolder::CommonLogFolder() {
  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
  m_velmo = std::wstring(folder) + L"\\VELMO";
  m_tesk = m_velmo + L"\\Tesk";
  m_createdVelmo = CreateDirectoryW(m_velmo.c_str(), nullptr) != FALSE;
  m_createdTesk = CreateDirectoryW(m_tesk.c_str(), nullptr) != FALSE;
}

CommonLogFolder::~CommonLogFolder() {
  if (m_createdTesk) RemoveDirectoryW(m_tesk.c_str());
  if (m_createdVelmo) RemoveDirectoryW(m_velmo.c_str());
}

}  // namespace logtest
