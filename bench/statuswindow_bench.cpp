// The status window at work, measured on a real window (run it on a
// display or Xvfb, under Wine or Windows):
//   1. Latency from a change of the virtual printer's reply to the window
//      showing it, split into the wait for the next poll (reply changed ->
//      the status thread's result arrives at the window) and the window's
//      own work (result arrives -> the new status title is painted); the
//      median of 50 changes, on a printer polled every second.
//   2. CPU time of the process over 60 s with an idle window open on the
//      sample printer (its driver's own polling period), as a share of one
//      core.
//   3. GDI objects of the process before and after 500 status changes.
//      USER objects as the system counts them (Wine answers 0).
//
//   statuswindow_bench [CHANGES] [IDLE_SECONDS] [STATUS_CHANGES]
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "benchclock.h"
#include "core/include/monicore.h"
#include "core/statuswindow/statusres.h"
#include "foundation/datreader.h"
#include "foundation/modelfiles.h"
#include "foundation/monitorkey.h"
#include "tests/support/gui_harness.h"
#include "tests/support/tray_driver.h"
#include "tests/support/vprinter_fixture.h"

namespace {

LARGE_INTEGER Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

// Hex text of a two-cartridge reply with a status code (04 ready) and
// black ink at `black` per cent.
std::string Reply(int black, bool inkLow) {
  char text[128];
  if (inkLow) {
    snprintf(text, sizeof text, "\"@BDC ST2\" 0D 0A 0F 00 01 01 04 04 01 10 0F 07 03 01 01 %02X 03 02 2D", black);
  } else {
    snprintf(text, sizeof text, "\"@BDC ST2\" 0D 0A 0C 00 01 01 04 0F 07 03 01 01 %02X 03 02 2D", black);
  }
  return text;
}

std::string Section(const std::wstring& printer, const std::string& status) {
  return "[" + stmtest::ToAnsi(printer) +
         "]\nDeviceID = MFG:SAMPLE;CMD:ESCPL2,BDC;MDL:SX-100;CLS:PRINTER;DES:SAMPLE SX-100;\n"
         "Channels = 0x10000005:0x0007\nStatus = " + status + "\n";
}

// The status window of a printer on a thread of its own.
class CWindowThread {
 public:
  CWindowThread(const std::wstring& printer, const std::wstring& driver, const std::wstring& port,
                const std::wstring& model)
      : m_thread([=, this] {
          stmtest::gui::EnterTestDesktop();
          m_threadId = GetCurrentThreadId();
          const std::wstring dataFile = GetModelDataFile(driver, model, printer);
          const std::wstring resources = GetResourceLibraryPath(driver, model, printer);
          PrStartView(2, printer.c_str(), driver.c_str(), port.c_str(), model.c_str(), dataFile.c_str(),
                      resources.c_str(), nullptr, 0);
          m_done = true;
        }) {}
  ~CWindowThread() {
    if (HWND window = Window(0)) PostMessageW(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    m_thread.join();
  }
  HWND Window(DWORD limitMs) const {
    const DWORD start = GetTickCount();
    for (;;) {
      struct Find {
        HWND found = nullptr;
      } find;
      if (m_threadId != 0) {
        EnumThreadWindows(
            m_threadId,
            [](HWND window, LPARAM param) -> BOOL {
              if (GetDlgItem(window, IDC_BAND_MARKER_FIRST) == nullptr || !IsWindowVisible(window)) return TRUE;
              reinterpret_cast<Find*>(param)->found = window;
              return FALSE;
            },
            reinterpret_cast<LPARAM>(&find));
      }
      if (find.found != nullptr || m_done || GetTickCount() - start >= limitMs) return find.found;
      Sleep(10);
    }
  }

 private:
  std::atomic<DWORD> m_threadId{0};
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

// Times the window's own work, seen from inside its window procedure (the
// window thread runs it): the arrival of the status thread's result that
// changed the status title, and the end of every repaint it caused (the
// pending paints are done at once instead of when the queue is next empty).
std::atomic<int64_t> g_arrived{0};
std::atomic<int64_t> g_painted{0};
std::atomic<int> g_results{0};
WNDPROC g_dialogProc = nullptr;

std::wstring Title(HWND window) {
  wchar_t text[128] = {};
  GetDlgItemTextW(window, IDC_STATUS_TITLE, text, 128);
  return text;
}

LRESULT CALLBACK DialogSpy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_USER + 42) return CallWindowProcW(g_dialogProc, hwnd, message, wParam, lParam);  // WM_RESULT_QVSTATUS
  const int64_t arrived = Now().QuadPart;
  const std::wstring before = Title(hwnd);
  const LRESULT result = CallWindowProcW(g_dialogProc, hwnd, message, wParam, lParam);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  const int64_t painted = Now().QuadPart;
  ++g_results;
  if (Title(hwnd) != before && g_painted.load() == 0) {
    g_arrived = arrived;
    g_painted = painted;
  }
  return result;
}

double Ms(int64_t from, int64_t to) {
  LARGE_INTEGER a{}, b{};
  a.QuadPart = from;
  b.QuadPart = to;
  return 1000.0 * Seconds(a, b);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void MeasureLatency(int changes) {
  stmtest::TrayDriverSetup setup;
  setup.installLines = "REGENTER=DRV,LocalMonitoringTimer,\"1,1\"\r\nREGENTER=DRV,QVAPI32,\"QVAPI.DLL\"\r\n";
  setup.modelLines = "TrayIconEnable=0\r\nITEMNUM=0\r\n";
  stmtest::CTrayDriver driver("Status Window Bench", setup);
  if (!driver.Ok()) {
    std::printf("latency: no test printer\n");
    return;
  }
  stmtest::ScopedScenario scenario(Section(driver.Printer(), Reply(70, false)));
  CWindowThread thread(driver.Printer(), driver.Driver(), driver.Port(), driver.Model());
  HWND window = thread.Window(20000);
  if (window == nullptr) {
    std::printf("latency: the window did not open\n");
    return;
  }
  g_dialogProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DialogSpy)));

  // The window shows the printer's first status before the changes start.
  const DWORD settle = GetTickCount();
  while (g_results.load() < 2 && GetTickCount() - settle < 10000) Sleep(10);

  std::vector<double> pollWait, windowWork, total;
  bool inkLow = false;
  for (int i = 0; i < changes; ++i) {
    // Let the window settle on the current text first.
    Sleep(300);
    inkLow = !inkLow;
    g_arrived = 0;
    g_painted = 0;
    const int64_t changed = Now().QuadPart;
    scenario.Update(Section(driver.Printer(), Reply(70, inkLow)));
    const DWORD start = GetTickCount();
    while (g_painted.load() == 0 && GetTickCount() - start < 10000) Sleep(1);
    if (g_painted.load() == 0) continue;
    pollWait.push_back(Ms(changed, g_arrived));
    windowWork.push_back(Ms(g_arrived, g_painted));
    total.push_back(Ms(changed, g_painted));
  }
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_dialogProc));
  std::printf("reply change to window showing it (%zu of %d changes, polled every 1 s):\n", total.size(), changes);
  std::printf("  median total             %8.1f ms\n", Median(total));
  std::printf("  median poll wait         %8.1f ms  (reply changed -> result arrives at the window)\n",
              Median(pollWait));
  std::printf("  median window's own work %8.2f ms  (result arrives -> new title painted)\n", Median(windowWork));
}

