#include "stmctl_runner.h"

#include "test_paths.h"

namespace stmtest {

StmctlRun RunStmctlWithExitCode(const std::wstring& arguments) {
  StmctlRun run;
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  const std::wstring program = ProgramFolder() + L"stmctl.exe";
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  PROCESS_INFORMATION info = {};
  BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &startup, &info);
  CloseHandle(writeEnd);
  if (started) {
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read > 0) run.out.append(buffer, read);
    if (WaitForSingleObject(info.hProcess, 30000) != WAIT_OBJECT_0 || !GetExitCodeProcess(info.hProcess, &run.exitCode))
      run.exitCode = 0xFFFFFFFF;
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
  CloseHandle(readEnd);
  return run;
}

std::string RunStmctl(const std::wstring& arguments) { return RunStmctlWithExitCode(arguments).out; }

}  // namespace stmtest
