// The ordering program's exports as the kit's sxinkord.exe calls them:
// PrPurvexPopUp shows the dialog in that program (one per printer and
// program, however many race for it), PrPurvexSameDrvs starts the program for
// every printer of a driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/inkorder/inkorder.h"
#include "core/inkorder/inkorderlaunch.h"
#include "core/inkorder/inkorderres.h"
#include "foundation/cmdcatalogue.h"
#include "foundation/cmdfile.h"
#include "kit/spool/kitspool.h"
#include "tests/support/inkorder_printer.h"
#include "tests/support/program_journal.h"
#include "tests/support/gui_harness.h"
#include "tests/support/log_lines.h"
#include "tests/support/tray_agent.h"

namespace gui = stmtest::gui;
using stmtest::CInkOrderPrinter;

namespace {

std::wstring OrderingProgram() { return stmtest::ProgramFolder() + L"sxinkord.exe"; }

// The visible dialog of the process on the calling thread's desktop.
HWND DialogOf(DWORD pid) {
  struct Search {
    DWORD pid;
    HWND found;
  } search{pid, nullptr};
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        wchar_t name[32] = {};
        GetClassNameW(hwnd, name, 32);
        if (owner != s->pid || wcscmp(name, L"#32770") != 0 || !IsWindowVisible(hwnd)) return TRUE;
        s->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring TextOf(HWND dialog, int id) {
  wchar_t text[512] = {};
  SendMessageW(GetDlgItem(dialog, id), WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
  return text;
}

// A parameter file as the status window's pop-up writes it.
std::wstring ParameterFile(const CInkOrderPrinter& printer, const wchar_t* type, const wchar_t* levels) {
  CCmdFile file;
  const std::wstring text = CmdTextInkOrder(type, printer.Printer(), printer.Driver(), printer.Model(),
                                            printer.Port(), levels, L"0101", L"0103");
  if (!file.Write(text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)))) return std::wstring();
  return file.FileName();
}

}  // namespace

TEST(InkOrderLaunch, TheDialogShowsInTheOrderingProgramOncePerPrinter) {
  ASSERT_TRUE(gui::EnterTestDesktop() || gui::TestDesktopName().empty());
  stmtest::ScopedInkOrderJournal calls;
  stmtest::ScopedProgramJournal programs;
  CInkOrderPrinter printer("Ink Order Program");
  ASSERT_TRUE(printer.Ok());
  printer.FillRecord();

  // Two programs race for the same printer: exactly one shows the dialog.
  stmtest::CTrayAgentProcess first, second;
  const std::wstring fileA = ParameterFile(printer, L"AUTO10", L"095A");
  const std::wstring fileB = ParameterFile(printer, L"AUTO10", L"095A");
  ASSERT_TRUE(first.Start(L" /FU \"" + fileA + L"\"", gui::TestDesktopName(), false, OrderingProgram()));
  ASSERT_TRUE(second.Start(L" /FU \"" + fileB + L"\"", gui::TestDesktopName(), false, OrderingProgram()));
  HWND dialog = nullptr;
  DWORD shower = 0;
  ASSERT_TRUE(stmtest::WaitUntil([&] {
    for (const auto* p : {&first, &second}) {
      if ((dialog = DialogOf(p->Pid())) != nullptr) shower = p->Pid();
      if (dialog != nullptr) return true;
    }
    return false;
  }));
  stmtest::CTrayAgentProcess& other = shower == first.Pid() ? second : first;
  ASSERT_TRUE(other.WaitEnd()) << "the second program returns while the dialog is open";
  EXPECT_EQ(nullptr, DialogOf(other.Pid()));
  EXPECT_EQ(1u, stmtest::CountLines(calls.Lines(), {"PrPurvexPopUp", "=> 1"}));

  EXPECT_EQ(L"Ink Low", TextOf(dialog, IDC_IO_TITLE));
  EXPECT_NE(std::wstring::npos, TextOf(dialog, IDC_IO_MESSAGE).find(L"Black SXI-10BK/SXI-11BK"));
  // Painted through to every control (the window is another process's: the
  // paint messages are sent and answered before this returns).
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
  gui::SaveScreenshot(gui::CaptureWindow(dialog), L"inkorder-program");
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_IO_REMIND, BN_CLICKED), 0);
  stmtest::CTrayAgentProcess& showing = shower == first.Pid() ? first : second;
  ASSERT_TRUE(showing.WaitEnd());
  EXPECT_EQ(2u, stmtest::CountLines(calls.Lines(), {"PrPurvexPopUp \"Ink Order Program\" \"AUTO10\" => 1"}));
  EXPECT_EQ(5u, printer.KeyValue(L"InkOrderLevel_1"));

  // The mutex is gone with the dialog: the status window may start the
  // program again.
  EXPECT_EQ(0, CInkOrder(printer.MonitoringKey()).CheckPopupState(printer.MonitoringKey()));
}