double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](FILETIME t) {
    return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

void MeasureIdle(int seconds) {
  const std::wstring printer = L"Sample Inkjet Local";
  CDriverArguments names;
  if (!GetDriverArguments(printer, names)) {
    std::printf("idle: %ls is not installed\n", printer.c_str());
    return;
  }
  CWindowThread thread(printer, names.driver, names.port, names.modelId);
  if (thread.Window(20000) == nullptr) {
    std::printf("idle: the window did not open\n");
    return;
  }
  Sleep(2000);  // past the start-up
  const double cpuBefore = ProcessCpuSeconds();
  const LARGE_INTEGER wallBefore = Now();
  Sleep(static_cast<DWORD>(seconds) * 1000);
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  const double wall = Seconds(wallBefore, Now());
  std::printf("idle window on %ls for %.0f s: %.3f s of CPU = %.3f%% of one core\n", printer.c_str(), wall, cpu,
              100.0 * cpu / wall);
}

void MeasureObjects(int statusChanges) {
  stmtest::TrayDriverSetup setup;
  setup.installLines = "REGENTER=DRV,QVAPI32,\"QVAPI.DLL\"\r\n";
  setup.modelLines = "TrayIconEnable=0\r\nITEMNUM=1\r\nITEM009=1\r\n";
  stmtest::CTrayDriver driver("Status Window Objects Bench", setup);
  if (!driver.Ok()) return;
  stmtest::ScopedScenario scenario(Section(driver.Printer(), Reply(70, false)));
  CWindowThread thread(driver.Printer(), driver.Driver(), driver.Port(), driver.Model());
  HWND window = thread.Window(20000);
  if (window == nullptr) {
    std::printf("objects: the window did not open\n");
    return;
  }
  const std::wstring key = driver.MonitoringKey();
  auto store = [&](int i) {
    // A reply as the status thread stores it, then its result to the window:
    // ready and ink low by turns (the pop-up and the detail), levels moving.
    const bool low = (i % 2) != 0;
    std::vector<BYTE> reply = {'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n', 0, 0, 1, 1, 4};
    if (low) reply.insert(reply.end(), {4, 1, 0x10});
    reply.insert(reply.end(), {0x0F, 7, 3, 1, 1, static_cast<BYTE>(i % 100), 3, 2, 45});
    reply[10] = static_cast<BYTE>(reply.size() - 12);
    StoreStatusReply(key.c_str(), reply.data(), static_cast<DWORD>(reply.size()), 0x10000005);
    SendMessageW(window, WM_USER + 42, 1, 0);
  };
  for (int i = 0; i < 20; ++i) store(i);  // everything a change makes exists once
  if (!stmtest::gui::WaitPainted(window)) std::printf("(the window was still painting)\n");
  const int gdiBefore = stmtest::gui::GdiObjectCount();
  const DWORD userBefore = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  for (int i = 0; i < statusChanges; ++i) store(i);
  if (!stmtest::gui::WaitPainted(window)) std::printf("(the window was still painting)\n");
  const int gdiAfter = stmtest::gui::GdiObjectCount();
  const DWORD userAfter = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  std::printf("%d status changes: GDI objects %d -> %d, USER objects %lu -> %lu%s\n", statusChanges, gdiBefore,
              gdiAfter, userBefore, userAfter, userBefore == 0 ? " (not counted by this system)" : "");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int changes = argc > 1 ? _wtoi(argv[1]) : 50;
  const int idleSeconds = argc > 2 ? _wtoi(argv[2]) : 60;
  const int statusChanges = argc > 3 ? _wtoi(argv[3]) : 500;
  stmtest::gui::EnterTestDesktop();
  if (changes > 0) MeasureLatency(changes);
  if (statusChanges > 0) MeasureObjects(statusChanges);
  if (idleSeconds > 0) MeasureIdle(idleSeconds);
  return 0;
}
