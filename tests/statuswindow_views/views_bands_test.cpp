// What each band makes of a status and a job: the commands the ink meters
// receive, the job texts and bar, the status title, text, picture and
// troubleshooting button, and the tip rotation (driven by the timer
// message, never by waiting).
#include "views_fixture.h"

#include "core/controls/picturecontrol.h"

namespace views_test {
namespace {

// Short names for the two meter ids, so that the expected call lists below fit on one line per
// case.
constexpr int B = IDC_INK_METER_BLACK;
constexpr int C = IDC_INK_METER_COLOR;
// Remaining-ink bytes handed to Reply::inks to bring about the replace, not-available, check and
// foreign cartridge cases named in the tables below.
constexpr uint8_t kReplace = 'r';   // 0xFE
constexpr uint8_t kNone = 'n';      // 0xFF
constexpr uint8_t kCheck = 'i';     // 0xFD
constexpr uint8_t kForeign = 'g';   // 0xFB

// A level command carries a block holding both levels with both flags zero; Row carries any code
// with its flags; Bare carries no block, so MeterCall's equality ignores its slots and flags.
MeterCall Level(int meter, int32_t black, int32_t colour) { return MeterCall{meter, VIM_TANK_VALUE, true, black, colour, 0, 0}; }
MeterCall Row(int meter, int code, int32_t black, int32_t colour, int32_t a, int32_t b) {
  return MeterCall{meter, code, true, black, colour, a, b};
}
MeterCall Bare(int meter, int code) { return MeterCall{meter, code, false}; }

// Each case lists every command, in order, that the two meters receive for one status. The vector
// comparison also checks the order, which is why the colour row comes first in the foreign-black
// case.
TEST_F(ViewsTest, InkMetersReceiveTheLevelsThenTheRowsOfTheWarningAndErrorTables) {
  struct Case {
    const char* name;
    Reply reply;
    std::vector<MeterCall> calls;
  };
  const Case cases[] = {
      {"plain levels", Reply{0x04, -1, {}, {70, 45}}, {Level(B, 70, 45), Level(C, 70, 45)}},
      {"warnings in table order",
       Reply{0x07, -1, {0x10, 0x17, 0x30, 0x37}, {12, 30}},
       {Level(B, 12, 30), Level(C, 12, 30), Row(B, VIM_TANK_LOW, 12, 30, 0, 0), Row(C, VIM_TANK_LOW, 12, 30, 0, 0),
        Row(B, VIM_TANK_LOW, 12, 30, 0, 0), Row(C, VIM_TANK_LOW, 12, 30, 0, 0)}},
      {"replace black, colour not available",
       Reply{0x00, 0x05, {}, {kReplace, kNone}},
       {Row(B, VIM_TANK_FLAGGED, 100, 100, 1, 1), Row(C, VIM_TANK_FLAGGED, 100, 100, 1, 1)}},
      {"black empty, colour to check",
       Reply{0x00, 0x05, {}, {0, kCheck}},
       {Level(B, 0, 100), Bare(B, VIM_TANK_OUT), Row(C, VIM_TANK_FLAGGED, 0, 100, 0, 1)}},
      {"foreign black, colour replaced: the colour row comes first",
       Reply{0x00, 0x05, {}, {kForeign, kReplace}},
       {Row(C, VIM_TANK_FLAGGED, 0, 100, 1, 1), Row(B, VIM_TANK_FLAGGED, 0, 100, 0, 1)}},
      {"a warning and an error together",
       Reply{0x00, 0x05, {0x37}, {kReplace, 8}},
       {Level(C, 100, 8), Row(C, VIM_TANK_LOW, 100, 8, 0, 0), Row(B, VIM_TANK_FLAGGED, 100, 8, 1, 1)}},
  };
  // The type is set again on each pass and the record is cleared only after the status is built,
  // so each case sees just the calls its own SetViewStatus sends.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    views.ChangeDialogType(STM_DLGTYPE_DETAIL);
    auto status = Status(c.reply);
    ASSERT_TRUE(status);
    meterCalls.clear();
    views.SetViewStatus(status.get(), CProgressInfo{});
    EXPECT_EQ(c.calls, meterCalls);
    EXPECT_FALSE(views.InkTank().IsStale());
  }
}

// Worked values: 251 gives level 0, and 253, 254 and 255 give 100, all marked invalid; 0, 100 and
// 250 come back as valid levels, with 250 read as 100.
TEST_F(ViewsTest, LevelsOfTheSpecialValues) {
  struct Case {
    uint8_t remaining;
    int level;
    bool valid;
  };
  for (const Case& c : {Case{251, 0, false}, Case{253, 100, false}, Case{254, 100, false}, Case{255, 100, false},
                        Case{100, 100, true}, Case{0, 0, true}, Case{250, 100, true}}) {
    // Seeded with the opposite of the expected flag, so the check fails unless InkTankLevel writes
    // the flag itself.
    bool valid = !c.valid;
    EXPECT_EQ(c.level, InkTankLevel(c.remaining, &valid)) << int(c.remaining);
    EXPECT_EQ(c.valid, valid) << int(c.remaining);
  }
}

// In this type the ink band is disabled, so even a replace cartridge with a warning sends no meter
// command.
TEST_F(ViewsTest, TheInkMetersHearNothingWhileTheBandIsDisabled) {
  views.ChangeDialogType(STM_DLGTYPE_HIDEPROGRESS);
  auto status = Status(Reply{0x00, 0x05, {0x10}, {kReplace, 40}});
  meterCalls.clear();
  views.SetViewStatus(status.get(), CProgressInfo{});
  EXPECT_TRUE(meterCalls.empty());
}

TEST_F(ViewsTest, TheLabelsNameTheCartridgesOfTheLayout) {
  EXPECT_EQ(L"Black", Text(IDC_INK_NAME_BLACK));
  EXPECT_EQ(L"Color", Text(IDC_INK_NAME_COLOR));
}

// The button is enabled after a ready status and must go grey once a status reports the port as
// busy.
TEST_F(ViewsTest, TheCartridgeInformationButtonWaitsWhileThePortIsInUse) {
  views.ChangeDialogType(STM_DLGTYPE_DETAIL);
  auto ready = Status(Reply{});
  views.SetViewStatus(ready.get(), CProgressInfo{});
  EXPECT_TRUE(Enabled(IDC_CSICINFO_BTN));
  // Status 16 with the record of a reply: the port is held by another program.
  const Bytes bytes = Reply{}.Build();
  // This is a separate CStatusInfo that is never initialised with the models file, and it is
  // called with the same local channel that the fixture uses.
  CStatusInfo info;
  std::unique_ptr<CPrinterStatus> inUse(
      info.CreateStatusObject(0x10000005, bytes.data(), static_cast<int>(bytes.size()), 16, 0, false));
  ASSERT_TRUE(inUse);
  views.SetViewStatus(inUse.get(), CProgressInfo{});
  EXPECT_FALSE(Enabled(IDC_CSICINFO_BTN));
}

// Job() reports 95 seconds left, which shows as whole minutes; the case below switches to 40
// seconds to reach the text for times under a minute.
TEST_F(ViewsTest, TheProgressBandShowsTheJob) {
  views.ChangeDialogType(STM_DLGTYPE_PROGRESS);
  auto status = Status(Reply{0x07});
  CProgressInfo job = Job(12, L"Quarterly report.pdf", 3, 12);
  views.SetViewStatus(status.get(), job);
  EXPECT_EQ(L"Quarterly report.pdf", Text(IDC_PRN_DOCUMENT));
  EXPECT_EQ(L"Sheet 3 of 12", Text(IDC_PRN_PAGES));
  EXPECT_EQ(L"About 1 min left", Text(IDC_PRN_REMAIN));
  EXPECT_EQ(L"Media type : Plain paper\r\nPaper size : A4 210 x 297 mm\r\n", Text(IDC_PRN_PAPER));
  EXPECT_EQ(L"&Pause", Text(IDC_PRNPAUSE_BTN));
  EXPECT_TRUE(Enabled(IDC_PRNSTOP_BTN));
  EXPECT_TRUE(Enabled(IDC_PRNPAUSE_BTN));
  const CBarControl* bar = views.Progress().Bar();
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(12, bar->Fields().maximum);
  EXPECT_EQ(3, bar->Fields().value);
  EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), bar->Fields().bar);

  // Seconds under a minute; paused; the paper text stays while its codes do.
  job.record.dwRemainingTime = 40;
  job.record.dwJobStatus = pm::kStatusPaused;
  // Only the media name changes here, not the paper codes, so the text shown must stay as it was;
  // the next step changes code 0 from 1 to 9 and the new name appears.
  wcscpy(job.record.szMediaType, L"Photo paper");
  views.SetViewStatus(status.get(), job);
  EXPECT_EQ(L"About 40 s left", Text(IDC_PRN_REMAIN));
  EXPECT_EQ(L"&Resume", Text(IDC_PRNPAUSE_BTN));
  EXPECT_EQ(L"Media type : Plain paper\r\nPaper size : A4 210 x 297 mm\r\n", Text(IDC_PRN_PAPER));
  job.record.wPaperCodes[0] = 9;
  views.SetViewStatus(status.get(), job);
  EXPECT_EQ(L"Media type : Photo paper\r\nPaper size : A4 210 x 297 mm\r\n", Text(IDC_PRN_PAPER));

  // No remaining time reported: nothing shown.
  job.record.dwRemainingTimeValid = 0;
  views.SetViewStatus(status.get(), job);
  EXPECT_EQ(L"", Text(IDC_PRN_REMAIN));

  // The commands switch the job buttons off; only a new job brings them back.
  views.EnableJobButtons(false);
  views.SetViewStatus(status.get(), job);
  EXPECT_FALSE(Enabled(IDC_PRNSTOP_BTN));
  views.SetViewStatus(status.get(), Job(13, L"Letter.docx", 0, 2));
  EXPECT_TRUE(Enabled(IDC_PRNSTOP_BTN));
  EXPECT_TRUE(Enabled(IDC_PRNPAUSE_BTN));
}

