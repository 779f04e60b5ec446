// Program starts with command lines and command files (cmdstart.h).
#include "cmdstart.h"

#include <vector>

#include "cmdcatalogue.h"
#include "cmdfile.h"
#include "diaglog.h"
#include "scopedwin.h"

bool StartCmdProgram(const std::wstring& program, const std::wstring& commandLine, HANDLE* process) {
  CTraceScope trace(L"StartCmdProgram");
  // The output handle is cleared first, so the caller finds null after every failure, including
  // the early return for an empty program path.
  if (process != nullptr) *process = nullptr;
  if (program.empty()) return false;
  trace.Write(L"Execute - %s\n", commandLine.c_str());
  // CreateProcess may write into the command line buffer.
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  // The character copy carries no terminator, so the NUL is appended before the buffer is handed
  // over as a C string.
  buffer.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info)) {
    trace.Write(L"CreateProcess error : %lu\n", GetLastError());
    return false;
  }
  // Both handles are wrapped so they close on return; Detach takes the process handle out of its
  // wrapper when the caller asked for it.
  CScopedHandle thread(info.hThread);
  CScopedHandle started(info.hProcess);
  if (process != nullptr) *process = started.Detach();
  return true;
}

int StartWithCmdFile(const std::wstring& program, const std::wstring& text, std::wstring* filePath,
                     HANDLE* process) {
  CTraceScope trace(L"StartWithCmdFile");
  if (process != nullptr) *process = nullptr;
  if (program.empty()) return 0;
  CCmdFile file;
  // The size is in bytes: 10 wchar_t characters (2 bytes each on Windows) write 20 bytes.
  if (!file.Write(text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)))) return 0;
  if (!StartCmdProgram(program, CmdLineWithFile(program, file.FileName()), process)) {
    file.Remove();
    return 0;
  }
  if (filePath != nullptr) *filePath = file.FileName();
  // Release comes only after a successful start, since the started program owns the file from then
  // on.
  file.Release();
  return 1;
}

std::wstring OwnProgramPath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::wstring();
    // A count equal to the buffer size means the path was cut; only a smaller count proves the
    // whole path fit.
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    // The doubling is bounded: 260, 520, … 16640, 33280, and a path still cut at 33280 characters
    // answers empty.
    if (buffer.size() >= 32768) return std::wstring();
    buffer.resize(buffer.size() * 2);
  }
}
