// Runs stmctl.exe from the test program's own folder and returns what it
// printed on standard output (empty when it could not start).
//
//   std::string json = stmtest::RunStmctl(L"query \"Sample Inkjet Local\"");
//
// A subcommand that opens a window runs while the test drives it:
//
//   stmtest::CStmctlProcess prefs(L"prefs \"Sample Inkjet Local\"", gui::TestDesktopName());
//   ... find its window (prefs.Pid()), click ...
//   stmtest::StmctlRun run = prefs.Wait();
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

class CStmctlProcess {
 public:
  // Starts the program (stmctl.exe, or another of the test's folder) with
  // the arguments, on the desktop named (empty: the caller's).
  explicit CStmctlProcess(const std::wstring& arguments, const std::wstring& desktop = std::wstring(),
                          const std::wstring& program = L"stmctl.exe");
  // Ends the program when it still runs.
  ~CStmctlProcess();
  CStmctlProcess(const CStmctlProcess&) = delete;
  CStmctlProcess& operator=(const CStmctlProcess&) = delete;

  bool Started() const { return m_process != nullptr; }
  DWORD Pid() const { return m_pid; }
  // Reads its output until it ends (at most limitMs), then what is left.
  StmctlRun Wait(DWORD limitMs = 30000);

 private:
  HANDLE m_process = nullptr;
  HANDLE m_readEnd = nullptr;
  HANDLE m_errFile = INVALID_HANDLE_VALUE;
  DWORD m_pid = 0;
};

}  // namespace stmtest