// A job status of kStatusNoPause leaves Stop usable but greys Pause.
TEST_F(ViewsTest, AJobThatCannotBePausedOffersNoPause) {
  views.ChangeDialogType(STM_DLGTYPE_PROGRESS);
  CProgressInfo job = Job(21, L"Form.pdf", 1, 2);
  job.record.dwJobStatus = pm::kStatusNoPause;
  views.SetViewStatus(nullptr, job);
  EXPECT_TRUE(Enabled(IDC_PRNSTOP_BTN));
  EXPECT_FALSE(Enabled(IDC_PRNPAUSE_BTN));
}

// For each status number: the title, the picture's frames, interval and overlay icon, and whether
// the troubleshooting button and its icon are shown; the button is enabled exactly when it is
// shown.
TEST_F(ViewsTest, TheMessageBandShowsTheStatusTitleTextAndPicture) {
  struct Case {
    int number;
    const wchar_t* title;
    std::vector<int> frames;
    UINT interval;
    int icon;
    bool trouble;
  };
  const Case cases[] = {
      {1, L"Ready", {759}, 750, 511, false},
      {43, L"Maintenance Required", {8221, 8222}, 750, 512, false},
      {5, L"Paper Out", {760}, 750, 512, false},
      {6, L"Paper Jam", {752}, 750, 512, true},  // step guide 11012 of the library
  };
  views.ChangeDialogType(STM_DLGTYPE_POPUP);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    auto status = StatusNumber(c.number);
    ASSERT_TRUE(status);
    views.SetViewStatus(status.get(), CProgressInfo{});
    EXPECT_EQ(c.title, Text(IDC_STATUS_TITLE));
    EXPECT_FALSE(Text(IDC_STATUS_MESSAGE).empty());
    const CPictureControl* picture = views.Message().Picture();
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(c.frames, picture->Frames());
    EXPECT_EQ(c.interval, picture->IntervalMs());
    EXPECT_EQ(c.icon, picture->OverlayIconId());
    EXPECT_EQ(c.trouble, Shown(IDC_TROUBLE_SHOOT_BTN));
    EXPECT_EQ(c.trouble, Shown(IDC_TROUBLE_ICON));
    EXPECT_EQ(c.trouble, Enabled(IDC_TROUBLE_SHOOT_BTN));
  }
}

