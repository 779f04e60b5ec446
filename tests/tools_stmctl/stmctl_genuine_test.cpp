// stmctl genuine: PrCheckGenuineCartridgeA / W as a driver calls them before
// printing, on the sample printer of the virtual printer. A failed
// cartridge shows the notice in stmctl's process; the test answers it.
#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/consumables/csicnoticeres.h"
#include "tests/support/cartridge_replies.h"
#include "tests/support/export_thread.h"
#include "tests/support/gui_harness.h"
#include "tests/support/stmctl_runner.h"
#include "tests/support/vprinter_fixture.h"
#include "tests/support/wait_until.h"

namespace {

using nlohmann::json;
namespace gui = stmtest::gui;

// Builds a virtual printer section with a device ID, one channel and a status reply.
// CartridgeStatusHex builds the reply from rcFlags and logoFlags.
std::string Section(long long rcFlags, long long logoFlags) {
  return "[Sample Inkjet Local]\nDeviceID=MFG:SAMPLE;CMD:ESCPL2,BDC;MDL:SX-100;CLS:PRINTER;\n"
         "Channels=0x10000005:0x0007\nStatus=" + stmtest::CartridgeStatusHex(2, rcFlags, logoFlags) + "\n";
}

TEST(StmctlGenuine, GenuineCartridgesGiveTheResultAndBothEntries) {
  stmtest::ScopedScenario scenario(Section(3, 0x0000));
  // Runs both the default form and the --ansi form, and both must give the same JSON.
  for (const wchar_t* form : {L"", L" --ansi"}) {
    SCOPED_TRACE(stmtest::ToAnsi(form));
    const std::string text = stmtest::RunStmctl(std::wstring(L"genuine \"Sample Inkjet Local\"") + form);
    const json out = json::parse(text, nullptr, false);
    ASSERT_TRUE(out.is_object()) << text;
    EXPECT_EQ("Sample Inkjet Local", out["printer"]);
    EXPECT_EQ(0, out["result"]);
    // Two entries need 28 bytes, so a size of 27 fails below.
    EXPECT_EQ(28, out["size"]);
    EXPECT_EQ(0, out["logo_error"]);
    EXPECT_EQ(1, out["user_answer"]);
    EXPECT_EQ(2, out["count"]);
    EXPECT_EQ(true, out["entries_pointer_ok"]);
    ASSERT_EQ(2u, out["entries"].size());
    // Black: ink 1, colour code 1; colour: ink 3, colour code 2.
    EXPECT_EQ(json({{"ink_code", 1}, {"colour_code", 1}, {"logo_error", 0}}), out["entries"][0]);
    EXPECT_EQ(json({{"ink_code", 3}, {"colour_code", 2}, {"logo_error", 0}}), out["entries"][1]);
  }
}

TEST(StmctlGenuine, ErrorsComeBackAsTheirCodes) {
  stmtest::ScopedScenario scenario(Section(3, 0x0000));
  // One byte short of 28 gives -62, with size set to the size needed and no entries returned.
  const json small = json::parse(stmtest::RunStmctl(L"genuine \"Sample Inkjet Local\" --size 27"), nullptr, false);
  ASSERT_TRUE(small.is_object());
  EXPECT_EQ(-62, small["result"]);
  EXPECT_EQ(28, small["size"]) << "the size needed";
  EXPECT_EQ(json::array(), small["entries"]);

  // Update changes the scenario in place for the runs that follow.
  scenario.Update(Section(0x8, 0x0001));
  EXPECT_EQ(-64, json::parse(stmtest::RunStmctl(L"genuine \"Sample Inkjet Local\""), nullptr, false)["result"])
      << "the status marks no cartridge";
  // An empty printer name gives -50.
  EXPECT_EQ(-50, json::parse(stmtest::RunStmctl(L"genuine \"\""), nullptr, false)["result"]);
  // A size that is no number makes stmctl end with a nonzero exit code.
  EXPECT_NE(0u, stmtest::RunStmctlWithExitCode(L"genuine \"Sample Inkjet Local\" --size x").exitCode);
}

TEST(StmctlGenuine, QueryCarriesTheCartridgeJudgement) {
  const struct {
    long long rc, logo;
    int expected;  // 2 passed, 1 a cartridge failed, 0 no judgement
  } cases[] = {{3, 0x0000, 2}, {3, 0x0002, 1}, {0x8, 0x0001, 0}};
  stmtest::ScopedScenario scenario(Section(3, 0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logo);
    scenario.Update(Section(c.rc, c.logo));
    const json out = json::parse(stmtest::RunStmctl(L"query \"Sample Inkjet Local\""), nullptr, false);
    ASSERT_TRUE(out.is_object());
    EXPECT_EQ(c.expected, out["cartridge_result"]);
  }
}

TEST(StmctlGenuine, FailedCartridgeShowsTheNoticeAndReportsTheUsersAnswer) {
  // The notice shows on the test desktop, where stmctl is started.
  ASSERT_TRUE(gui::EnterTestDesktop());
  stmtest::ScopedScenario scenario(Section(3, 0x0002));  // the colour cartridge is not genuine
  stmtest::CStmctlProcess stmctl(L"genuine \"Sample Inkjet Local\"", gui::TestDesktopName());
  ASSERT_TRUE(stmctl.Started());
  // Waits for a dialog of stmctl's process that holds the cartridge notice control.
  HWND notice = stmtest::WaitForProcessDialog(stmctl.Pid(), IDC_CSIC_NOTICE_CARTRIDGE1);
  ASSERT_NE(nullptr, notice) << "the notice in stmctl's process";
  // Its texts are set while it initialises: answer once they show.
  EXPECT_TRUE(stmtest::WaitUntil([&] {
    wchar_t text[128] = {};
    return GetDlgItemTextW(notice, IDC_CSIC_NOTICE_CARTRIDGE1, text, 128) > 0;
  }));
  // Posts a Cancel click, which then reads back as user_answer 2.
  PostMessageW(notice, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  const stmtest::StmctlRun run = stmctl.Wait();
  const json out = json::parse(run.out, nullptr, false);
  ASSERT_TRUE(out.is_object()) << run.out << run.err;
  EXPECT_EQ(0, out["result"]);
  EXPECT_EQ(1, out["logo_error"]);
  EXPECT_EQ(2, out["user_answer"]) << "Cancel";
  // Black passes while the colour entry carries the logo error, and the overall logo_error is 1.
  EXPECT_EQ(0, out["entries"][0]["logo_error"]);
  EXPECT_EQ(1, out["entries"][1]["logo_error"]);
}

}  // namespace
