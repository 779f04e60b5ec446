// Stand-in for the bidirectional library's set-up program qvapiset.exe
// (found through HKLM Software\VELMO\QVAPIInfo, value InstallDir). The
// monitor starts it to switch the shared-printer agent:
//
//   qvapiset.exe /Act=Ch /QVP=A:NC /Ret=WM:<window>;<message>  /Agt=On
//
// It appends its command line to the file QVAPISET_JOURNAL names, sets
// (/Agt=On) or clears (/Agt=Off) the agent switches of library generations
// 1 (key SAgent), 2 (SAgent2 AllowMonitoring) and 4 (SAgent4
// AllowMonitoring), then posts the /Ret message to the window:
// QVAPISET_RET_DELAY_MS milliseconds later (default at once, at most 60 s),
// or never when that variable is "never". See kit/README.md.
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>

#include "../common/kitjournal.h"

namespace {

constexpr wchar_t kSAgentKey[] = L"Software\\VELMO\\QVPrinter\\SAgent";
constexpr wchar_t kSAgent2Key[] = L"Software\\VELMO\\QVPrinter\\SAgent2";
constexpr wchar_t kSAgent4Key[] = L"Software\\VELMO\\QVPrinter4\\SAgent4";

// The text after "option=" up to the next blank; empty when absent.
std::wstring OptionValue(const std::wstring& commandLine, const wchar_t* option) {
  const std::wstring wanted = std::wstring(option) + L"=";
  const size_t at = commandLine.find(wanted);
  if (at == std::wstring::npos) return std::wstring();
  const size_t start = at + wanted.size();
  const size_t end = commandLine.find(L' ', start);
  return commandLine.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

void SetAllowMonitoring(const wchar_t* key, DWORD value) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExW(handle, L"AllowMonitoring", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(handle);
}

void SwitchAgent(bool on) {
  if (on) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSAgentKey, 0, nullptr, 0, KEY_READ, nullptr, &handle, nullptr) ==
        ERROR_SUCCESS)
      RegCloseKey(handle);
  } else {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSAgentKey);
  }
  SetAllowMonitoring(kSAgent2Key, on ? 1 : 0);
  SetAllowMonitoring(kSAgent4Key, on ? 1 : 0);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring commandLine = GetCommandLineW();
  kitjournal::AppendLine(L"QVAPISET_JOURNAL", L"Local\\SampleQvapiSetJournal", kitjournal::Utf8(commandLine) + "\n");

  const std::wstring agent = OptionValue(commandLine, L"/Agt");
  if (agent == L"On" || agent == L"Off") SwitchAgent(agent == L"On");

  // /Ret=WM:<window>;<message>, both in hexadecimal.
  const std::wstring ret = OptionValue(commandLine, L"/Ret");
  // Window handles are 32-bit values, sign-extended in a 64-bit process.
  unsigned int window = 0;
  unsigned int message = 0;
  if (ret.rfind(L"WM:", 0) != 0 || swscanf(ret.c_str() + 3, L"%x;%x", &window, &message) != 2) return 1;
  const std::wstring delay = kitjournal::EnvText(L"QVAPISET_RET_DELAY_MS");
  if (delay == L"never") return 0;
  const long ms = delay.empty() ? 0 : wcstol(delay.c_str(), nullptr, 10);
  if (ms > 0) Sleep(ms > 60000 ? 60000 : static_cast<DWORD>(ms));
  PostMessageW(reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(window))), message, agent == L"On" ? 1 : 0, 0);
  return 0;
}
