// The status window's ink information: the cartridge information dialog
// behind button 30600, and the ink monitor pop-up on the progress ticks of
// a job, with the virtual printer, the kit's print-job host and the kit's
// ink monitor stand-in as peers.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/consumables/icjpkey.h"
#include "core/consumables/inkinfores.h"
#include "core/consumables/inkmonitor.h"
#include "core/statuswindow/dialogview.h"
#include "core/statuswindow/statusres.h"
#include "foundation/jobinfoblock.h"
#include "foundation/settings.h"
#include "tests/statuswindow_detail/detail_fixture.h"
#include "tests/support/program_journal.h"
#include "tests/support/test_paths.h"

namespace detailtest {
namespace {

// Black chip of BLACK00 (genuine), colour chip of COLOR00.
const char kChipReplies[] =
    "Reply.69 69 02 00 01 01 = \"@BDC PS\" 0D 0A \"ii:01;PDY:12;PDM:04;IC1:0001;IC2:0002;LOG:SXGENUINE;\" 0C\r\n"
    "Reply.69 69 02 00 01 10 = \"@BDC PS\" 0D 0A \"ii:01;PDY:11;PDM:0B;IC1:0005;IC2:0006;LOG:REFILL CO;\" 0C\r\n";

PrinterSetup InkSetup() {
  PrinterSetup setup;
  std::wstring monitor = stmtest::ProgramFolder() + L"sxinkmon.exe";
  setup.installLines = "REGENTER=DRV,\"INKMONITOR_NAME\",\"" + std::string(monitor.begin(), monitor.end()) + "\"\r\n";
  // The model's known cartridges: 1,2,SXI-10BK and 5,6,SXI-10CL.
  setup.modelLines = "\r\n[CSIC]\r\nBLACK00=312C322C5358492D3130424B\r\nCOLOR00=352C362C5358492D3130434C\r\n";
  return setup;
}

// Ready, with ink 0 (black) running low: warning 0x10.
std::string LowBlackReply() {
  return HexText(statustest::St2()
                     .Field(0x01, {0x04})
                     .Field(0x04, {0x10})
                     .Field(0x0F, statustest::InkField(3, {{1, 1, 8}, {3, 2, 45}}))
                     .Build());
}

int CartridgeDialogs(DWORD threadId) {
  int count = 0;
  EnumThreadWindows(
      threadId,
      [](HWND window, LPARAM param) -> BOOL {
        if (GetDlgItem(window, IDC_CSIC_NAME_BLACK) != nullptr) ++*reinterpret_cast<int*>(param);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

class DetailInkInfo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gui::EnterTestDesktop(); }
  void SetUp() override { ASSERT_TRUE(printer.Ok()); }

  static inline CDetailPrinter printer{"Detail Ink Test", InkSetup()};
  stmtest::ScopedScenario scenario{printer.Section(ReadyReply(), kChipReplies)};
};

TEST_F(DetailInkInfo, Button30600OpensOneCartridgeDialogThatEndsWithTheWindow) {
  CWindowRun run(printer, STM_DLGTYPE_DETAIL);
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_CSICINFO_BTN, BN_CLICKED), 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (dialog = DialogOfThread(run.ThreadId(), IDC_CSIC_NAME_BLACK)) != nullptr; }));
  ASSERT_TRUE(WaitFor([&] { return ItemText(dialog, IDC_CSIC_NAME_COLOR) == L"SXI-10CL"; }));
  EXPECT_EQ(L"SXI-10BK", ItemText(dialog, IDC_CSIC_NAME_BLACK));
  EXPECT_EQ(L"2018/04", ItemText(dialog, IDC_CSIC_DATE_BLACK));
  // The icons of the status's cartridges (black and colour: both icon 779).
  EXPECT_NE(0, SendDlgItemMessageW(dialog, IDC_CSIC_ICON_BLACK, STM_GETICON, 0, 0));
  EXPECT_NE(0, SendDlgItemMessageW(dialog, IDC_CSIC_ICON_COLOR, STM_GETICON, 0, 0));
  EXPECT_FALSE(IsWindowEnabled(window)) << "the status window waits for the dialog";

  // A second request while it is open opens nothing more.
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_CSICINFO_BTN, BN_CLICKED), 0);
  SendMessageW(window, WM_NULL, 0, 0);  // round trip: the posted click was handled
  EXPECT_EQ(1, CartridgeDialogs(run.ThreadId()));

  // The window ends as the system ends it; the dialog goes with it.
  run.Close();
  EXPECT_TRUE(run.Ended());
  EXPECT_EQ(0, CartridgeDialogs(run.ThreadId()));
}

TEST_F(DetailInkInfo, ALowInkWhilePrintingStartsTheInkMonitorOnce) {
  const std::wstring templateKey = IcJpTemplateKey(printer.Driver().c_str());
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, templateKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &key, nullptr));
  RegCloseKey(key);
  RegDeleteTreeW(HKEY_CURRENT_USER, IcJpUserKey(printer.MonitoringKey().c_str()).c_str());
  stmtest::ScopedProgramJournal programs;
  CJobHost host;
  scenario.Update(printer.Section(LowBlackReply()));
  host.SetJobs(JobSection(7, printer.Printer(), 2, 6));
  CWindowRun run(printer, STM_DLGTYPE_PROGRESS, jobinfo::BuildJobBlock(7, 1));
  ASSERT_NE(nullptr, run.Window());

  ASSERT_TRUE(programs.WaitForLines(1));
  const stmtest::ProgramStart start = programs.Starts().at(0);
  EXPECT_EQ("sxinkmon.exe", start.program);
  EXPECT_NE(std::wstring::npos, start.commandFileText.find(L" /PS \"L\"\n /X \"00\"\n"));
  CRegistryKey ink;
  ASSERT_TRUE(ink.Open(HKEY_CURRENT_USER, IcJpInkKey(printer.MonitoringKey().c_str(), L"00").c_str()));
  EXPECT_EQ(1, ink.ReadNumber(kIcJpPopup));
  EXPECT_EQ(8, ink.ReadNumber(kIcJpInkRemain));
  EXPECT_EQ(L"BK", ink.ReadString(kIcJpColor));

  // Further ticks of the same job start nothing more. Round trip once the
  // window has ended: the next start is the colour ink's, asked directly.
  host.SetJobs(JobSection(7, printer.Printer(), 6, 6, true));
  scenario.Update(printer.Section(ReadyReply()));
  ASSERT_TRUE(run.Ended());
  CInkMonitorTarget target;
  target.printerName = printer.Printer();
  target.driverName = printer.Driver();
  target.portName = printer.Port();
  target.modelId = printer.Model();
  target.monitorKey = printer.MonitoringKey();
  EXPECT_TRUE(CInkMonitor::InkMonitorExec(target, kInkPopupLow, 1));
  ASSERT_TRUE(programs.WaitForLines(2));
  const std::vector<stmtest::ProgramStart> starts = programs.Starts();
  ASSERT_EQ(2u, starts.size());
  EXPECT_NE(std::wstring::npos, starts[1].commandFileText.find(L"/X \"01\""));
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, templateKey.c_str());
}

}  // namespace
}  // namespace detailtest
