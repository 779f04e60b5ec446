// The cartridge notices as the user meets them: each variant of the sample
// resource library opened for the sample printer, answered by a second
// thread the way a user would, with what it shows, what its Help and
// how-to-buy buttons open (through a recording opener) and what it leaves
// behind.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/consumables/csicnotice.h"
#include "core/consumables/csicnoticeres.h"
#include "foundation/baseinfo.h"
#include "foundation/datreader.h"
#include "foundation/drvfiles.h"
#include "foundation/shellopen.h"
#include "tests/support/gui_harness.h"
#include "tests/support/wait_until.h"

namespace gui = stmtest::gui;

namespace {

// SetUpTestSuite reads the driver arguments of this printer, so the suite needs it installed.
const wchar_t kPrinter[] = L"Sample Inkjet Local";
// The answering thread finds the notice by this caption and by the standard dialog class "#32770".
const wchar_t kCaption[] = L"Ink Cartridge Notice";

// SetUp installs this opener in place of the shell opener, so Help and how-to-buy clicks are
// recorded instead of launched. Only documents and help files opened by file name are recorded;
// the context-ID help calls do nothing.
class CRecordingOpener : public CShellOpener {
 public:
  INT_PTR OpenDocument(HWND, const std::wstring& target) override {
    opened.push_back(L"document " + target);
    return 33;
  }
  HWND OpenHtmlHelp(const std::wstring&, DWORD) override { return nullptr; }
  bool OpenWinHelp(const std::wstring&, DWORD) override { return false; }
  HWND OpenHtmlHelpTopic(const std::wstring& file) override {
    opened.push_back(L"htmlhelp " + file);
    return nullptr;
  }
  bool OpenWinHelpFile(const std::wstring& file) override {
    opened.push_back(L"winhelp " + file);
    return true;
  }
  std::vector<std::wstring> opened;
};

// The buffer starts zeroed, so a control that cannot be read gives an empty string. Text is cut at
// 511 characters.
std::wstring ItemText(HWND dialog, int id) {
  wchar_t text[512] = {};
  GetDlgItemTextW(dialog, id, text, 512);
  return text;
}

// GetDlgItem returns null for a missing control, and IsWindowVisible of null is false, so a
// missing control counts as hidden.
bool ItemVisible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

// What the answering thread saw.
struct Seen {
  // Stays null when the notice was never found, and the test then asserts on that.
  HWND notice = nullptr;
  std::wstring cartridge[2];
  std::wstring main;
  bool help = false;
  bool buy = false;
};

// Each test runs on the test desktop with the sample resources, the sample bitmaps and the
// recording opener in place.
class CartridgeNotice : public ::testing::Test {
 protected:
  // This runs once for the suite. It loads the printer's driver, port and model into the shared
  // BaseInfo that the notice reads.
  static void SetUpTestSuite() {
    CDriverArguments args;
    ASSERT_TRUE(GetDriverArguments(kPrinter, args));
    BaseInfo().SetPrinterInformation(kPrinter, args.driver.c_str(), args.port.c_str(), args.modelId.c_str(),
                                     nullptr, nullptr, nullptr, nullptr);
  }
  void SetUp() override {
    ASSERT_TRUE(gui::EnterTestDesktop());
    // The previous instances are saved so TearDown can put them back, because BaseInfo is shared
    // by every test.
    m_previousResources = BaseInfo().m_hResourceInstance;
    m_previousBitmaps = BaseInfo().m_hBitmapInstance;
    BaseInfo().m_hResourceInstance = gui::SampleResources();
    // The bitmap DLL is loaded as a data file, so only its resources are used and none of its code
    // runs. If loading fails the handle is null, and TearDown frees it only when it was set.
    m_bitmaps = LoadLibraryExW((gui::ProgramFolder() + L"sxbmp.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    BaseInfo().m_hBitmapInstance = m_bitmaps;
    shellopen_testing::SetShellOpener(&m_opener);
  }
  void TearDown() override {
    // The opener is unhooked first, because m_opener is a member that dies with the fixture.
    shellopen_testing::SetShellOpener(nullptr);
    BaseInfo().m_hResourceInstance = m_previousResources;
    BaseInfo().m_hBitmapInstance = m_previousBitmaps;
    if (m_bitmaps) FreeLibrary(m_bitmaps);
  }

  // Shows the notice on this thread while `act` answers it on another once
  // it is up and painted.
  INT_PTR Show(const CNoticeChoice& choice, const int32_t flags[2], const std::function<void(HWND, Seen&)>& act,
               Seen& seen) {
    // The lambda captures by reference. join() comes before the return, so choice, act and seen
    // outlive the thread.
    std::thread answerer([&] {
      // The answering thread enters the test desktop itself, as the showing thread did in SetUp.
      gui::EnterTestDesktop();
      HWND notice = nullptr;
      // Up once it shows itself with its texts in place.
      stmtest::WaitUntil([&] {
        notice = FindWindowW(L"#32770", kCaption);
        // The main text must also be visible, not just the window. This way the texts are read
        // only after the notice has filled them in.
        if (notice != nullptr && IsWindowVisible(notice) && ItemVisible(notice, IDC_CSIC_NOTICE_MAIN)) return true;
        notice = nullptr;
        return false;
      });
      seen.notice = notice;
      // If the notice never showed, nothing is read and act is not called.
      if (notice == nullptr) return;
      (void)gui::WaitPainted(notice);
      seen.main = ItemText(notice, IDC_CSIC_NOTICE_MAIN);
      seen.cartridge[0] = ItemText(notice, IDC_CSIC_NOTICE_CARTRIDGE1);
      seen.cartridge[1] = ItemText(notice, IDC_CSIC_NOTICE_CARTRIDGE2);
      seen.help = ItemVisible(notice, IDC_CSIC_NOTICE_HELP);
      seen.buy = ItemVisible(notice, IDC_CSIC_NOTICE_BUY);
      act(notice, seen);
    });
    // This call shows the notice and returns its answer, which is IDOK or IDCANCEL in these tests,
    // once the answerer has closed it.
    const INT_PTR answer = ShowCartridgeNotice(nullptr, choice, flags, nullptr);
    answerer.join();
    return answer;
  }

  // The click is posted, so the answerer does not wait; the notice's thread handles it in its own
  // loop.
  static void Click(HWND notice, int id) { PostMessageW(notice, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

  CRecordingOpener m_opener;
  HINSTANCE m_previousResources = nullptr;
  HINSTANCE m_previousBitmaps = nullptr;
  HMODULE m_bitmaps = nullptr;
};

// Flags mark a failed black (index 0) and colour (index 1) cartridge. The failed ones fill the
// lines in that order, so {0,1} puts Color on the first line and leaves the second empty. Only
// variant 3 shows the buy button, and Help stays hidden because helpFlag is unset.
TEST_F(CartridgeNotice, EachVariantNamesTheFailedCartridgesAndAnswersOk) {
  struct Case {
    int variant;
    int32_t flags[2];
    const wchar_t* screen;
    const wchar_t* first;
    const wchar_t* second;
  } cases[] = {
      {0, {0, 1}, L"csic-notice-default-one", L"Color: SXI-10CL/SXI-11CL", L""},
      {0, {1, 1}, L"csic-notice-default-two", L"Black: SXI-10BK/SXI-11BK", L"Color: SXI-10CL/SXI-11CL"},
      {1, {1, 0}, L"csic-notice-2-one", L"Black: SXI-10BK/SXI-11BK", L""},
      {1, {1, 1}, L"csic-notice-2-two", L"Black: SXI-10BK/SXI-11BK", L"Color: SXI-10CL/SXI-11CL"},
      {2, {0, 1}, L"csic-notice-3-one", L"Color: SXI-10CL/SXI-11CL", L""},
      {2, {1, 1}, L"csic-notice-3-two", L"Black: SXI-10BK/SXI-11BK", L"Color: SXI-10CL/SXI-11CL"},
      {3, {1, 0}, L"csic-notice-4-one", L"Black: SXI-10BK/SXI-11BK", L""},
      {3, {1, 1}, L"csic-notice-4-two", L"Black: SXI-10BK/SXI-11BK", L"Color: SXI-10CL/SXI-11CL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "variant " << c.variant << " flags " << c.flags[0] << c.flags[1]);
    CNoticeChoice choice;
    choice.variant = c.variant;
    Seen seen;
    const INT_PTR answer = Show(choice, c.flags, [&](HWND notice, Seen&) {
      // Each variant and count is captured under its case name before OK is clicked.
      gui::SaveScreenshot(gui::CaptureWindow(notice), c.screen);
      Click(notice, IDC_CSIC_NOTICE_OK);
    }, seen);
    ASSERT_NE(nullptr, seen.notice);
    EXPECT_EQ(IDOK, answer);
    EXPECT_EQ(c.first, seen.cartridge[0]);
    EXPECT_EQ(c.second, seen.cartridge[1]);
    EXPECT_FALSE(seen.main.empty());
    EXPECT_FALSE(seen.help) << "no help flag";
    EXPECT_EQ(c.variant == 3, seen.buy);
  }
}

// Each variant is shown once first so that what the system caches on first use is already counted.
// Twelve more shows must then leave the GDI count unchanged.
TEST_F(CartridgeNotice, ClosedNoticesLeaveNoGdiObjectsBehind) {
  const int32_t flags[2] = {1, 1};
  CNoticeChoice choice;
  auto showOnce = [&](int variant) {
    choice.variant = variant;
    Seen seen;
    Show(choice, flags, [&](HWND notice, Seen&) { Click(notice, IDC_CSIC_NOTICE_OK); }, seen);
  };
  for (int variant = 0; variant < 4; ++variant) showOnce(variant);  // what the system caches on first use
  const int before = gui::GdiObjectCount();
  for (int round = 0; round < 3; ++round) {
    for (int variant = 0; variant < 4; ++variant) showOnce(variant);
  }
  EXPECT_EQ(before, gui::GdiObjectCount());
}

TEST_F(CartridgeNotice, CancelAndClosingAnswerCancel) {
  const int32_t flags[2] = {1, 0};
  // Case 0 clicks Cancel and case 1 posts WM_CLOSE; both must answer IDCANCEL.
  for (int how : {0, 1}) {
    Seen seen;
    const INT_PTR answer = Show(CNoticeChoice{}, flags, [&](HWND notice, Seen&) {
      if (how == 0) Click(notice, IDCANCEL);
      else PostMessageW(notice, WM_CLOSE, 0, 0);
    }, seen);
    EXPECT_EQ(IDCANCEL, answer);
  }
}

// The help file lives in the driver's InstallPath from the registry. Even with helpFlag set, Help
// stays hidden until that file exists.
TEST_F(CartridgeNotice, HelpShowsOnlyWithItsFileAndOpensByItsKind) {
  const std::wstring installPath =
      GetPrivateRegString(BaseInfo().m_szDriverRegKey, L"InstallPath", BaseInfo().m_szPrinterName);
  ASSERT_FALSE(installPath.empty());
  const int32_t flags[2] = {0, 1};
  CNoticeChoice choice;
  choice.helpFlag = 1;
  {
    Seen seen;
    Show(choice, flags, [&](HWND notice, Seen&) { Click(notice, IDC_CSIC_NOTICE_OK); }, seen);
    EXPECT_FALSE(seen.help) << "the help file does not exist";
  }
  for (int variant : {0, 2}) {
    SCOPED_TRACE(variant);
    // Variant 0 uses the .chm file, opened as an HTML Help topic. Variant 2 uses the .hlp file,
    // opened through WinHelp.
    const std::wstring file = installPath + L"\\" + (variant == 0 ? L"sxnotice.chm" : L"sxnotice.hlp");
    { std::ofstream(file.c_str()) << "help"; }
    choice.variant = variant;
    m_opener.opened.clear();
    Seen seen;
    const INT_PTR answer = Show(choice, flags, [&](HWND notice, Seen&) {
      Click(notice, IDC_CSIC_NOTICE_HELP);
      Click(notice, IDC_CSIC_NOTICE_OK);
    }, seen);
    // The file is deleted before the expectations, so a failing check does not leave it behind.
    DeleteFileW(file.c_str());
    EXPECT_EQ(IDOK, answer);
    EXPECT_TRUE(seen.help);
    // Exactly one open is recorded, so one Help click opens one file by its kind.
    EXPECT_EQ(m_opener.opened,
              std::vector<std::wstring>{(variant == 0 ? L"htmlhelp " : L"winhelp ") + file});
  }
}

TEST_F(CartridgeNotice, HowToBuyOpensTheWebAddressAndLeavesTheNoticeOpen) {
  const int32_t flags[2] = {1, 0};
  CNoticeChoice choice;
  choice.variant = 3;
  Seen seen;
  bool stillOpen = false;
  const INT_PTR answer = Show(choice, flags, [&](HWND notice, Seen&) {
    // SendMessage returns only after the notice has handled the click, so stillOpen reflects the
    // state after the buy handler ran.
    SendMessageW(notice, WM_COMMAND, MAKEWPARAM(IDC_CSIC_NOTICE_BUY, BN_CLICKED), 0);
    stillOpen = IsWindow(notice) && IsWindowVisible(notice);
    Click(notice, IDC_CSIC_NOTICE_OK);
  }, seen);
  EXPECT_EQ(IDOK, answer);
  EXPECT_TRUE(stillOpen);
  // Only the how-to-buy address is recorded, opened as a document; no help file is opened.
  EXPECT_EQ(m_opener.opened,
            std::vector<std::wstring>{L"document https://www.example.com/sample-inkjet/genuine-ink"});
}

}  // namespace