// Error 0x05 with black at 0 and colour at 60 gives status 2, and the message lists only the empty
// black cartridge.
TEST_F(ViewsTest, TheInkMessageNamesTheCartridges) {
  views.ChangeDialogType(STM_DLGTYPE_POPUP);
  auto status = Status(Reply{0x00, 0x05, {}, {0, 60}});
  ASSERT_EQ(2, status->GetStatusNo());
  views.SetViewStatus(status.get(), CProgressInfo{});
  EXPECT_EQ(L"Ink Out", Text(IDC_STATUS_TITLE));
  EXPECT_EQ(L"Ink is out. Replace the following ink cartridge:\r\nBlack ink cartridge: SXI-10BK/SXI-11BK\r\n",
            Text(IDC_STATUS_MESSAGE));
}

// With no job the line shows the name from the reply's job field; a job record with the same id
// takes its place, and a name too wide for the line is cut and ends in "...".
TEST_F(ViewsTest, TheDocumentLineNamesTheJob) {
  views.ChangeDialogType(STM_DLGTYPE_POPUP);
  auto status = Status(Reply{0x07, -1, {}, {50, 50}, 44, "From the printer.txt"});
  views.SetViewStatus(status.get(), CProgressInfo{});
  EXPECT_EQ(L"From the printer.txt", Text(IDC_STATUS_DOCUMENT));
  views.SetViewStatus(status.get(), Job(44, L"From the meter.txt", 1, 1));
  EXPECT_EQ(L"From the meter.txt", Text(IDC_STATUS_DOCUMENT));
  // Too long for the line: cut with "...".
  const std::wstring longName(60, L'W');
  views.SetViewStatus(status.get(), Job(44, longName.c_str(), 1, 1));
  const std::wstring shown = Text(IDC_STATUS_DOCUMENT);
  EXPECT_LT(shown.size(), longName.size());
  EXPECT_EQ(L"...", shown.substr(shown.size() - 3));
}

