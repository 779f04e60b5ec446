// Dialog types: which bands show, how they stack, the window's size, style,
// system menu and caption, and the button types the button band shows.
#include "views_fixture.h"

namespace views_test {
namespace {

// Every control of a band that the band shows.
std::vector<HWND> ShownControlsOf(HWND dialog, const CStatusBand& band) {
  // Goes through the dialog's direct children, skips those without the visible style, and keeps
  // the ones the band claims as its own.
  std::vector<HWND> out;
  int width = 0, height = 0;
  band.GetSize(&width, &height);
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE)) continue;
    if (band.Owns(child)) out.push_back(child);
  }
  return out;
}

RECT ClientRectOf(HWND dialog, HWND child) {
  RECT rc;
  GetWindowRect(child, &rc);
  // MapWindowPoints with a count of 2 converts both corners of the RECT from screen to dialog
  // client coordinates.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

TEST_F(ViewsTest, EachDialogTypeShowsTheBandsOfItsTableStackedWithoutGaps) {
  auto status = Status(Reply{});
  ASSERT_TRUE(status);
  // DETAIL comes again at the end to check that the views come back from the hidden progress type.
  for (int type : {STM_DLGTYPE_POPUP, STM_DLGTYPE_DETAIL, STM_DLGTYPE_PROGRESS, STM_DLGTYPE_HIDEPROGRESS,
                   STM_DLGTYPE_DETAIL}) {
    SCOPED_TRACE(type);
    views.ChangeDialogType(type);
    views.SetViewStatus(status.get(), Job(7, L"Report.pdf", 1, 4));
    Settle();
    ASSERT_EQ(type, views.DialogType());

    int y = 0;
    for (int i = 0; i < CDialogView::kBandCount; ++i) {
      const CStatusBand& band = views.Band(i);
      // Dialog types start at 1, so type - 1 selects the row of the table.
      const CBandState& want = BandVisibilityTable[type - 1][i];
      EXPECT_EQ(want.shown, band.IsShown()) << "band " << i;
      EXPECT_EQ(want.enabled, band.IsEnabled()) << "band " << i;
      // A mode of zero in the table means the mode is left unchecked.
      if (want.mode) EXPECT_EQ(want.mode, band.Mode()) << "band " << i;
      const std::vector<HWND> shown = ShownControlsOf(Hwnd(), band);
      if (!band.IsShown()) {
        EXPECT_TRUE(shown.empty()) << "a hidden band shows a control, band " << i;
        continue;
      }
      int width = 0, height = 0;
      band.GetSize(&width, &height);
      // y is the sum of the heights of the shown bands above, so each shown band must start
      // exactly where the previous one ends and each of its controls must start inside it.
      EXPECT_EQ(y, band.Origin().y) << "band " << i;
      for (HWND control : shown) {
        const RECT rc = ClientRectOf(Hwnd(), control);
        EXPECT_GE(rc.top, y) << "control " << GetDlgCtrlID(control);
        EXPECT_LT(rc.top, y + height) << "control " << GetDlgCtrlID(control);
      }
      y += height;
    }
    RECT client;
    GetClientRect(Hwnd(), &client);
    EXPECT_EQ(y, client.bottom) << "the window ends with its last band";
    RECT window;
    GetWindowRect(Hwnd(), &window);
    EXPECT_EQ(views.Height(), window.bottom - window.top);
    EXPECT_EQ(views.Width(), window.right - window.left);

    EXPECT_EQ(type != STM_DLGTYPE_HIDEPROGRESS, IsWindowVisible(Hwnd()) != 0);
    // Only the progress types, PROGRESS and any type after it, get a minimise box and an enabled
    // minimise item in the system menu.
    const bool progressTypes = type >= STM_DLGTYPE_PROGRESS;
    EXPECT_EQ(progressTypes, (GetWindowLongW(Hwnd(), GWL_STYLE) & WS_MINIMIZEBOX) != 0);
    HMENU menu = GetSystemMenu(Hwnd(), FALSE);
    EXPECT_EQ(progressTypes, (GetMenuState(menu, SC_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED) == 0);
  }
}

TEST_F(ViewsTest, TheDetailHidesTheDocumentLineAndLetsTheMessageTakeItsPlace) {
  views.ChangeDialogType(STM_DLGTYPE_POPUP);
  RECT popup = ClientRectOf(Hwnd(), Item(IDC_STATUS_MESSAGE));
  EXPECT_TRUE(Shown(IDC_STATUS_DOCUMENT));
  views.ChangeDialogType(STM_DLGTYPE_DETAIL);
  RECT detail = ClientRectOf(Hwnd(), Item(IDC_STATUS_MESSAGE));
  EXPECT_FALSE(Shown(IDC_STATUS_DOCUMENT));
  // The message grows down at least to where the hidden document line ended, and becomes taller
  // than it was in the pop-up.
  EXPECT_GE(detail.bottom, ClientRectOf(Hwnd(), Item(IDC_STATUS_DOCUMENT)).bottom);
  EXPECT_GT(detail.bottom - detail.top, popup.bottom - popup.top);
  // The cartridge information belongs to the detail only.
  EXPECT_TRUE(Shown(IDC_CSICINFO_BTN));
  EXPECT_FALSE(Shown(IDC_INK_HEADING));
  views.ChangeDialogType(STM_DLGTYPE_POPUP);
  EXPECT_FALSE(Shown(IDC_CSICINFO_BTN));
  EXPECT_TRUE(Shown(IDC_INK_HEADING));
}

// main and sub are the button types the views report, with 0 meaning no sub button. closeItem says
// whether the system menu's Close item is enabled, which goes together with a main button of type
// 1600.
TEST_F(ViewsTest, ButtonTypesFollowTheRulesOfEachType) {
  struct Case {
    int type;
    int statusNumber;
    bool network;
    int main;  // type shown, 0: hidden
    int sub;
    const wchar_t* mainText;
    bool closeItem;
  };
  const Case cases[] = {
      // 1622 (stop with reset): the pop-up offers it, the detail closes.
      {STM_DLGTYPE_POPUP, 50, false, 1622, 0, L"Stop", false},
      {STM_DLGTYPE_DETAIL, 50, false, 1600, 0, L"Close", true},
      // 1601 and 1612 likewise.
      {STM_DLGTYPE_POPUP, 14, false, 1601, 0, L"Stop", false},
      {STM_DLGTYPE_DETAIL, 14, false, 1600, 0, L"Close", true},
      {STM_DLGTYPE_DETAIL, 34, false, 1600, 0, L"Close", true},
      // 1606 closes in the detail only on a network printer; 1608 stays.
      {STM_DLGTYPE_DETAIL, 5, false, 1606, 1608, L"Cancel", false},
      {STM_DLGTYPE_DETAIL, 5, true, 1600, 1608, L"Close", true},
      {STM_DLGTYPE_POPUP, 5, true, 1606, 1608, L"Cancel", false},
      // Ready: close, no sub button.
      {STM_DLGTYPE_POPUP, 1, false, 1600, 0, L"Close", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " status " << c.statusNumber << " net " << c.network);
    views.ChangeDialogType(c.type);
    auto status = StatusNumber(c.statusNumber, c.network);
    ASSERT_TRUE(status);
    // SetViewStatus returns 1 for every one of these cases.
    EXPECT_EQ(1, views.SetViewStatus(status.get(), CProgressInfo{}));
    EXPECT_EQ(c.main, views.MainButtonType());
    EXPECT_EQ(c.sub, views.SubButtonType());
    EXPECT_TRUE(Shown(IDOK));
    EXPECT_EQ(c.mainText, Text(IDOK));
    EXPECT_TRUE(Enabled(IDOK));
    EXPECT_EQ(c.sub != 0, Shown(IDC_SUB_BTN));
    if (c.sub) EXPECT_EQ(L"Resume", Text(IDC_SUB_BTN));
    const UINT close = GetMenuState(GetSystemMenu(Hwnd(), FALSE), SC_CLOSE, MF_BYCOMMAND);
    EXPECT_EQ(c.closeItem, (close & MF_GRAYED) == 0);
    // The pop-up's default is the sub button when there is one.
    const int defId = LOWORD(SendMessageW(Hwnd(), DM_GETDEFID, 0, 0));
    // With a sub button the pop-up makes it the default; in every other case the default is IDOK.
    EXPECT_EQ(c.type == STM_DLGTYPE_POPUP && c.sub ? IDC_SUB_BTN : IDOK, defId);
  }
}

// A status set before any type change is kept, and the pop-up shows its buttons when it first
// appears; a status taken in the progress type is likewise used when the pop-up returns.
TEST_F(ViewsTest, TheFirstTypeShowsTheButtonsOfAStatusThatCameBeforeIt) {
  auto status = StatusNumber(50);  // 1622
  views.SetViewStatus(status.get(), CProgressInfo{});
  views.ChangeDialogType(STM_DLGTYPE_POPUP);
  EXPECT_EQ(1622, views.MainButtonType());
  EXPECT_EQ(L"Stop", Text(IDOK));
  // A status taken in the progress type counts when the pop-up comes back.
  views.ChangeDialogType(STM_DLGTYPE_PROGRESS);
  auto ready = StatusNumber(1);
  views.SetViewStatus(ready.get(), CProgressInfo{});
  views.ChangeDialogType(STM_DLGTYPE_POPUP);
  EXPECT_EQ(1600, views.MainButtonType());
  EXPECT_EQ(L"Close", Text(IDOK));
}

TEST_F(ViewsTest, AnyTypeButTheDetailClosesTheCartridgeInformation) {
  struct Receiver {
    // Counts WM_CLOSE in the window's user data and returns 0 without calling DefWindowProcW, so
    // the window survives and every later close is counted too.
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
      if (message == WM_CLOSE) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, GetWindowLongPtrW(hwnd, GWLP_USERDATA) + 1);
        return 0;
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
  };
  WNDCLASSW wc{};
  wc.lpfnWndProc = &Receiver::Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ViewsTestCartridgeDialog";
  RegisterClassW(&wc);
  HWND cartridge = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   wc.hInstance, nullptr);
  ASSERT_NE(nullptr, cartridge);
  const auto closes = [&] {
    // Waiting until idle first ensures that a close sent as a posted message is counted before the
    // count is read.
    EXPECT_TRUE(gui::WaitIdle()) << "not settled yet";
    return GetWindowLongPtrW(cartridge, GWLP_USERDATA);
  };
  views.SetCartridgeDialog(cartridge);
  views.ChangeDialogType(STM_DLGTYPE_DETAIL);
  EXPECT_EQ(0, closes());
  views.ChangeDialogType(STM_DLGTYPE_POPUP);
  EXPECT_EQ(1, closes());
  views.ChangeDialogType(STM_DLGTYPE_POPUP);
  EXPECT_EQ(1, closes()) << "no change of type, nothing closed";
  DestroyWindow(cartridge);
  views.SetCartridgeDialog(nullptr);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

// Returns an empty string when the window has no text or the call fails.
std::wstring Caption(HWND hwnd) {
  wchar_t text[256];
  const int n = GetWindowTextW(hwnd, text, 256);
  return std::wstring(text, n > 0 ? n : 0);
}

TEST_F(ViewsTest, TitlesAndTheProgressCaptionOfAMinimisedWindow) {
  auto status = Status(Reply{0x07});
  views.ChangeDialogType(STM_DLGTYPE_DETAIL);
  EXPECT_EQ(L"Printer Status : Sample Inkjet Local", Caption(Hwnd()));
  views.ChangeDialogType(STM_DLGTYPE_PROGRESS);
  EXPECT_EQ(L"Sample Inkjet Local - USB001", Caption(Hwnd()));

  ShowWindow(Hwnd(), SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(Hwnd()));
  struct Case {
    DWORD done, total;
    const wchar_t* caption;
  };
  // 5 of 20 gives 25%, 30 of 20 is capped at 100%, and 0 of 20 gives 0%; only a minimised progress
  // window shows the percentage.
  for (const Case& c : {Case{5, 20, L"(25%) Sample Inkjet Local - USB001"},
                        Case{30, 20, L"(100%) Sample Inkjet Local - USB001"},
                        Case{0, 20, L"(0%) Sample Inkjet Local - USB001"}}) {
    views.SetViewStatus(status.get(), Job(3, L"Holiday.jpg", c.done, c.total));
    EXPECT_EQ(c.caption, Caption(Hwnd()));
  }
  // No page count: the caption stays as it was.
  views.SetViewStatus(status.get(), Job(3, L"Holiday.jpg", 0, 0));
  EXPECT_EQ(L"(0%) Sample Inkjet Local - USB001", Caption(Hwnd()));

  // A change of type restores the window and its title.
  views.ChangeDialogType(STM_DLGTYPE_POPUP);
  EXPECT_FALSE(IsIconic(Hwnd()));
  EXPECT_EQ(L"Printer Status : Sample Inkjet Local", Caption(Hwnd()));
}

TEST_F(ViewsTest, APrinterKnownByItsPortIsTitledByThePort) {
  // With an empty printer name, the port name takes its place in both captions.
  ASSERT_TRUE(Open(gui::SampleResources(), L"", L"USB001"));
  views.ChangeDialogType(STM_DLGTYPE_DETAIL);
  EXPECT_EQ(L"Printer Status : USB001", Caption(Hwnd()));
  views.ChangeDialogType(STM_DLGTYPE_PROGRESS);
  EXPECT_EQ(L"USB001", Caption(Hwnd()));
}

TEST_F(ViewsTest, FoldingTheTipsShortensTheWindow) {
  views.ChangeDialogType(STM_DLGTYPE_PROGRESS);
  const int unfolded = views.Height();
  // ToggleTips returns the new state, and folding hides the tip text and help button while the
  // tips button stays visible.
  EXPECT_FALSE(views.ToggleTips());
  EXPECT_LT(views.Height(), unfolded);
  EXPECT_FALSE(Shown(IDC_TIP_TEXT));
  EXPECT_FALSE(Shown(IDC_TIP_HELP_BTN));
  EXPECT_TRUE(Shown(IDC_TIPS_BTN));
  EXPECT_TRUE(views.ToggleTips());
  EXPECT_EQ(unfolded, views.Height());
  EXPECT_TRUE(Shown(IDC_TIP_TEXT));
}

TEST_F(ViewsTest, DisplayTipsOfTheMonitoringKeyDecidesTheFirstState) {
  HKEY key = nullptr;
  // DisplayTips = 0 is written before Open, because the views read it while being initialised;
  // TearDown deletes the key afterwards.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, monitorKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                           nullptr, &key, nullptr));
  const DWORD off = 0;
  RegSetValueExW(key, L"DisplayTips", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof(off));
  RegCloseKey(key);
  ASSERT_TRUE(Open(gui::SampleResources()));
  EXPECT_FALSE(views.Tip().TipsShown());
}

}  // namespace
}  // namespace views_test
