// The monitoring preferences, measured on real windows (run it on a display
// or Xvfb, under Wine or Windows), for a throw-away printer of the sample's
// resource and bitmap libraries with four notifications and the tray icon
// on:
//   1. PrStartPreference to the dialog's first paint done: from the call to
//      the moment nothing of the dialog is left to paint after its first
//      paint message.
//   2. OK to return: from the OK button's click reaching the dialog's queue
//      to PrStartPreference returning (the settings written, the logon entry
//      and the tray agent's start done; the agent is the kit's recording
//      stand-in, which exits at once).
// The median and the spread of ROUNDS openings each.
//
//   prefs_bench [ROUNDS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "benchclock.h"
#include "core/include/monicore.h"
#include "core/preferences/prefsres.h"
#include "tests/support/gui_harness.h"
#include "tests/support/tray_driver.h"

namespace {

LARGE_INTEGER Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

// One opening, watched from the dialog's own message loop.
struct COpening {
  LARGE_INTEGER start{}, painted{}, okClicked{};
  HWND dialog = nullptr;
  bool paintSeen = false;
  bool done = false;
};
COpening* g_opening = nullptr;
HHOOK g_hook = nullptr;

bool IsOfDialog(HWND window, HWND dialog) { return window == dialog || (window != nullptr && IsChild(dialog, window)); }

// Every message the dialog's loop takes passes here first.
LRESULT CALLBACK OnGetMessage(int code, WPARAM removal, LPARAM param) {
  COpening* o = g_opening;
  if (code == HC_ACTION && removal == PM_REMOVE && o != nullptr && !o->done) {
    const MSG* msg = reinterpret_cast<const MSG*>(param);
    if (o->dialog == nullptr && msg->hwnd != nullptr) {
      HWND top = GetAncestor(msg->hwnd, GA_ROOT);
      if (top != nullptr && GetDlgItem(top, IDC_NTFY_LIST) != nullptr) o->dialog = top;
    }
    if (o->dialog != nullptr) {
      if (msg->message == WM_PAINT && IsOfDialog(msg->hwnd, o->dialog)) {
        o->paintSeen = true;
      } else if (o->paintSeen && (GetQueueStatus(QS_PAINT) & QS_PAINT) == 0) {
        // The first paint is done: press OK.
        o->painted = Now();
        o->done = true;
        o->okClicked = Now();
        PostMessageW(o->dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(o->dialog, IDOK)));
      }
    }
  }
  return CallNextHookEx(g_hook, code, removal, param);
}

struct Figures {
  double open = 0;
  double ok = 0;
};

bool OneOpening(const stmtest::CTrayDriver& printer, Figures* figures) {
  COpening opening;
  g_opening = &opening;
  // A timer keeps the loop turning after the paint, so the hook sees it done.
  const UINT_PTR timer = SetTimer(nullptr, 0, 5, nullptr);
  opening.start = Now();
  const int result = PrStartPreference(printer.Printer().c_str(), printer.Driver().c_str(), printer.Port().c_str(),
                                       printer.Model().c_str(), printer.DataFile().c_str(),
                                       printer.ResourceLibrary().c_str());
  const LARGE_INTEGER returned = Now();
  KillTimer(nullptr, timer);
  g_opening = nullptr;
  if (!opening.done || result != 0) {
    std::printf("preferences: the dialog did not open and close (result %d)\n", result);
    return false;
  }
  figures->open = Seconds(opening.start, opening.painted);
  figures->ok = Seconds(opening.okClicked, returned);
  return true;
}

void Report(const char* what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  std::printf("%s: median %.1f ms (min %.1f, max %.1f) over %zu\n", what, times[times.size() / 2] * 1000,
              times.front() * 1000, times.back() * 1000, times.size());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = std::max(1, argc > 1 ? _wtoi(argv[1]) : 10);
  stmtest::gui::EnterTestDesktop();
  stmtest::TrayDriverSetup setup;
  setup.modelLines = "SOUND=1\r\nSoundNotifyEnable=1\r\nTrayIconEnable=1\r\nTrayIconSelected=1\r\nITEMNUM=4\r\n"
                     "ITEM012=1\r\nITEM011=0\r\nITEM009=1\r\nITEM501=0\r\n";
  setup.shopLibrary = "-";
  setup.agentProgram = stmtest::BuildFile(L"statrun.exe");
  stmtest::CTrayDriver printer("Preferences Bench", setup);
  if (!printer.Ok()) {
    std::printf("preferences: the bench printer could not be installed\n");
    return 1;
  }
  g_hook = SetWindowsHookExW(WH_GETMESSAGE, &OnGetMessage, nullptr, GetCurrentThreadId());
  std::vector<double> open, ok;
  for (int i = 0; i < rounds; ++i) {
    Figures f;
    if (!OneOpening(printer, &f)) {
      UnhookWindowsHookEx(g_hook);
      return 1;
    }
    open.push_back(f.open);
    ok.push_back(f.ok);
  }
  UnhookWindowsHookEx(g_hook);
  Report("preferences: PrStartPreference to the first paint done", open);
  Report("preferences: OK to PrStartPreference returning", ok);
  return 0;
}
