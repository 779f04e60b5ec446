/*
 * Switches on the per-user trace log value for one test, remembering any earlier value, and
 * empties and finally deletes the log file under the common application data folder.
 */
#include "machine_trace_log.h"

#include <shlobj.h>

#include "scratch_dir.h"

namespace stmtest {

ScopedMachineTraceLog::ScopedMachineTraceLog() {
  wchar_t common[MAX_PATH];
  if (SHGetSpecialFolderPathW(nullptr, common, CSIDL_COMMON_APPDATA, FALSE)) {
    std::wstring dir = std::wstring(common) + L"\\VELMO";
    // Both folders are made when missing and are left in place afterwards.
    CreateDirectoryW(dir.c_str(), nullptr);
    dir += L"\\Tesk";
    CreateDirectoryW(dir.c_str(), nullptr);
    m_path = dir + L"\\TESK_V5_BS.LOG";
    DeleteFileW(m_path.c_str());
  }
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Velmo\\Tesk", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                      nullptr, &m_key, nullptr) != ERROR_SUCCESS) {
    // Without the key nothing is saved or restored, and Ready reports false.
    m_key = nullptr;
    return;
  }
  DWORD size = sizeof(m_previous);
  m_hadPrevious =
      RegQueryValueExW(m_key, L"log", nullptr, nullptr, reinterpret_cast<BYTE*>(&m_previous), &size) == ERROR_SUCCESS;
  const DWORD on = 1;
  RegSetValueExW(m_key, L"log", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof(on));
}

ScopedMachineTraceLog::~ScopedMachineTraceLog() {
  if (m_key != nullptr) {
    if (m_hadPrevious)
      RegSetValueExW(m_key, L"log", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_previous), sizeof(m_previous));
    else
      RegDeleteValueW(m_key, L"log");
    RegCloseKey(m_key);
  }
  if (!m_path.empty()) DeleteFileW(m_path.c_str());
}

std::wstring ScopedMachineTraceLog::Text() const {
  const std::string bytes = ReadFileBytes(m_path).value_or("");
  if (bytes.size() < 2) return L"";
  // The first two bytes are the byte-order mark and the rest is read as UTF-16 units; e.g. 7 bytes
  // give 2 characters, the odd byte dropped.
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
}

}  // namespace stmtest
