/*
 * Scoped per-user DWORD values and a common log folder that put back what they changed, combined
 * into a trace log switched on for one test. ScopedMachineTraceLog's members are built in
 * declaration order, so the folder exists and the switch is set before the path is formed, and
 * they are torn down in reverse.
 */
#include "log_switch.h"

#include <shlobj.h>

#include "scratch_dir.h"

namespace stmtest {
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
  // CreateDirectoryW fails for a folder that already exists, so each flag is true only for a
  // folder made here.
  m_createdVelmo = CreateDirectoryW(m_velmo.c_str(), nullptr) != FALSE;
  m_createdTesk = CreateDirectoryW(m_tesk.c_str(), nullptr) != FALSE;
}

CommonLogFolder::~CommonLogFolder() {
  // The inner folder goes first because RemoveDirectoryW removes only an empty folder.
  if (m_createdTesk) RemoveDirectoryW(m_tesk.c_str());
  if (m_createdVelmo) RemoveDirectoryW(m_velmo.c_str());
}

ScopedMachineTraceLog::ScopedMachineTraceLog() : m_path(m_folder.File(L"TESK_V5_BS.LOG")) {
  DeleteFileW(m_path.c_str());
}

// The file goes before the folder that may have been made for it.
ScopedMachineTraceLog::~ScopedMachineTraceLog() { DeleteFileW(m_path.c_str()); }

std::wstring ScopedMachineTraceLog::Text() const {
  const std::string bytes = ReadFileBytes(m_path).value_or("");
  if (bytes.size() < 2) return L"";
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
}

}  // namespace stmtest