// PrPurvexPopUp's conditions, as CallInkOrder2 ends (the test program is
// the driver's ordering program here, so no dialog is needed to tell them
// apart: each case ends before one would open).
TEST(InkOrderLaunch, PopUpConditions) {
  stmtest::InkOrderSetup setup;
  setup.companion = stmtest::ProgramFolder() + L"inkorder.exe";
  CInkOrderPrinter printer("Ink Order Conditions", setup);
  ASSERT_TRUE(printer.Ok());
  stmtest::DeleteMonitoringKeys(printer.Printer());
  InkOrderCall call{printer.Printer(), printer.Driver(), printer.Port(), printer.Model(), L"AUTO7", L"0F", L"01",
                    L"01"};
  EXPECT_EQ(InkOrderCallEnd::kUnknownMode, CallInkOrder2(call));
  EXPECT_FALSE(printer.MonitoringKey().empty()) << "the missing monitoring key was made with its defaults";

  const struct {
    const char* what;
    void (*change)(InkOrderCall&);
    InkOrderCallEnd end;
  } cases[] = {
      {"no printer", [](InkOrderCall& c) { c.printerName.clear(); }, InkOrderCallEnd::kNotForCaller},
      {"no port", [](InkOrderCall& c) { c.portName.clear(); }, InkOrderCallEnd::kNotForCaller},
      {"another program's printer", [](InkOrderCall& c) { c.printerName = L"Sample Inkjet Local"; },
       InkOrderCallEnd::kNotForCaller},
      {"mode in lower case", [](InkOrderCall& c) { c.orderMode = L"auto20"; }, InkOrderCallEnd::kUnknownMode},
      {"empty mode", [](InkOrderCall& c) { c.orderMode.clear(); }, InkOrderCallEnd::kUnknownMode},
  };
  for (const auto& c : cases) {
    InkOrderCall changed = call;
    changed.orderMode = L"AUTO20";
    c.change(changed);
    EXPECT_EQ(c.end, CallInkOrder2(changed)) << c.what;
  }
  printer.DeleteLinkValue(L"INK_OrderURL");
  call.orderMode = L"MENU";
  EXPECT_EQ(InkOrderCallEnd::kNoOrderLink, CallInkOrder2(call));

  stmtest::InkOrderSetup noTank = setup;
  noTank.inkTankType = false;
  CInkOrderPrinter plain("Ink Order No Tank", noTank);
  ASSERT_TRUE(plain.Ok());
  EXPECT_EQ(InkOrderCallEnd::kNoInkTankType,
            CallInkOrder2({plain.Printer(), plain.Driver(), plain.Port(), plain.Model(), L"MENU", L"", L"", L""}));

  // While this program shows the printer's dialog, another call returns.
  const std::wstring key = printer.MonitoringKey();
  CScopedHandle showing(CreateMutexW(nullptr, FALSE, InkOrderInstanceName(key, setup.companion).c_str()));
  EXPECT_EQ(InkOrderCallEnd::kAlreadyShowing, CallInkOrder2(call));
}

