/*
 * Starts a program from the test's folder with standard output on an anonymous pipe and standard
 * error in a temporary file that is deleted on close. Wait drains the pipe while polling the
 * process, then rewinds and reads the error file. When the pipe cannot be made or the program
 * cannot start, m_process stays null, and Wait returns exit code 0xFFFFFFFF with process id 0. The
 * destructor terminates a program that still runs.
 */
#include "stmctl_runner.h"

#include <algorithm>

#include "test_paths.h"

namespace stmtest {

CStmctlProcess::CStmctlProcess(const std::wstring& arguments, const std::wstring& desktop,
                               const std::wstring& program) {
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&m_readEnd, &writeEnd, &inherit, 0)) return;
  // Only the write end is inherited; the parent keeps the read end to itself.
  SetHandleInformation(m_readEnd, HANDLE_FLAG_INHERIT, 0);
  // Standard error goes to a temporary file, read once the program has ended.
  wchar_t tempDir[MAX_PATH + 1], errPath[MAX_PATH + 1];
  // GetTempFileNameW creates a unique empty file, which is reopened as an inheritable handle that
  // removes it when the last handle closes.
  if (GetTempPathW(MAX_PATH + 1, tempDir) != 0 && GetTempFileNameW(tempDir, L"sce", 0, errPath) != 0)
    m_errFile = CreateFileW(errPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  // Without an error file, the child writes to the test's own standard error.
  startup.hStdError = m_errFile != INVALID_HANDLE_VALUE ? m_errFile : GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring desktopName = desktop;
  if (!desktopName.empty()) startup.lpDesktop = desktopName.data();
  const std::wstring path = ProgramFolder() + program;
  std::wstring commandLine = L"\"" + path + L"\" " + arguments;
  PROCESS_INFORMATION info = {};
  // Handle inheritance must be on for the pipe and the error file to reach the child.
  if (CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    m_process = info.hProcess;
    m_pid = info.dwProcessId;
    CloseHandle(info.hThread);
  }
  // The parent's copy of the write end is closed so the pipe breaks once every process holding it
  // has ended.
  CloseHandle(writeEnd);
}

CStmctlProcess::~CStmctlProcess() {
  if (m_process != nullptr) {
    if (WaitForSingleObject(m_process, 0) != WAIT_OBJECT_0) TerminateProcess(m_process, 1);
    CloseHandle(m_process);
  }
  if (m_readEnd != nullptr) CloseHandle(m_readEnd);
  if (m_errFile != INVALID_HANDLE_VALUE) CloseHandle(m_errFile);
}

StmctlRun CStmctlProcess::Wait(DWORD limitMs) {
  StmctlRun run;
  if (m_process == nullptr) return run;
  run.processId = m_pid;
  // Reads while the program runs, then what is left: a program it starts
  // (the tray agent) may hold the pipe open long after it ended.
  char buffer[4096];
  const DWORD start = GetTickCount();
  bool ended = false;
  for (;;) {
    DWORD available = 0, read = 0;
    // A broken pipe makes the peek fail, which ends the reading.
    if (!PeekNamedPipe(m_readEnd, nullptr, 0, nullptr, &available, nullptr)) break;
    if (available > 0) {
      // Reading no more than is available keeps ReadFile from blocking.
      if (!ReadFile(m_readEnd, buffer, std::min<DWORD>(available, sizeof(buffer)), &read, nullptr)) break;
      run.out.append(buffer, read);
      continue;
    }
    // After the process is seen to end, the loop peeks again and reads the rest, stopping only
    // once nothing is left.
    if (ended || GetTickCount() - start >= limitMs) break;
    // The 10 ms wait paces the polling while no output is pending.
    ended = WaitForSingleObject(m_process, 10) == WAIT_OBJECT_0;
  }
  // A pipe that broke (the program ended and nobody else holds it) ends the
  // reading before the process is seen to end.
  const DWORD spent = GetTickCount() - start;
  // Spends only what remains of the limit: with 30000 and 1200 already spent, it waits up to 28800
  // ms more.
  if (!ended) ended = WaitForSingleObject(m_process, spent < limitMs ? limitMs - spent : 0) == WAIT_OBJECT_0;
  if (!ended || !GetExitCodeProcess(m_process, &run.exitCode)) run.exitCode = 0xFFFFFFFF;
  if (m_errFile != INVALID_HANDLE_VALUE) {
    // The child wrote through a handle sharing this file position, so the position sits at the end
    // and must be rewound.
    SetFilePointer(m_errFile, 0, nullptr, FILE_BEGIN);
    DWORD read = 0;
    while (ReadFile(m_errFile, buffer, sizeof(buffer), &read, nullptr) && read > 0) run.err.append(buffer, read);
  }
  return run;
}

StmctlRun RunStmctlWithExitCode(const std::wstring& arguments, const std::wstring& desktop) {
  // The temporary's destructor runs right after Wait and terminates a program that did not end
  // within 30 s.
  return CStmctlProcess(arguments, desktop).Wait(30000);
}

std::string RunStmctl(const std::wstring& arguments) { return RunStmctlWithExitCode(arguments).out; }

}  // namespace stmtest
