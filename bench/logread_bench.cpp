// Reading a 10 MB trace log with stmctl log: wall time and the peak working
// set of the stmctl process, for the summary and for the full event output.
//   logread_bench [MEGABYTES]
#include <windows.h>
#include <psapi.h>

#include "benchclock.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Gives the running program's folder with its trailing backslash, where stmctl.exe is looked for;
// with no backslash in the path, npos plus one gives an empty folder.
std::wstring BinFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

void Append(std::wstring& log, unsigned ms, unsigned depth, const std::wstring& message) {
  wchar_t prefix[64];
  // Minutes are padded to five places, then seconds and milliseconds: 61005 ms prints as "
  // 1:01.005".
  _snwprintf(prefix, 64, L"0A1C;0B20;%5u:%02u.%03u; ", ms / 60000, ms / 1000 % 60, ms % 1000);
  log += prefix;
  // Each depth level indents the message by two spaces.
  log.append(depth * 2, L' ');
  log += message;
  log += L'\n';
}

// Opens a traced scope with three lines at one time and depth: an empty line, "---", then the
// name.
void Scope(std::wstring& log, unsigned ms, unsigned depth, const std::wstring& name) {
  Append(log, ms, depth, L"");
  Append(log, ms, depth, L"---");
  Append(log, ms, depth, name);
}

// One polled reply as monicore traces it; the printer's state changes now and then.
std::wstring Block(unsigned i) {
  static const wchar_t* const kReplies[] = {
      L"40 42 44 43 20 53 54 32 0D 0A 12 00 01 01 04 0F 0D 03 01 01 46 03 02 32 03 03 50 03 04 1E",
      L"40 42 44 43 20 53 54 32 0D 0A 15 00 01 01 04 04 01 10 0F 0D 03 01 01 0A 03 02 3C 03 03 2D 03 04 37",
      L"40 42 44 43 20 53 54 32 0D 0A 0C 00 01 01 00 02 01 04 0F 04 03 01 00 50",
  };
  // Each block is stamped one second after the one before, so block 3 is at 3000 ms.
  const unsigned ms = 1000 * i;
  std::wstring log;
  Scope(log, ms, 0, L"PrGetStatus()");
  Scope(log, ms, 1, L"CQvApiBase::QvGetStatus");
  Append(log, ms, 2, L"QvGetStatus(1st) : -4");
  Scope(log, ms, 1, L"CQvApiBase::QvGetStatus");
  // Blocks 0, 97, 194 and every 97th after them trace the second read failing.
  Append(log, ms, 2, i % 97 == 0 ? L"QvGetStatus(2nd) : -17" : L"QvGetStatus(2nd) : 30");
  // The reply changes every 200 blocks and cycles through the three: blocks 0 to 199 use the
  // first, 600 onward the first again.
  Append(log, ms, 1, std::wstring(L"Binary_Data:") + kReplies[(i / 200) % 3]);
  Scope(log, ms, 1, L"CStatusInfo::CreateStatusObject");
  Append(log, ms, 2, L"Channel 0x10000005 length 30 status 0 flags 0x7 network 0");
  Append(log, ms, 2, L"Status 1 row 15 main 1600 sub 0 trouble 0");
  Append(log, ms, 1, L"Status 1, class 1 : popup 0 sound 0 printing 0");
  return log;
}

struct ChildFigures {
  double seconds = 0;
  SIZE_T peakWorkingSet = 0;
  // Set to 0xFFFFFFFF when the process could not be started.
  DWORD exitCode = 0;
};

