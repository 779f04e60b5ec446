#include "stmctl_runner.h"

#include "test_paths.h"

namespace stmtest {

StmctlRun RunStmctlWithExitCode(const std::wstring& arguments) {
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