TEST(InkOrderLaunch, SameDriverStartsTheProgramForEachPrinterOfTheDriver) {
  stmtest::ScopedEnvVar recordOnly(L"SXINKORD_RECORD_ONLY", L"A");
  stmtest::ScopedInkOrderJournal calls;
  stmtest::ScopedProgramJournal programs;
  const struct {
    const char* shop;
    bool smart;
  } cases[] = {{"-", false}, {"", true}};
  for (const auto& c : cases) {
    stmtest::InkOrderSetup setup;
    setup.shopLibrary = c.shop;
    CInkOrderPrinter printer("Ink Order Same", setup);
    CInkOrderPrinter other("Ink Order Other Driver");
    ASSERT_TRUE(printer.Ok() && other.Ok());
    const std::wstring second = L"Ink Order Same Second";
    ASSERT_EQ(0u, kitspool::AddPrinter(second, printer.Driver(), L"LPT2:"));
    programs.Clear();

    // The tray menu's entry: the program with /MENU in its command file.
    stmtest::CTrayAgentProcess menu;
    CCmdFile file;
    const std::wstring text =
        CmdTextTrayMenuProgram(L"/MENU", printer.Printer(), printer.Model(), printer.Driver(), printer.Port());
    ASSERT_TRUE(file.Write(text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t))));
    ASSERT_TRUE(menu.Start(L" /FU \"" + file.FileName() + L"\"", std::wstring(), false, OrderingProgram()));
    ASSERT_TRUE(menu.WaitEnd());
    ASSERT_TRUE(programs.WaitForLines(3)) << "the menu's start and one per printer";
    std::vector<std::wstring> lines;
    for (const auto& start : programs.Starts()) lines.push_back(start.commandLine);
    for (const auto& [name, port] : {std::pair{printer.Printer(), printer.Port()}, std::pair{second, std::wstring(L"LPT2:")}}) {
      const std::wstring expected =
          CmdLineSameDriverInkOrder(OrderingProgram(), c.smart, L"MENU", name, port, printer.Driver(), printer.Model());
      EXPECT_EQ(1, std::count(lines.begin(), lines.end(), expected)) << stmtest::ToAnsi(expected);
    }
    for (const std::wstring& line : lines)
      EXPECT_EQ(std::wstring::npos, line.find(other.Printer())) << "a printer of another driver";
    EXPECT_EQ(1u, stmtest::CountLines(calls.Lines(), {"PrPurvexSameDrvs \"Ink Order Same\" \"SX-100\" => 1"}));
    calls.Clear();
    kitspool::DeletePrinter(second);
  }
  // Any other mode starts nothing (here, in this process, it would start
  // the test program itself).
  CInkOrderPrinter printer("Ink Order Same");
  for (const wchar_t* mode : {L"AUTO20", L"menu", L""})
    EXPECT_EQ(0, ExecuteInkOrderWithSameDrivers(printer.Driver(), printer.Model(), mode)) << mode;
}

TEST(InkOrderLaunch, PrintersWhoseNameHoldsAQuoteAreSkipped) {
  CInkOrderPrinter printer("Ink Order Quote");
  ASSERT_TRUE(printer.Ok());
  const std::wstring quoted = L"Ink \"Order\" Quote";
  ASSERT_EQ(0u, kitspool::DeletePrinter(printer.Printer()));
  if (kitspool::AddPrinter(quoted, printer.Driver(), L"LPT1:") != 0) GTEST_SKIP() << "the spooler refuses the name";
  // The driver's only printer is skipped, so this process starts nothing.
  EXPECT_EQ(0, ExecuteInkOrderWithSameDrivers(printer.Driver(), printer.Model(), L"MENU"));
  kitspool::DeletePrinter(quoted);
  kitspool::AddPrinter(printer.Printer(), printer.Driver(), L"LPT1:");
}