// --- Tips -------------------------------------------------------------------

class TipsTest : public ViewsTest {
 protected:
  // Sends the tip timer's WM_TIMER straight to the tip text, so each call is one synchronous tick
  // and no real time passes.
  void Tick(int times) {
    for (int i = 0; i < times; ++i) SendMessageW(Item(IDC_TIP_TEXT), WM_TIMER, CTipView::kTipTimer, 0);
  }
  size_t Index() const { return views.Tip().CurrentIndex(); }
};

// The library's count of 6 includes the special tip, which stays out of the list until low ink
// brings it in, so five tips are listed.
TEST_F(TipsTest, TheListComesFromTheResourceLibrary) {
  // Count 6 with the special tip: five tips of their own.
  ASSERT_EQ(5u, views.Tip().Tips().size());
  EXPECT_EQ(L"2001", views.Tip().Tips()[0].help);
  EXPECT_FALSE(views.Tip().SpecialTipListed());
}

// The test does not assume that the rotation starts at index 0; at() counts steps from wherever it
// begins, modulo the five tips.
TEST_F(TipsTest, EveryFifthTickShowsTheNextTip) {
  views.ChangeDialogType(STM_DLGTYPE_PROGRESS);
  auto status = Status(Reply{0x07});
  CProgressInfo job = Job(5, L"Map.pdf", 1, 10);
  views.SetViewStatus(status.get(), job);
  const size_t count = views.Tip().Tips().size();
  ASSERT_EQ(5u, count);
  const size_t first = Index();
  const auto at = [&](size_t steps) { return (first + steps) % count; };
  EXPECT_EQ(views.Tip().Tips()[first].text, Text(IDC_TIP_TEXT));
  Tick(4);
  EXPECT_EQ(first, Index());
  Tick(1);
  EXPECT_EQ(at(1), Index());
  EXPECT_EQ(views.Tip().Tips()[at(1)].text, Text(IDC_TIP_TEXT));

  // 14 seconds or less to go: the tip stays.
  job.record.dwRemainingTime = 14;
  views.SetViewStatus(status.get(), job);
  Tick(10);
  EXPECT_EQ(at(1), Index());
  job.record.dwRemainingTime = 15;
  views.SetViewStatus(status.get(), job);
  Tick(5);
  EXPECT_EQ(at(2), Index());

  // A new job moves on at once and starts the count again.
  Tick(3);
  views.SetViewStatus(status.get(), Job(6, L"Next.pdf", 0, 1));
  EXPECT_EQ(at(3), Index());
  Tick(4);
  EXPECT_EQ(at(3), Index());
  Tick(1);
  EXPECT_EQ(at(4), Index());
  // After the last tip comes the first.
  Tick(5 * (count - 1 - at(4)));
  EXPECT_EQ(count - 1, Index());
  Tick(5);
  EXPECT_EQ(0u, Index());
}

