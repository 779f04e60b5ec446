#include "stmctl_runner.h"

#include <algorithm>

#include "test_paths.h"

namespace stmtest {

StmctlRun RunStmctlWithExitCode(const std::wstring& arguments, const std::wstring& desktop) {
  StmctlRun run;
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  // Standard error goes to a temporary file, read once the program has ended.
  wchar_t tempDir[MAX_PATH + 1], errPath[MAX_PATH + 1];
  HANDLE errFile = INVALID_HANDLE_VALUE;
  if (GetTempPathW(MAX_PATH + 1, tempDir) != 0 && GetTempFileNameW(tempDir, L"sce", 0, errPath) != 0)
    errFile = CreateFileW(errPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = errFile != INVALID_HANDLE_VALUE ? errFile : GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring desktopName = desktop;
  if (!desktopName.empty()) startup.lpDesktop = desktopName.data();
  const std::wstring program = ProgramFolder() + L"stmctl.exe";
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  PROCESS_INFORMATION info = {};
  BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &startup, &info);
  CloseHandle(writeEnd);
  if (started) {
    run.processId = info.dwProcessId;
    // Reads while stmctl runs, then what is left: a program stmctl starts
    // (the tray agent) may hold the pipe open long after stmctl ended.
    char buffer[4096];
    const DWORD start = GetTickCount();
    bool ended = false;
    for (;;) {
      DWORD available = 0, read = 0;
      if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) break;
      if (available > 0) {
        if (!ReadFile(readEnd, buffer, std::min<DWORD>(available, sizeof(buffer)), &read, nullptr)) break;
        run.out.append(buffer, read);
        continue;
      }
      if (ended || GetTickCount() - start >= 30000) break;
      ended = WaitForSingleObject(info.hProcess, 10) == WAIT_OBJECT_0;
    }
    // A pipe that broke (stmctl ended and nobody else holds it) ends the
    // reading before the process is seen to end.
    const DWORD spent = GetTickCount() - start;
    if (!ended) ended = WaitForSingleObject(info.hProcess, spent < 30000 ? 30000 - spent : 0) == WAIT_OBJECT_0;
    if (!ended || !GetExitCodeProcess(info.hProcess, &run.exitCode)) run.exitCode = 0xFFFFFFFF;
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
  CloseHandle(readEnd);
  if (errFile != INVALID_HANDLE_VALUE) {
    SetFilePointer(errFile, 0, nullptr, FILE_BEGIN);
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(errFile, buffer, sizeof(buffer), &read, nullptr) && read > 0) run.err.append(buffer, read);
    CloseHandle(errFile);
  }
  return run;
}

std::string RunStmctl(const std::wstring& arguments) { return RunStmctlWithExitCode(arguments).out; }

}  // namespace stmtest
