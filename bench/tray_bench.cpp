// The tray agent at rest beside the smallest window program under the same
// runtime: private bytes, working set and CPU time over an idle period, and
// their ratios.
//   tray_bench [PRINTER] [SECONDS]
// Wine does not report another process's CPU time (GetProcessTimes answers
// fixed figures) nor its private bytes, so under Wine the figures come from
// the Linux process of each program (/proc, through drive Z:), found by a
// marker in its command line.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "benchclock.h"
#include "foundation/cmdfile.h"
#include "foundation/cmdline.h"

namespace {

std::wstring Folder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

bool OnWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// A whole small file (the /proc files report no size).
std::string ReadSmallFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  CloseHandle(file);
  return text;
}

// The Linux process whose command line holds the marker; empty when none.
std::wstring LinuxProcess(const std::string& marker) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(L"Z:\\proc\\*", &found);
  if (find == INVALID_HANDLE_VALUE) return std::wstring();
  std::wstring result;
  do {
    if (found.cFileName[0] < L'0' || found.cFileName[0] > L'9') continue;
    const std::wstring dir = std::wstring(L"Z:\\proc\\") + found.cFileName;
    if (ReadSmallFile(dir + L"\\cmdline").find(marker) != std::string::npos) result = dir;
  } while (result.empty() && FindNextFileW(find, &found));
  FindClose(find);
  return result;
}

struct Program {
  PROCESS_INFORMATION info = {};
  std::wstring linux;  // its /proc folder under Wine

  bool Start(const std::wstring& path, const std::wstring& arguments, const std::string& marker) {
    std::wstring line = L"\"" + path + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
      return false;
    for (int i = 0; OnWine() && linux.empty() && i < 500; ++i) {
      linux = LinuxProcess(marker);
      if (linux.empty()) Sleep(10);
    }
    return !OnWine() || !linux.empty();
  }
  HWND Window() const {
    struct Find {
      DWORD pid;
      HWND found;
    } find = {info.dwProcessId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
          auto* f = reinterpret_cast<Find*>(param);
          DWORD pid = 0;
          GetWindowThreadProcessId(window, &pid);
          if (pid != f->pid) return TRUE;
          f->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.found;
  }
  // User and kernel time.
  double CpuSeconds() const {
    if (OnWine()) {
      // Fields 14 and 15 of stat, in clock ticks of 1/100 s, after the
      // command name in parentheses.
      const std::string stat = ReadSmallFile(linux + L"\\stat");
      size_t at = stat.rfind(')');
      if (at == std::string::npos) return 0;
      unsigned long long utime = 0, stime = 0;
      std::sscanf(stat.c_str() + at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime);
      return static_cast<double>(utime + stime) / 100.0;
    }
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(info.hProcess, &created, &exited, &kernel, &user)) return 0;
    auto value = [](FILETIME t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return static_cast<double>(value(kernel) + value(user)) / 1e7;
  }
  // Private bytes and working set, in KiB.
  void Memory(double& privateKiB, double& workingKiB) const {
    if (OnWine()) {
      const std::string status = ReadSmallFile(linux + L"\\status");
      auto field = [&](const char* name) {
        const size_t at = status.find(name);
        return at == std::string::npos ? 0.0 : std::atof(status.c_str() + at + std::string(name).size());
      };
      privateKiB = field("RssAnon:") + field("VmSwap:");
      workingKiB = field("VmRSS:");
      return;
    }
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(info.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    privateKiB = counters.PrivateUsage / 1024.0;
    workingKiB = counters.WorkingSetSize / 1024.0;
  }
  void Stop() {
    if (info.hProcess == nullptr) return;
    if (HWND window = Window()) PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(info.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
};

bool WaitForWindow(const Program& program) {
  for (int i = 0; i < 2000 && program.Window() == nullptr; ++i) Sleep(10);
  return program.Window() != nullptr;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring printer = argc > 1 ? argv[1] : L"Sample Inkjet Local";
  const int seconds = argc > 2 && _wtoi(argv[2]) > 0 ? _wtoi(argv[2]) : 20;

  CCmdLineInfo options;
  if (!options.WriteCmdFile(printer.c_str(), L"", L"")) {
    std::fprintf(stderr, "cannot write a command file\n");
    return 1;
  }
  const std::wstring marker = L"idle-" + std::to_wstring(GetCurrentProcessId());
  Program agent, baseline;
  if (!agent.Start(Folder() + L"traylet.exe", L"/FU \"" + CmdJoinPath(options.m_szTempDir, options.m_szOutFile) + L"\"",
                   Narrow(options.m_szOutFile)) ||
      !baseline.Start(Folder() + L"idleloop.exe", marker, Narrow(marker)) || !WaitForWindow(agent) ||
      !WaitForWindow(baseline)) {
    std::fprintf(stderr, "the agent or the baseline did not start\n");
    agent.Stop();
    baseline.Stop();
    return 1;
  }
  // Past the start-up work, then an idle period with the agent's timers
  // (mask check every 3 s, printer check every TrayIconEndTime) running.
  Sleep(3000);
  const double agentCpu0 = agent.CpuSeconds(), baseCpu0 = baseline.CpuSeconds();
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  Sleep(static_cast<DWORD>(seconds) * 1000);
  QueryPerformanceCounter(&end);
  const double wall = Seconds(start, end);
  const double agentCpu = agent.CpuSeconds() - agentCpu0, baseCpu = baseline.CpuSeconds() - baseCpu0;
  double agentPrivate = 0, agentWorking = 0, basePrivate = 0, baseWorking = 0;
  agent.Memory(agentPrivate, agentWorking);
  baseline.Memory(basePrivate, baseWorking);

  // A ratio over a baseline below the clock's resolution means nothing.
  auto ratio = [](double x, double y) {
    char text[32];
    if (y > 0) std::snprintf(text, sizeof text, "%8.2f", x / y);
    else std::snprintf(text, sizeof text, "%8s", "n/a");
    return std::string(text);
  };
  std::printf("idle period          %8.1f s%s\n", wall, OnWine() ? " (figures of the Linux processes)" : "");
  std::printf("                     %12s %12s %8s\n", "traylet", "empty loop", "ratio");
  std::printf("private bytes (KiB)  %12.0f %12.0f %s\n", agentPrivate, basePrivate,
              ratio(agentPrivate, basePrivate).c_str());
  std::printf("working set (KiB)    %12.0f %12.0f %s\n", agentWorking, baseWorking,
              ratio(agentWorking, baseWorking).c_str());
  std::printf("CPU while idle (ms)  %12.0f %12.0f %s\n", agentCpu * 1000, baseCpu * 1000,
              ratio(agentCpu, baseCpu).c_str());
  std::printf("CPU share (%%)        %12.3f %12.3f\n", 100 * agentCpu / wall, 100 * baseCpu / wall);
  agent.Stop();
  baseline.Stop();
  return 0;
}