// Runs stmctl with its output into a scratch file (Wine's NUL device costs
// milliseconds per write, which would swamp the figure).
ChildFigures Run(const std::wstring& arguments, const std::wstring& outputPath) {
  ChildFigures figures;
  // The handle is inheritable, and CreateProcessW passes inheritance on, so the child can write
  // its standard output to it.
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  // CREATE_ALWAYS empties the file on each run, and delete-on-close removes it once the last
  // handle closes, so every run can reuse the same path.
  HANDLE nul = CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = nul;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  const std::wstring program = BinFolder() + L"stmctl.exe";
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  PROCESS_INFORMATION info = {};
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    CloseHandle(nul);
    figures.exitCode = 0xFFFFFFFF;
    return figures;
  }
  // The counters are read while it runs: not every system keeps them after the end.
  PROCESS_MEMORY_COUNTERS counters = {};
  // Polls every 5 ms while the child runs and keeps the largest peak seen.
  while (WaitForSingleObject(info.hProcess, 5) == WAIT_TIMEOUT) {
    if (GetProcessMemoryInfo(info.hProcess, &counters, sizeof(counters)) && counters.PeakWorkingSetSize > figures.peakWorkingSet)
      figures.peakWorkingSet = counters.PeakWorkingSetSize;
  }
  QueryPerformanceCounter(&end);
  // One more reading after the end, kept only where the system still answers.
  if (GetProcessMemoryInfo(info.hProcess, &counters, sizeof(counters)) && counters.PeakWorkingSetSize > figures.peakWorkingSet)
    figures.peakWorkingSet = counters.PeakWorkingSetSize;
  figures.seconds = Seconds(start, end);
  GetExitCodeProcess(info.hProcess, &figures.exitCode);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  CloseHandle(nul);
  return figures;
}

}  // namespace

// A trace log of about `bytes` bytes, `blocks` polled replies.
bool WriteLog(const std::wstring& path, unsigned long long bytes, unsigned long long& size, unsigned& blocks) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A UTF-16 little-endian byte order mark, counted as the first two bytes of the size.
  WriteFile(file, "\xFF\xFE", 2, &written, nullptr);
  size = 2;
  blocks = 0;
  // The loop writes at least one block, so a target of 1 byte gives a log of one reply, and the
  // size can overshoot the target by up to one block.
  do {
    const std::wstring block = Block(blocks++);
    WriteFile(file, block.data(), static_cast<DWORD>(block.size() * sizeof(wchar_t)), &written, nullptr);
    size += written;
  } while (size < bytes);
  CloseHandle(file);
  return true;
}

int wmain(int argc, wchar_t** argv) {
  const unsigned megabytes = argc > 1 && _wtoi(argv[1]) > 0 ? static_cast<unsigned>(_wtoi(argv[1])) : 10;
  wchar_t dir[MAX_PATH + 1], path[MAX_PATH + 1], tiny[MAX_PATH + 1];
  // GetTempFileNameW with a zero number creates each file empty, and WriteLog then overwrites it.
  if (GetTempPathW(MAX_PATH + 1, dir) == 0 || GetTempFileNameW(dir, L"lgb", 0, path) == 0 ||
      GetTempFileNameW(dir, L"lgb", 0, tiny) == 0)
    return 1;
  const std::wstring output = std::wstring(dir) + L"logread_bench.json";
  unsigned long long size = 0, tinySize = 0;
  unsigned blocks = 0, tinyBlocks = 0;
  // The second log, asked for 1 byte, holds a single reply and gives stmctl's own cost.
  if (!WriteLog(path, megabytes * 1024ull * 1024ull, size, blocks) || !WriteLog(tiny, 1, tinySize, tinyBlocks)) return 1;

  const std::wstring quoted = L" \"" + std::wstring(path) + L"\"";
  const ChildFigures baseline = Run(L"log --summary \"" + std::wstring(tiny) + L"\"", output);
  // A printer name that matches nothing makes stmctl read the whole log while keeping nothing.
  const ChildFigures idle = Run(L"log --summary --printer \"No Such Printer\"" + quoted, output);
  const ChildFigures summary = Run(L"log --summary" + quoted, output);
  const ChildFigures events = Run(L"log" + quoted, output);
  DeleteFileW(path);
  DeleteFileW(tiny);

  std::printf("log: %.1f MB UTF-16, %u replies\n", size / 1048576.0, blocks);
  std::printf("%-22s %6.2f s  peak working set %6.1f MB  (stmctl itself, a log of one reply)\n", "baseline:",
              baseline.seconds, baseline.peakWorkingSet / 1048576.0);
  const struct {
    const char* name;
    const ChildFigures& f;
  } rows[] = {{"read, nothing kept:", idle}, {"--summary:", summary}, {"every event as JSON:", events}};
  // Throughput is the log size over each run's time: 10 MB read in 2 s prints 5.0 MB/s.
  for (const auto& row : rows)
    std::printf("%-22s %6.2f s  %6.1f MB/s  peak working set %6.1f MB  (exit %lu)\n", row.name, row.f.seconds,
                size / 1048576.0 / row.f.seconds, row.f.peakWorkingSet / 1048576.0, row.f.exitCode);
  return 0;
}
