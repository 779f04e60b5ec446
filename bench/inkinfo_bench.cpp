// The ink information of the status window, measured (run it on a display
// or Xvfb, under Wine or Windows):
//   1. Time from the cartridge information button to both columns filled:
//      the dialog on the virtual printer's local sample printer, which
//      answers at once; the median and the spread of ROUNDS dialogs. The
//      sender thread of the dialog's channel waits 500 ms before its first
//      pass and between passes, as it is meant to.
//   2. One ink monitor tick (PopupInkMonitor): wall time per tick when
//      nothing changed (the registry read and rewritten, no pop-up due) and
//      when every ink's level changed, the mean of TICKS ticks each.
//
//   inkinfo_bench [ROUNDS] [TICKS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "benchclock.h"
#include "core/consumables/icjpkey.h"
#include "core/consumables/inkinfodlg.h"
#include "core/consumables/inkinfores.h"
#include "core/consumables/inkmonitor.h"
#include "foundation/settings.h"
#include "tests/support/gui_harness.h"

namespace {

LARGE_INTEGER Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

// Both columns hold text; the time it first did.
struct CFillWatch {
  CInkInfoDlg* dialog = nullptr;
  LARGE_INTEGER start{}, filled{};
  bool done = false;
};
CFillWatch* g_watch = nullptr;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  CFillWatch* w = g_watch;
  if (w == nullptr || w->done || w->dialog->Hwnd() == nullptr) return;
  if (w->dialog->CartridgeIndex() <= 1) return;
  wchar_t text[64] = {};
  GetDlgItemTextW(w->dialog->Hwnd(), IDC_CSIC_NAME_COLOR, text, 64);
  if (text[0] == L'\0') return;
  w->filled = Now();
  w->done = true;
  w->dialog->Close();
}

double DialogSeconds(HMODULE resources, const std::wstring& dataFile) {
  CInkInfoDlg dialog(nullptr, resources, nullptr);
  CFillWatch watch;
  watch.dialog = &dialog;
  g_watch = &watch;
  // A short timer: the time is taken within a few milliseconds of the fill.
  const UINT_PTR timer = SetTimer(nullptr, 0, 5, &Tick);
  watch.start = Now();
  dialog.DoModal(dataFile.c_str(), L"Sample Inkjet Local", nullptr);
  KillTimer(nullptr, timer);
  g_watch = nullptr;
  return watch.done ? Seconds(watch.start, watch.filled) : -1.0;
}

StatusBuff Status(uint8_t level) {
  StatusBuff s;
  ResetStatusBuff(s);
  s.inkCount = 4;
  s.inkIdCount = 4;
  const uint16_t ids[4] = {1, 3, 3, 3};
  for (int i = 0; i < 4; ++i) {
    s.inkIds[i] = ids[i];
    s.inkRemaining[i] = level;
  }
  return s;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc > 1 ? _wtoi(argv[1]) : 5;
  const int ticks = argc > 2 ? _wtoi(argv[2]) : 500;
  stmtest::gui::EnterTestDesktop();

  // 1. The dialog.
  HMODULE resources = stmtest::gui::SampleResources();
  const std::wstring dataFile = stmtest::ProgramFolder() + L"sampledriver\\sxmodels.ini";
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const double s = DialogSeconds(resources, dataFile);
    if (s < 0) {
      std::printf("cartridge information: the dialog did not fill (is the virtual printer there?)\n");
      return 1;
    }
    times.push_back(s);
  }
  std::sort(times.begin(), times.end());
  std::printf("cartridge information: button to both columns filled, median %.0f ms (min %.0f, max %.0f) over %d\n",
              times[times.size() / 2] * 1000, times.front() * 1000, times.back() * 1000, rounds);

  // 2. The ink monitor tick, on a monitoring key and driver template of its own.
  const std::wstring driver = L"Ink Bench Driver";
  const std::wstring monitorKey = L"Software\\VELMO\\TeskBench\\InkTick";
  CRegistryKey machine;
  machine.Create(HKEY_LOCAL_MACHINE, IcJpTemplateKey(driver.c_str()).c_str());
  machine.Close();
  CInkMonitorTarget target;
  target.printerName = L"Ink Bench Printer";
  target.driverName = driver;
  target.portName = L"LPT1:";
  target.modelId = L"SX-100";
  target.monitorKey = monitorKey;
  const StatusBuff steady = Status(50);
  PopupInkMonitor(target, &steady);  // the keys exist from here on
  LARGE_INTEGER start = Now();
  for (int i = 0; i < ticks; ++i) PopupInkMonitor(target, &steady);
  const double unchanged = Seconds(start, Now()) / ticks;
  start = Now();
  for (int i = 0; i < ticks; ++i) {
    const StatusBuff s = Status(static_cast<uint8_t>(i % 2 == 0 ? 40 : 60));  // every level moves, up or down
    PopupInkMonitor(target, &s);
  }
  const double changing = Seconds(start, Now()) / ticks;
  std::printf("ink monitor tick (4 inks, no pop-up due): %.3f ms unchanged, %.3f ms with every level changing, "
              "mean of %d\n",
              unchanged * 1000, changing * 1000, ticks);
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VELMO\\TeskBench");
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, IcJpTemplateKey(driver.c_str()).c_str());
  return 0;
}
