/*
 * Starts tray agent processes, finds their windows, and ends them when the object goes. Launch
 * stores the process handle, thread handle and process id that Running, WaitEnd, WaitWindow,
 * Resume and the destructor rely on. Windows are found by enumerating top-level windows for one
 * whose process id and class name match. RunningTrayAgent instead reads the live tray window from
 * the map file of the printer's driver.
 */
#include "tray_agent.h"

#include "foundation/mapfile.h"
#include "map_table.h"
#include "test_paths.h"

namespace stmtest {

namespace {

constexpr wchar_t kAgentClass[] = L"TrayIconWClass";

struct FindAgent {
  DWORD pid;
  HWND found;
};

// Returning FALSE stops EnumWindows at the first match. A class name too long for the 64-character
// buffer is cut short and so never equals kAgentClass.
BOOL CALLBACK MatchAgent(HWND window, LPARAM param) {
  auto* find = reinterpret_cast<FindAgent*>(param);
  wchar_t name[64] = {};
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == find->pid && GetClassNameW(window, name, 64) && wcscmp(name, kAgentClass) == 0) {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND TrayAgentWindowOf(DWORD pid) {
  FindAgent find = {pid, nullptr};
  EnumWindows(MatchAgent, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

HWND RunningTrayAgent(const std::wstring& printer, const std::wstring& port) {
  // Read only: a probe window registered for a moment, as the check once
  // was, made an agent starting at that moment give up.
  const CMapTableView table(GetMapFileName(printer.c_str()));
  // With no printer name, the port is the key looked up in the table.
  return table.LiveWindow(printer.empty() ? port : printer, kMapSlotTray);
}

CTrayAgentProcess::~CTrayAgentProcess() {
  if (m_process == nullptr) return;
  if (Running()) {
    // The agent is asked to close first, and is only terminated if it has not exited after 10 s.
    // This way a hung agent cannot stall the test's teardown.
    if (HWND window = TrayAgentWindowOf(m_pid)) PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(m_process, 10000) != WAIT_OBJECT_0) TerminateProcess(m_process, 1);
  }
  CloseHandle(m_process);
  if (m_thread != nullptr) CloseHandle(m_thread);
}

bool CTrayAgentProcess::Launch(const wchar_t* program, std::wstring commandLine, const std::wstring& desktop,
                               bool suspended) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  // The copy is non-const because lpDesktop points into its buffer, which must outlive
  // CreateProcessW.
  std::wstring desktopName = desktop;
  if (!desktopName.empty()) startup.lpDesktop = desktopName.data();
  PROCESS_INFORMATION info = {};
  // commandLine is taken by value because CreateProcessW may write into the command-line buffer it
  // is given.
  if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, suspended ? CREATE_SUSPENDED : 0, nullptr,
                      nullptr, &startup, &info)) {
    return false;
  }
  m_process = info.hProcess;
  m_thread = info.hThread;
  m_pid = info.dwProcessId;
  return true;
}

bool CTrayAgentProcess::Start(const std::wstring& arguments, const std::wstring& desktop, bool suspended,
                              const std::wstring& program) {
  const std::wstring path = program.empty() ? ProgramFolder() + L"traylet.exe" : program;
  // The program is quoted as the first token, e.g. C:\bin\traylet.exe with "/FU x" becomes
  // "C:\bin\traylet.exe" /FU x.
  return Launch(path.c_str(), L"\"" + path + L"\" " + arguments, desktop, suspended);
}

bool CTrayAgentProcess::StartAsAtLogon(const std::wstring& commandLine, const std::wstring& desktop) {
  // A null application name makes the system take the program from the first token of the command
  // line.
  return Launch(nullptr, commandLine, desktop, false);
}

void CTrayAgentProcess::Resume() {
  if (m_thread != nullptr) ResumeThread(m_thread);
}

HWND CTrayAgentProcess::WaitWindow(DWORD limitMs) const {
  HWND window = nullptr;
  // The wait also stops when the process has ended, so an agent that died returns null at once
  // instead of after limitMs.
  WaitUntil([&] { return (window = TrayAgentWindowOf(m_pid)) != nullptr || !Running(); }, limitMs);
  return window;
}

bool CTrayAgentProcess::WaitEnd(DWORD limitMs) const {
  return m_process != nullptr && WaitForSingleObject(m_process, limitMs) == WAIT_OBJECT_0;
}

bool CTrayAgentProcess::Running() const {
  // A zero wait that times out means the process is still alive. If there is no handle, or the
  // wait fails, the process counts as not running.
  return m_process != nullptr && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

}  // namespace stmtest
