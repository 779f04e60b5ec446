// Journals of the kit's recording stand-ins: a line appended per call to the
// file an environment variable names, under a session-wide named lock so
// that several processes and threads never interleave their lines.
// Header-only: each stand-in is a module of its own.
#pragma once
#include <windows.h>

#include <string>

namespace kitjournal {

// The variable's text; empty when unset or longer than 1024 characters.
inline std::wstring EnvText(const wchar_t* name) {
  wchar_t buffer[1025];
  const DWORD n = GetEnvironmentVariableW(name, buffer, 1025);
  return n > 0 && n <= 1024 ? std::wstring(buffer, n) : std::wstring();
}

inline std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Appends the bytes (a whole line, line feed included) to the journal the
// variable names; nothing when it names none.
inline void AppendLine(const wchar_t* variable, const wchar_t* lockName, const std::string& line) {
  const std::wstring path = EnvText(variable);
  if (path.empty()) return;
  HANDLE lock = CreateMutexW(nullptr, FALSE, lockName);
  if (lock != nullptr) WaitForSingleObject(lock, 5000);
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
  }
  if (lock != nullptr) {
    ReleaseMutex(lock);
    CloseHandle(lock);
  }
}

}  // namespace kitjournal
