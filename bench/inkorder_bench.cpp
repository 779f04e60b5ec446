// Ink ordering, measured on real windows (run it on a display or Xvfb, under
// Wine or Windows), with this build's monicore.dll and a throw-away printer
// whose ordering program is this benchmark itself:
//   1. PrPurvexPopUp to the ink order dialog shown, for an AUTO20 request
//      (levels given) and for the menu's request (levels read from the
//      virtual printer), the latter with a quick reply and with a reply that
//      takes 1.5 s; for the menu also the time until the gauges show the
//      printer's levels. Median, lowest and highest of N runs.
//   2. One status update's pop-up decision (CInkOrder::PopupInkOrder) with
//      pop-ups off for the printer, with them on and no prompt due, and when
//      it starts the ordering program (the kit's sxinkord.exe, recording
//      only).
//
//   inkorder_bench [RUNS] [UPDATES]
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "benchclock.h"
#include "core/controls/inkmeter.h"
#include "core/include/monicore.h"
#include "core/inkorder/inkorder.h"
#include "core/inkorder/inkorderres.h"
#include "foundation/cmdstart.h"
#include "tests/support/gui_harness.h"
#include "tests/support/inkorder_printer.h"
#include "tests/support/program_journal.h"
#include "tests/support/vprinter_fixture.h"

namespace {

LARGE_INTEGER Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

struct Figures {
  std::vector<double> ms;
  void Add(double seconds) { ms.push_back(seconds * 1000.0); }
  void Print(const char* what) {
    if (ms.empty()) {
      std::printf("  %-44s no figures\n", what);
      return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("  %-44s median %8.2f ms   lowest %8.2f   highest %8.2f   (%zu runs)\n", what, ms[ms.size() / 2],
                ms.front(), ms.back(), ms.size());
  }
};

std::string Scenario(const std::wstring& printer, bool slow) {
  return "[" + stmtest::ToAnsi(printer) +
         "]\r\nDeviceID = MFG:SAMPLE;CMD:ESCPL2,BDC;MDL:SX-100;CLS:PRINTER;\r\nChannels = 0x10000005:0x0007\r\n"
         "Status = \"@BDC ST2\" 0D 0A 0C 00  01 01 04  0F 07 03 01 01 0C 03 02 3C\r\n" +
         (slow ? std::string("Fault.QvGetStatus = hang\r\n") : std::string());
}

bool LevelsShown(HWND dialog) {
  const CInkMeterState* meter = InkMeterStateOf(GetDlgItem(dialog, IDC_IO_METER_FIRST));
  return meter != nullptr && meter->lastCommand == VIM_CYL_LOW;
}

// One PrPurvexPopUp on a thread of its own: the time to the dialog, and
// with `levels` also the time to the printer's levels. `release` runs once
// the dialog shows (it may end a hanging reply).
void MeasurePopUp(decltype(&PrPurvexPopUp) popUp, const stmtest::CInkOrderPrinter& printer, const wchar_t* mode,
                  const wchar_t* inkLeft, Figures& shown, Figures* levels, const std::function<void()>& release) {
  std::atomic<DWORD> threadId{0};
  std::atomic<bool> called{false};
  LARGE_INTEGER start{};
  std::thread caller([&] {
    stmtest::gui::EnterTestDesktop();
    threadId = GetCurrentThreadId();
    const InkOrderParams params = {mode, inkLeft, L"0101", L"0103"};
    start = Now();
    called = true;
    popUp(printer.Printer().c_str(), printer.Driver().c_str(), printer.Port().c_str(), printer.Model().c_str(),
          &params);
  });
  while (!called) Sleep(0);
  HWND dialog = nullptr;
  const DWORD limit = GetTickCount() + 20000;
  while ((dialog = stmtest::gui::DialogOfThread(threadId, 0, true)) == nullptr && GetTickCount() < limit) Sleep(1);
  if (dialog != nullptr) {
    shown.Add(Seconds(start, Now()));
    if (release) release();
    if (levels != nullptr) {
      while (!LevelsShown(dialog) && GetTickCount() < limit) Sleep(1);
      if (LevelsShown(dialog)) levels->Add(Seconds(start, Now()));
    }
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_IO_CANCEL, BN_CLICKED), 0);
  }
  caller.join();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 10;
  const int updates = argc > 2 ? std::max(1, _wtoi(argv[2])) : 200;
  // The dialogs open on the test desktop; windows are looked for there.
  stmtest::gui::EnterTestDesktop();

