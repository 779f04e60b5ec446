// What the views make of input they cannot use: a library that has the
// template but no texts, pictures or icons; a dialog without the band
// markers; a status with more cartridges than the band has meters; jobs
// that count oddly.
#include "views_fixture.h"

#include "core/controls/picturecontrol.h"
#include "kit/resources/sxres_ids.h"
#include "tests/support/test_paths.h"

namespace views_test {
namespace {

HMODULE BareResources() {
  static HMODULE module = LoadLibraryW((stmtest::ProgramFolder() + L"views_bare_res.dll").c_str());
  return module;
}

// Every child's text, for checks that nothing half-filled shows.
std::vector<std::wstring> AllTexts(HWND dialog) {
  std::vector<std::wstring> out;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t text[1024];
    const int n = GetWindowTextW(child, text, 1024);
    out.emplace_back(text, n > 0 ? n : 0);
  }
  return out;
}

TEST_F(ViewsTest, ALibraryWithoutTextsLeavesEmptyWhatItCannotFill) {
  ASSERT_NE(nullptr, BareResources());
  ASSERT_TRUE(Open(BareResources()));
  views.SetFlags(true, true, true);
  auto status = Status(Reply{0x00, 0x05, {0x10}, {0, 40}, 3, "Doc"});
  ASSERT_TRUE(status);
  CProgressInfo job = Job(3, L"Doc.pdf", 2, 9);
  job.record.dwJobStatus = pm::kStatusPaused;

  for (int type : {STM_DLGTYPE_POPUP, STM_DLGTYPE_DETAIL, STM_DLGTYPE_PROGRESS}) {
    SCOPED_TRACE(type);
    views.ChangeDialogType(type);
    views.SetViewStatus(status.get(), job);
    Settle();
    for (const std::wstring& text : AllTexts(Hwnd())) EXPECT_EQ(std::wstring::npos, text.find(L'%')) << text;
    EXPECT_EQ(L"", Text(IDC_STATUS_TITLE));
    EXPECT_EQ(L"", Text(IDC_STATUS_MESSAGE));
    EXPECT_EQ(L"", Text(IDC_PRN_PAGES));
    EXPECT_EQ(L"", Text(IDC_PRN_REMAIN));
    EXPECT_EQ(L"", Text(IDC_PRN_PAPER));
    EXPECT_FALSE(Shown(IDC_PRNPAUSE_BTN));
    EXPECT_FALSE(Shown(IDC_PRN_INKORDER));
    EXPECT_FALSE(Shown(IDC_BTN_INKORDER));
    EXPECT_FALSE(Shown(IDOK));
    EXPECT_FALSE(Shown(IDC_SUB_BTN));
    EXPECT_FALSE(Shown(IDC_STATUS_LOGO));
    EXPECT_TRUE(views.Message().Picture()->Frames().empty());
    EXPECT_EQ(L"", Text(IDC_TIP_TEXT));
    EXPECT_FALSE(Enabled(IDC_TIP_HELP_BTN));
  }
  EXPECT_TRUE(views.Tip().Tips().empty());
  wchar_t caption[128];
  GetWindowTextW(Hwnd(), caption, 128);
  EXPECT_STREQ(L"Sample Inkjet Local - USB001", caption);
  views.ChangeDialogType(STM_DLGTYPE_DETAIL);
  GetWindowTextW(Hwnd(), caption, 128);
  EXPECT_STREQ(L"Sample Inkjet Local", caption) << "no caption string: the printer's name alone";
}

TEST_F(ViewsTest, ADialogWithoutBandMarkersFailsTheViews) {
  Close();
  gui::CDialogHost other(gui::SampleResources(), IDD_CONTROLS_TEST);
  ASSERT_NE(nullptr, other.Hwnd());
  CDialogView fresh;
  CViewInitData init;
  init.printerName = kPrinter;
  EXPECT_FALSE(fresh.Initialize(other.Hwnd(), gui::SampleResources(), init));
}

TEST_F(ViewsTest, MoreCartridgesThanMetersClearTheMeters) {
  views.ChangeDialogType(STM_DLGTYPE_DETAIL);
  auto three = Status(Reply{0x04, -1, {}, {50, 40, 30}});
  ASSERT_TRUE(three);
  meterCalls.clear();
  views.SetViewStatus(three.get(), CProgressInfo{});
  EXPECT_TRUE(views.InkTank().IsStale());
  EXPECT_EQ((std::vector<MeterCall>{{IDC_INK_METER_BLACK, VIM_BACKGROUND, false},
                                    {IDC_INK_METER_COLOR, VIM_BACKGROUND, false}}),
            meterCalls);
  // A status without a record does the same once; a fitting one draws again.
  meterCalls.clear();
  auto none = StatusNumber(1000);
  views.SetViewStatus(none.get(), CProgressInfo{});
  EXPECT_TRUE(meterCalls.empty());
  auto two = Status(Reply{});
  views.SetViewStatus(two.get(), CProgressInfo{});
  EXPECT_FALSE(views.InkTank().IsStale());
  ASSERT_EQ(2u, meterCalls.size());
  EXPECT_EQ(VIM_TANK_VALUE, meterCalls[0].code);
}

TEST_F(ViewsTest, JobsThatCountOddly) {
  views.ChangeDialogType(STM_DLGTYPE_PROGRESS);
  const CBarControl* bar = views.Progress().Bar();
  ASSERT_NE(nullptr, bar);
  // No total: an empty bar of 100 and no sheet text.
  views.SetViewStatus(nullptr, Job(1, L"Empty.pdf", 5, 0));
  EXPECT_EQ(100, bar->Fields().maximum);
  EXPECT_EQ(0, bar->Fields().value);
  EXPECT_EQ(L"", Text(IDC_PRN_PAGES));
  // More done than in total: the total.
  views.SetViewStatus(nullptr, Job(1, L"Over.pdf", 30, 12));
  EXPECT_EQ(12, bar->Fields().maximum);
  EXPECT_EQ(12, bar->Fields().value);
  EXPECT_EQ(L"Sheet 12 of 12", Text(IDC_PRN_PAGES));
  // Counts beyond what an int holds.
  views.SetViewStatus(nullptr, Job(1, L"Huge.pdf", 0xFFFFFFF0u, 0xFFFFFFFFu));
  EXPECT_EQ(100, bar->Fields().maximum);
  // A document name that fills its field without a terminating zero.
  CProgressInfo full = Job(2, L"", 1, 1);
  std::fill(std::begin(full.record.szDocument), std::end(full.record.szDocument), L'Z');
  views.SetViewStatus(nullptr, full);
  EXPECT_FALSE(Text(IDC_PRN_DOCUMENT).empty());
  // No job at all: everything empty.
  views.SetViewStatus(nullptr, CProgressInfo{});
  EXPECT_EQ(L"", Text(IDC_PRN_DOCUMENT));
  EXPECT_EQ(L"", Text(IDC_PRN_PAGES));
  EXPECT_EQ(0, bar->Fields().value);
}

}  // namespace
}  // namespace views_test
