/*
 * Provides scratch folders and whole-file helpers using plain Win32 calls, and reports setup
 * problems as non-fatal gtest failures instead of throwing. ScratchDir builds its folder name from
 * the temporary path, the prefix, the process id and a process-wide counter. Its destructor
 * deletes the files that FilesIn lists and then removes the folder, and FilesIn does not list
 * subfolders.
 */
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace stmtest {
namespace {

std::string Narrow(const std::wstring& text) {
  std::string out;
  // Characters outside ASCII become '?'; the result only feeds failure messages.
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace

ScratchDir::ScratchDir(std::wstring_view prefix) {
  wchar_t base[MAX_PATH + 1] = {};
  // GetTempPathW returns the required size when the buffer is too small, so a length above
  // MAX_PATH means the path did not fit. The path ends in a backslash, so the prefix is appended
  // directly.
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  if (length == 0 || length > MAX_PATH) ADD_FAILURE() << "no temporary folder";
  static LONG counter = 0;
  // The interlocked counter keeps names distinct across threads: the first folder of process 12
  // with prefix stm ends in stm12_1.
  m_path = std::wstring(base) + std::wstring(prefix) + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(InterlockedIncrement(&counter));
  // Process ids come round again, so a folder a crashed run left is reused.
  if (!CreateDirectoryW(m_path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    ADD_FAILURE() << "cannot create " << Narrow(m_path);
}

ScratchDir::~ScratchDir() {
  for (const std::wstring& name : FilesIn(m_path)) DeleteFileW(File(name).c_str());
  RemoveDirectoryW(m_path.c_str());
}

std::wstring ScratchDir::Write(std::wstring_view name, std::string_view bytes) const {
  const std::wstring path = File(name);
  if (!WriteFileBytes(path, bytes)) ADD_FAILURE() << "cannot write " << Narrow(path);
  return path;
}

ScopedCurrentFolder::ScopedCurrentFolder(const std::wstring& folder) {
  wchar_t old[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH + 1, old);
  m_old = old;
  SetCurrentDirectoryW(folder.c_str());
}

ScopedCurrentFolder::~ScopedCurrentFolder() { SetCurrentDirectoryW(m_old.c_str()); }

bool WriteFileBytes(const std::wstring& path, std::string_view bytes) {
  // CREATE_ALWAYS truncates an existing file; no sharing is allowed while writing.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  // A short write counts as failure.
  return ok && written == bytes.size();
}

std::optional<std::string> ReadFileBytes(const std::wstring& path) {
  // Others may still hold the file open for writing (a log being written).
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::wstring> FilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  const bool slash = !folder.empty() && folder.back() == L'\\';
  WIN32_FIND_DATAW found;
  // "C:\t" and "C:\t\" both search "C:\t\*".
  HANDLE find = FindFirstFileW((folder + (slash ? L"*" : L"\\*")).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    // The "." and ".." entries carry the directory attribute, so they are skipped as well.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

std::string Utf16Bytes(std::wstring_view text) {
  // Copies the wchar_t storage as is, two bytes per character on Windows: L"ab" gives 4 bytes.
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

}  // namespace stmtest
