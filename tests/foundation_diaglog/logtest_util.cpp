#include "tests/foundation_diaglog/logtest_util.h"

#include <shlobj.h>

#include <cwchar>

namespace logtest {

ScratchDir::ScratchDir() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static LONG counter = 0;
  wchar_t name[MAX_PATH];
  _snwprintf(name, MAX_PATH, L"%lslogtest_%lu_%ld", temp, GetCurrentProcessId(), InterlockedIncrement(&counter));
  name[MAX_PATH - 1] = L'\0';
  m_path = name;
  CreateDirectoryW(m_path.c_str(), nullptr);
}

ScratchDir::~ScratchDir() {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((m_path + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW(File(found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(m_path.c_str());
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::optional<std::string> ReadBytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

std::string Utf16(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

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
