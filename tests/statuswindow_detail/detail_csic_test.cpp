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
#include "tests/support/scoped_reg_text.h"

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

// The driver's cartridge type codes, which the notice's cartridge lines show.
const char kInkInfo[] = "[InkInfo]\r\nBK=SXI-10BK/SXI-11BK\r\nCL=SXI-10CL/SXI-11CL\r\n";

// A printer set-up with the cartridge type codes and these model lines.
PrinterSetup CsicSetup(const std::string& modelLines = std::string()) {
  PrinterSetup setup;
  setup.modelLines = modelLines;
  setup.dataLines = kInkInfo;
  return setup;
}

void SetLastCheck(const CDetailPrinter& printer, const wchar_t* date) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, printer.MonitoringKey().c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegSetValueExW(key, L"CsicLastCheck", 0, REG_SZ, reinterpret_cast<const BYTE*>(date),
                 static_cast<DWORD>((wcslen(date) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// A printer's status window following a job that comes to wait for the
// cartridge check; the printer reports the colour cartridge as not genuine.
class CartridgeCheckTest : public CDetailTest {
 protected:
  explicit CartridgeCheckTest(const CDetailPrinter& printer)
      : printer(printer), scenario(printer.Section(stmtest::CartridgeStatusHex(2, 0x3, 0x0002))) {}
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
  // The notice of the window's thread once its texts are set.
  HWND WaitForNotice(const CWindowRun& run) {
    HWND notice = nullptr;
    WaitFor([&] { return (notice = DialogOfThread(run.ThreadId(), IDC_CSIC_NOTICE_CARTRIDGE1, true)) != nullptr; });
    if (notice != nullptr) {
      EXPECT_TRUE(WaitFor([&] { return !ItemText(notice, IDC_CSIC_NOTICE_MAIN).empty(); }));
    }
    return notice;
  }

  const CDetailPrinter& printer;
  stmtest::ScopedScenario scenario;
  stmtest::ScopedJournal journal;
  CJobHost host;
};

class DetailCartridgeCheck : public CartridgeCheckTest {
 protected:
  DetailCartridgeCheck() : CartridgeCheckTest(kPrinter) {}
  static inline CDetailPrinter kPrinter{"Detail Csic Test", CsicSetup()};
};

TEST_F(DetailCartridgeCheck, OkKeepsTheJobGoingResetsTheCartridgeCheckAndRemembersTheDay) {
  std::unique_ptr<CWindowRun> run = PrintAndWait(7);
  HWND notice = WaitForNotice(*run);
  ASSERT_NE(nullptr, notice) << "the notice of the status window's thread";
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
  EXPECT_TRUE(host.WaitForLog("info=203")) << "checked, all passed: the wait reason is cleared";
  EXPECT_EQ(1u, stmtest::WaitForLineCount(journal, {"10000005 6578"}, 1)) << "all passed: the reset goes out too";
  EXPECT_EQ(nullptr, DialogOfThread(run->ThreadId(), IDC_CSIC_NOTICE_CARTRIDGE1, true));
  EXPECT_TRUE(LastCheck(printer).empty()) << "no notice accepted";
  run->Close();
}

// With "MKIWT" = 1 in the model's "CSIC" section the user's nation chooses
// the notice and how often it comes back.
class DetailCartridgeNotice : public CartridgeCheckTest {
 protected:
  DetailCartridgeNotice() : CartridgeCheckTest(kPrinter) {}
  static std::wstring Text(int id) {
    wchar_t text[512] = {};
    LoadStringW(gui::SampleResources(), id, text, 512);
    return text;
  }
  static inline CDetailPrinter kPrinter{"Detail Csic Nation", CsicSetup("SoundNotifyEnable=1\r\n[CSIC]\r\nMKIWT=1\r\n")};
  stmtest::ScopedRegText nation{HKEY_CURRENT_USER, L"Software\\Velmo\\Tesk\\Debug", L"Debug_Nation", nullptr};
};

TEST_F(DetailCartridgeNotice, TheUsersNationChoosesTheNotice) {
  const struct {
    const wchar_t* nation;
    int mainText;  // the variant's main message
    bool howToBuy;
  } cases[] = {
      {L"11", 33400, false},   // variant 2 (template 134)
      {L"244", 33200, false},  // variant 1 (template 133)
      {L"154", 33600, true},   // variant 3 (template 135) with its how-to-buy button
      {L"1", 33000, false},    // not in the table: the default notice
  };
  int jobId = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(stmtest::ToAnsi(c.nation));
    nation.Set(c.nation);
    std::unique_ptr<CWindowRun> run = PrintAndWait(++jobId);
    HWND notice = WaitForNotice(*run);
    ASSERT_NE(nullptr, notice);
    EXPECT_EQ(Text(c.mainText), ItemText(notice, IDC_CSIC_NOTICE_MAIN));
    EXPECT_EQ(L"Color: SXI-10CL/SXI-11CL", ItemText(notice, IDC_CSIC_NOTICE_CARTRIDGE1));
    EXPECT_EQ(c.howToBuy, GetDlgItem(notice, IDC_CSIC_NOTICE_BUY) != nullptr &&
                              IsWindowVisible(GetDlgItem(notice, IDC_CSIC_NOTICE_BUY)));
    PostMessageW(notice, WM_COMMAND, MAKEWPARAM(IDC_CSIC_NOTICE_OK, BN_CLICKED), 0);
    EXPECT_TRUE(WaitFor([&] { return !LastCheck(printer).empty(); })) << "OK remembers the day";
    run->Close();
    DeleteLastCheck(printer);
  }
}

// Nation 11 comes back weekly, but the rule decides only when the RC flags
// mark no cartridge; only OK writes the day.
TEST_F(DetailCartridgeNotice, TheWeeklyRuleDecidesOnlyWithoutMarkedCartridges) {
  nation.Set(L"11");
  stmtest::ScopedRegText today(HKEY_LOCAL_MACHINE, L"Software\\Velmo\\Tesk\\Debug", L"DebugSysTimeStr", L"2026,3,8");
  const struct {
    const char* name;
    long long rcFlags;
    const wchar_t* lastCheck;
    bool shown;
    int answer;
    const wchar_t* lastCheckAfter;
  } cases[] = {
      {"no RC flags, a week ago: shown", -1, L"2026,0003,0001", true, IDC_CSIC_NOTICE_OK, L"2026,0003,0008"},
      {"no RC flags, six days ago: not again", -1, L"2026,0003,0002", false, 0, L"2026,0003,0002"},
      {"RC flags mark both: shown whatever the rule", 0x3, L"2026,0003,0007", true, IDCANCEL, L"2026,0003,0007"},
  };
  int jobId = 30;
  size_t cleared = 0;  // wait reasons the window has cleared
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scenario.Update(printer.Section(stmtest::CartridgeStatusHex(2, c.rcFlags, 0x0002)));
    SetLastCheck(printer, c.lastCheck);
    std::unique_ptr<CWindowRun> run = PrintAndWait(++jobId);
    if (c.shown) {
      HWND notice = WaitForNotice(*run);
      ASSERT_NE(nullptr, notice);
      PostMessageW(notice, WM_COMMAND, MAKEWPARAM(c.answer, BN_CLICKED), 0);
      if (c.answer == IDCANCEL) {
        EXPECT_TRUE(host.WaitForJobDeleted()) << "Cancel stops the job";
      } else {
        EXPECT_TRUE(host.WaitForLog("info=203", ++cleared));
        EXPECT_TRUE(WaitFor([&] { return LastCheck(printer) == c.lastCheckAfter; }));
      }
    } else {
      // The check ends without a notice (one would wait for the user) and
      // the window clears the wait reason.
      EXPECT_TRUE(host.WaitForLog("info=203", ++cleared));
      EXPECT_EQ(nullptr, DialogOfThread(run->ThreadId(), IDC_CSIC_NOTICE_CARTRIDGE1));
    }
    run->Close();
    EXPECT_EQ(c.lastCheckAfter, LastCheck(printer));
  }
}

}  // namespace
}  // namespace detailtest