// Low black ink (4) adds the special tip, help "2000", at the end of the list, but only while a
// job is present; repeating the same status does not add it twice, and a status with no warnings
// and levels of 90 and 60 removes it again.
TEST_F(TipsTest, TheSpecialTipJoinsWithLowInkAndLeavesWhenAllIsClear) {
  views.ChangeDialogType(STM_DLGTYPE_PROGRESS);
  const CProgressInfo job = Job(8, L"Photo.jpg", 1, 3);
  auto low = Status(Reply{0x07, -1, {0x10}, {4, 60}});
  views.SetViewStatus(low.get(), CProgressInfo{});  // no job: no change
  EXPECT_FALSE(views.Tip().SpecialTipListed());
  views.SetViewStatus(low.get(), job);
  ASSERT_TRUE(views.Tip().SpecialTipListed());
  ASSERT_EQ(6u, views.Tip().Tips().size());
  EXPECT_EQ(L"2000", views.Tip().Tips().back().help);
  views.SetViewStatus(low.get(), job);
  EXPECT_EQ(6u, views.Tip().Tips().size()) << "joins once";

  auto clear = Status(Reply{0x07, -1, {}, {90, 60}});
  views.SetViewStatus(clear.get(), job);
  EXPECT_FALSE(views.Tip().SpecialTipListed());
  EXPECT_EQ(5u, views.Tip().Tips().size());
}

// Leaving the progress type stops the rotation and sets the index back to 0.
TEST_F(TipsTest, HidingTheBandStopsTheRotationAndStartsOver) {
  views.ChangeDialogType(STM_DLGTYPE_PROGRESS);
  views.SetViewStatus(nullptr, Job(9, L"A.pdf", 1, 2));
  Tick(5);
  EXPECT_NE(0u, Index());
  views.ChangeDialogType(STM_DLGTYPE_DETAIL);
  EXPECT_EQ(0u, Index());
}

// Only digits, optionally with spaces around them, count; empty, signed or suffixed text gives 0.
// Values from 101 up, including one too big for an int, give kMaxTips, while 100 is kept as it is.
TEST(TipCount, OnlyAPlainNumberCounts) {
  struct Case {
    const wchar_t* text;
    int count;
  };
  for (const Case& c : {Case{L"6", 6}, Case{L" 12 ", 12}, Case{L"0", 0}, Case{L"", 0}, Case{L"many", 0},
                        Case{L"7x", 0}, Case{L"-3", 0}, Case{L"99999999999999999999", CTipView::kMaxTips},
                        Case{L"100", 100}, Case{L"101", CTipView::kMaxTips}}) {
    EXPECT_EQ(c.count, ParseTipCount(c.text)) << c.text;
  }
}

}  // namespace
}  // namespace views_test
