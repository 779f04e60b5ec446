// Stand-in for the driver's shared-printer service program (STMSRV_NAME).
// Started with " /IS" it registers a service for its own path with the
// service manager; with " /R" it deletes that service. Each start appends
// one line to the file STATSVC_JOURNAL names:
//
//   "C:\ProgramData\VELMO\VEW!3 SSRP\statsvc.exe" /IS => created SampleInkjet_PM_RPC_01
//
// The service name is STATSVC_NAME, else the sample driver's
// STMSRV_INTERNALNAME. The service is never started: its program is this
// stand-in, which only registers and deletes. See kit/README.md.
#include <windows.h>

#include <string>

#include "../common/kitjournal.h"

namespace {

constexpr wchar_t kDefaultServiceName[] = L"SampleInkjet_PM_RPC_01";

bool HasOption(const std::wstring& commandLine, const wchar_t* option) {
  std::wstring upper = commandLine;
  for (wchar_t& c : upper) c = towupper(c);
  const std::wstring wanted = std::wstring(L" ") + option;
  const size_t at = upper.rfind(wanted);
  return at != std::wstring::npos && (at + wanted.size() == upper.size() || upper[at + wanted.size()] == L' ');
}

std::wstring Install(SC_HANDLE manager, const std::wstring& name, const std::wstring& self) {
  const std::wstring binary = L"\"" + self + L"\"";
  // Display names are unique too: the service's own name in it.
  const std::wstring display = L"Sample Inkjet Shared Printer Service (" + name + L")";
  SC_HANDLE service = CreateServiceW(manager, name.c_str(), display.c_str(), SERVICE_ALL_ACCESS,
                                     SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                     binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  if (service == nullptr) {
    const DWORD error = GetLastError();
    return error == ERROR_SERVICE_EXISTS ? L"exists " + name : L"error " + std::to_wstring(error);
  }
  CloseServiceHandle(service);
  return L"created " + name;
}

std::wstring Remove(SC_HANDLE manager, const std::wstring& name) {
  SC_HANDLE service = OpenServiceW(manager, name.c_str(), DELETE);
  if (service == nullptr) {
    const DWORD error = GetLastError();
    return error == ERROR_SERVICE_DOES_NOT_EXIST ? L"missing " + name : L"error " + std::to_wstring(error);
  }
  const BOOL deleted = DeleteService(service);
  const DWORD error = GetLastError();
  CloseServiceHandle(service);
  return deleted ? L"deleted " + name : L"error " + std::to_wstring(error);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring commandLine = GetCommandLineW();
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring name = kitjournal::EnvText(L"STATSVC_NAME");
  if (name.empty()) name = kDefaultServiceName;

  std::wstring outcome = L"nothing to do";
  int exitCode = 1;
  const bool install = HasOption(commandLine, L"/IS");
  const bool remove = HasOption(commandLine, L"/R");
  if (install || remove) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr) {
      outcome = L"no service manager " + std::to_wstring(GetLastError());
    } else {
      outcome = install ? Install(manager, name, self) : Remove(manager, name);
      CloseServiceHandle(manager);
      if (outcome.rfind(L"error", 0) != 0) exitCode = 0;
    }
  }
  kitjournal::AppendLine(L"STATSVC_JOURNAL", L"Local\\SampleInkjetServiceJournal",
                         kitjournal::Utf8(commandLine + L" => " + outcome) + "\n");
  return exitCode;
}