  stmtest::InkOrderSetup setup;
  setup.companion = OwnProgramPath();  // this program is the driver's ordering program
  stmtest::CInkOrderPrinter printer("Ink Order Bench", setup);
  if (!printer.Ok()) {
    std::printf("inkorder_bench: the throw-away printer could not be installed\n");
    return 1;
  }
  HMODULE module = LoadLibraryExW((stmtest::ProgramFolder() + L"monicore.dll").c_str(), nullptr,
                                  LOAD_WITH_ALTERED_SEARCH_PATH);
  auto popUp = module != nullptr ? reinterpret_cast<decltype(&PrPurvexPopUp)>(GetProcAddress(module, "PrPurvexPopUp"))
                                 : nullptr;
  if (popUp == nullptr) {
    std::printf("inkorder_bench: monicore.dll with PrPurvexPopUp not found\n");
    return 1;
  }

  std::printf("PrPurvexPopUp to the dialog shown (%d runs each):\n", runs);
  stmtest::ScopedScenario scenario(Scenario(printer.Printer(), false));
  Figures autoShown, menuShown, menuLevels, slowShown, slowLevels;
  for (int i = 0; i < runs; ++i) MeasurePopUp(popUp, printer, L"AUTO20", L"0F5A", autoShown, nullptr, {});
  autoShown.Print("AUTO20, levels given");
  for (int i = 0; i < runs; ++i) MeasurePopUp(popUp, printer, L"MENU", L"", menuShown, &menuLevels, {});
  menuShown.Print("MENU, quick reply: dialog shown");
  menuLevels.Print("MENU, quick reply: printer's levels shown");
  for (int i = 0; i < runs; ++i) {
    scenario.Update(Scenario(printer.Printer(), true));
    MeasurePopUp(popUp, printer, L"MENU", L"", slowShown, &slowLevels, [&] {
      Sleep(1500);  // the printer takes this long to answer
      scenario.Update(Scenario(printer.Printer(), false));
    });
  }
  slowShown.Print("MENU, reply after 1.5 s: dialog shown");
  slowLevels.Print("MENU, reply after 1.5 s: printer's levels shown");
  FreeLibrary(module);

  std::printf("One status update's pop-up decision (%d updates):\n", updates);
  stmtest::ScopedEnvVar recordOnly(L"SXINKORD_RECORD_ONLY", L"1");
  stmtest::ScopedProgramJournal programs;
  stmtest::InkOrderSetup programSetup;
  stmtest::CInkOrderPrinter statusPrinter("Ink Order Bench Status", programSetup);
  const std::wstring key = statusPrinter.FillRecord();
  CInkOrder(key).SetDisableState();  // due at the first border line
  Figures off, quiet, started;
  statusPrinter.SetKeyValue(L"IoEnablePopup", 0);
  for (int i = 0; i < updates; ++i) {
    const StatusBuff status = stmtest::StatusWithLevels({15, 60});
    const LARGE_INTEGER t0 = Now();
    CInkOrder(key).PopupInkOrder(status);
    off.Add(Seconds(t0, Now()));
  }
  off.Print("pop-ups off for the printer");
  statusPrinter.SetKeyValue(L"IoEnablePopup", 1);
  for (int i = 0; i < updates; ++i) {
    const StatusBuff status = stmtest::StatusWithLevels({50, 60});
    const LARGE_INTEGER t0 = Now();
    CInkOrder(key).PopupInkOrder(status);
    quiet.Add(Seconds(t0, Now()));
  }
  quiet.Print("no prompt due");
  for (int i = 0; i < std::min(updates, 20); ++i) {
    statusPrinter.DeleteKeyValue(L"InkOrderLevel_1");
    for (const wchar_t* name : {L"InkOrderLevel_2", L"InkOrderLevel_3", L"InkOrderLevel_4"})
      statusPrinter.DeleteKeyValue(name);
    const StatusBuff status = stmtest::StatusWithLevels({15, 60});
    const LARGE_INTEGER t0 = Now();
    CInkOrder(key).PopupInkOrder(status);
    started.Add(Seconds(t0, Now()));
  }
  started.Print("prompt: the ordering program started");
  programs.WaitForLines(static_cast<size_t>(std::min(updates, 20)), 20000);
  return 0;
}
