// Runs stmctl.exe from the test program's own folder and returns what it
// printed on standard output (empty when it could not start).
#pragma once
#include <windows.h>

#include <string>

namespace stmtest {

struct StmctlRun {
  DWORD exitCode = 0xFFFFFFFF;  // also when it could not start or did not end in 30 s
  std::string out;
  std::string err;  // what it wrote on standard error
  DWORD processId = 0;  // the run's process number (0 when it could not start)
};

// `desktop`: the desktop stmctl runs on (a window it opens shows there);
// empty for the caller's.
StmctlRun RunStmctlWithExitCode(const std::wstring& arguments, const std::wstring& desktop = std::wstring());
std::string RunStmctl(const std::wstring& arguments);

}  // namespace stmtest
