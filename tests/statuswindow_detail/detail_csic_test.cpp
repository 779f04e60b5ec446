// The cartridge check of a waiting print job in the real status window: the
// wait window, the notice for a cartridge reported as not genuine, and what
// the user's answer does to the job, the printer and "CsicLastCheck".
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/consumables/csicnoticeres.h"
#include "core/statuswindow/dialogview.h"
#include "core/statuswindow/statusres.h"
#include "foundation/jobinfoblock.h"
#include "tests/statuswindow_detail/detail_fixture.h"
#include "tests/support/cartridge_replies.h"

namespace detailtest {
namespace {

std::wstring LastCheck(const CDetailPrinter& printer) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, printer.MonitoringKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return L"";
  wchar_t text[64] = {};
  DWORD size = sizeof(text) - sizeof(wchar_t);
  const bool found = RegQueryValueExW(key, L"CsicLastCheck", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) ==
                     ERROR_SUCCESS;
  RegCloseKey(key);
  return found ? text : L"";
}

void DeleteLastCheck(const CDetailPrinter& printer) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, printer.MonitoringKey().c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, L"CsicLastCheck");
  RegCloseKey(key);
}

class DetailCartridgeCheck : public CDetailTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(printer.Ok());
    DeleteLastCheck(printer);
  }
  // The status window following a job of the printer, then the job waiting
  // for the cartridge check.
  std::unique_ptr<CWindowRun> PrintAndWait(int jobId) {
    const std::string job = JobSection(jobId, printer.Printer(), 2, 6);
    host.SetJobs(job);
    auto run = std::make_unique<CWindowRun>(printer, STM_DLGTYPE_PROGRESS, jobinfo::BuildJobBlock(jobId, 1));
    HWND window = run->Window();
    EXPECT_NE(nullptr, window);
    EXPECT_TRUE(WaitFor([&] { return ShownType(window) == 3; }));
    host.SetJobs(job + "Wait = 1\r\n");
    return run;
  }
  HWND WaitForNotice(const CWindowRun& run) {
    HWND notice = nullptr;
    WaitFor([&] { return (notice = DialogOfThread(run.ThreadId(), IDC_CSIC_NOTICE_CARTRIDGE1, true)) != nullptr; });
    return notice;
  }

  static inline CDetailPrinter printer{"Detail Csic Test"};
  // The colour cartridge is reported as not genuine.
  stmtest::ScopedScenario scenario{printer.Section(stmtest::CartridgeStatusHex(2, 0x3, 0x0002))};
  stmtest::ScopedJournal journal;
  CJobHost host;
};

TEST_F(DetailCartridgeCheck, OkKeepsTheJobGoingResetsTheCartridgeCheckAndRemembersTheDay) {
  std::unique_ptr<CWindowRun> run = PrintAndWait(7);
  HWND notice = WaitForNotice(*run);
  ASSERT_NE(nullptr, notice) << "the notice of the status window's thread";
  EXPECT_TRUE(WaitFor([&] { return !ItemText(notice, IDC_CSIC_NOTICE_MAIN).empty(); })) << "the notice with its texts";
  SaveShot(notice, L"csic-notice-status-window");
  EXPECT_TRUE(IsWindowVisible(run->Window())) << "the status window stays on screen below";
  PostMessageW(notice, WM_COMMAND, MAKEWPARAM(IDC_CSIC_NOTICE_OK, BN_CLICKED), 0);

  EXPECT_TRUE(host.WaitForLog("info=203")) << "the wait reason is cleared";
  EXPECT_EQ(1u, stmtest::WaitForLineCount(journal, {"10000005 6578"}, 1)) << "the replacement reset (\"ex\")";
  EXPECT_FALSE(host.Logged("info=201 value=03000000")) << "the job is not stopped";
  EXPECT_EQ(14u, LastCheck(printer).size()) << "today's date, \"%04d,%04d,%04d\"";
  run->Close();
}

TEST_F(DetailCartridgeCheck, CancelStopsTheJobAndLeavesTheDateAlone) {
  std::unique_ptr<CWindowRun> run = PrintAndWait(8);
  HWND notice = WaitForNotice(*run);
  ASSERT_NE(nullptr, notice);
  PostMessageW(notice, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);

  EXPECT_TRUE(host.WaitForJobDeleted()) << "cancel: the stop button's command";
  EXPECT_TRUE(LastCheck(printer).empty());
  run->Close();
  EXPECT_FALSE(stmtest::AnyLineContains(journal.Lines(), "10000005 6578")) << "no replacement reset";
}

TEST_F(DetailCartridgeCheck, GenuineCartridgesShowNoNoticeAndTheJobGoesOn) {
  scenario.Update(printer.Section(stmtest::CartridgeStatusHex(2, 0x3, 0x0000)));
  std::unique_ptr<CWindowRun> run = PrintAndWait(9);
  EXPECT_TRUE(WaitForCheck("Check result : all OK"));
  EXPECT_EQ(1u, stmtest::WaitForLineCount(journal, {"10000005 6578"}, 1)) << "all passed: the reset goes out too";
  EXPECT_EQ(nullptr, DialogOfThread(run->ThreadId(), IDC_CSIC_NOTICE_CARTRIDGE1, true));
  EXPECT_TRUE(LastCheck(printer).empty()) << "no notice accepted";
  run->Close();
}

}  // namespace
}  // namespace detailtest
