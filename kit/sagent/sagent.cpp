// Stand-in for a driver's shared-printer agent control library. It keeps the
// agent's state in a small INI file, so a test or the demo decides what
// CheckSAgent answers and sees what the monitor asked for. See README.md.
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/comm/sagent_contract.h"

namespace {

// Set from DllMain when the library loads, and used by StateFile to find the INI beside the DLL.
HMODULE g_hModule = nullptr;
const wchar_t kSection[] = L"Agent";

std::wstring Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  // A value that does not fit makes the call return the size it needs, which is at least MAX_PATH,
  // so such values are treated as unset.
  DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return (length > 0 && length < MAX_PATH) ? std::wstring(value, length) : std::wstring();
}

// SAGENT_INI, else sagent.ini beside this library.
std::wstring StateFile() {
  std::wstring path = Environment(L"SAGENT_INI");
  if (!path.empty()) return path;
  wchar_t module[MAX_PATH] = {};
  DWORD length = GetModuleFileNameW(g_hModule, module, MAX_PATH);
  // If the module path cannot be read in full, the bare file name is used, which resolves against
  // the current directory.
  if (length == 0 || length >= MAX_PATH) return L"sagent.ini";
  path.assign(module, length);
  size_t slash = path.find_last_of(L"\\/");
  return (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + L"sagent.ini";
}

int ReadNumber(const wchar_t* key, int defaultValue) {
  // The file is read again on every call, so edits by a test take effect on the next operation; a
  // missing key gives the default.
  return static_cast<int>(GetPrivateProfileIntW(kSection, key, defaultValue, StateFile().c_str()));
}

void WriteNumber(const wchar_t* key, int value) {
  WritePrivateProfileStringW(kSection, key, std::to_wstring(value).c_str(), StateFile().c_str());
}

// Lets a caller's progress window be seen: DelayMs (0 to 60000) before each
// operation returns.
void Delay() {
  int ms = ReadNumber(L"DelayMs", 0);
  if (ms > 0) Sleep(ms > 60000 ? 60000 : static_cast<DWORD>(ms));
}

// SAGENT_CALLS: one line per call, appended under a session-wide lock.
void LogCall(const char* function, const char* driverName, const char* detail, int result) {
  std::wstring path = Environment(L"SAGENT_CALLS");
  if (path.empty()) return;
  char line[512];
  snprintf(line, sizeof(line), "%s \"%.200s\"%s => %d\n", function, driverName ? driverName : "(null)", detail,
           result);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\SampleAgentCallLog");
  if (mutex != nullptr) WaitForSingleObject(mutex, 5000);
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(strlen(line)), &written, nullptr);
    CloseHandle(file);
  }
  if (mutex != nullptr) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_hModule = instance;
  return TRUE;
}

// The Install key is a forced result: 0 means success and records Installed=1, and any other value
// is returned without changing the state.
int WINAPI InstallSAgent(const char* driverName) {
  Delay();
  int result = ReadNumber(L"Install", 0);
  if (result == 0) WriteNumber(L"Installed", 1);
  LogCall("InstallSAgent", driverName, "", result);
  return result;
}

int WINAPI StartSAgent(const char* driverName, int start) {
  Delay();
  int result = ReadNumber(L"Start", 0);
  // State=2 is written on success whatever the start argument was; that argument appears only in
  // the log line.
  if (result == 0) WriteNumber(L"State", 2);
  char detail[32];
  snprintf(detail, sizeof(detail), " %d", start);
  LogCall("StartSAgent", driverName, detail, result);
  return result;
}

int WINAPI CheckSAgent(const char* driverName, int* state) {
  // CheckSAgent has no delay, so a caller that polls it is never slowed; a null state pointer is
  // allowed.
  int result = ReadNumber(L"Check", 0);
  int current = ReadNumber(L"State", 0);
  if (state != nullptr) *state = current;
  char detail[32];
  snprintf(detail, sizeof(detail), " state=%d", current);
  LogCall("CheckSAgent", driverName, detail, result);
  return result;
}

int WINAPI UninstallSAgent(const char* driverName) {
  Delay();
  int result = ReadNumber(L"Uninstall", 0);
  // A successful uninstall clears both State and Installed, so a later CheckSAgent reports state
  // 0.
  if (result == 0) {
    WriteNumber(L"State", 0);
    WriteNumber(L"Installed", 0);
  }
  LogCall("UninstallSAgent", driverName, "", result);
  return result;
}

}  // extern "C"
