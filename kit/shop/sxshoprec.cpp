// Recording stand-in for the driver's ink-order shop library: the tray agent
// calls FY07PurvexCloseExW with the printer name when a printer is deleted.
// Each call appends one UTF-8 line "FY07PurvexCloseExW <printer>" to the file
// SXSHOP_JOURNAL names, and answers 0.
#include <windows.h>

#include <string>

extern "C" int WINAPI FY07PurvexCloseExW(const wchar_t* printerName) {
  wchar_t path[1025];
  DWORD n = GetEnvironmentVariableW(L"SXSHOP_JOURNAL", path, 1025);
  if (n == 0 || n > 1024) return 0;
  std::wstring line = std::wstring(L"FY07PurvexCloseExW ") + (printerName != nullptr ? printerName : L"(null)") + L"\n";
  int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(bytes > 0 ? bytes : 0, '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8.data(), bytes, nullptr, nullptr);
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    CloseHandle(file);
  }
  return 0;
}
