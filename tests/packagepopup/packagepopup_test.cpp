// The package pop-up on real windows for a throw-away printer whose driver
// names the kit's resource library (templates 120, 121, 129, the texts, the
// ink table) and bitmap library (the pictures): which form shows for the
// ink and the shop settings, what it shows, the instance mutex it holds, the
// shop link caught by a recording opener, the print confirmation, and every
// case that shows nothing.
#include "core/inkorder/packagepopup.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/consumables/icjpkey.h"
#include "core/consumables/inkmonitor.h"
#include "core/inkorder/packageres.h"
#include "foundation/baseinfo.h"
#include "foundation/monitorkey.h"
#include "foundation/resstring.h"
#include "foundation/settings.h"
#include "foundation/shellopen.h"
#include "tests/support/gui_harness.h"
#include "tests/support/message_window.h"
#include "tests/support/postscript_render.h"
#include "tests/support/program_journal.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_paths.h"
#include "tests/support/tray_driver.h"
#include "tests/support/wait_until.h"

namespace {

namespace gui = stmtest::gui;

// The site number is stored as SiteNo under this machine key. With it the pop-up shows the shop
// form; without it, the plain form.
constexpr wchar_t kShopKey[] = L"software\\VELMO\\PURVEX_JP";

// Wine's printer driver reads the printer driver's data file as the
// printer's PostScript description; these lines in it give the printer an
// A4 page at 300 dpi, all of it printable (without them pages have no size).
constexpr char kPostScriptDescription[] =
    "[PostScript printer]\r\n"
    "*PPD-Adobe: \"4.3\"\r\n*ModelName: \"Package Popup Printer\"\r\n*LanguageLevel: \"3\"\r\n"
    "*ColorDevice: True\r\n*DefaultColorSpace: RGB\r\n"
    "*OpenUI *Resolution: PickOne\r\n*DefaultResolution: 300dpi\r\n"
    "*Resolution 300dpi: \"<< /HWResolution [300 300] >> setpagedevice\"\r\n*CloseUI: *Resolution\r\n"
    "*OpenUI *PageSize: PickOne\r\n*DefaultPageSize: A4\r\n"
    "*PageSize A4/A4: \"<< /PageSize [595 842] >> setpagedevice\"\r\n*CloseUI: *PageSize\r\n"
    "*DefaultImageableArea: A4\r\n*ImageableArea A4/A4: \"0 0 595 842\"\r\n"
    "*DefaultPaperDimension: A4\r\n*PaperDimension A4/A4: \"595 842\"\r\n";

// The file the printer's port names: the spooler writes each job there.
const stmtest::ScratchDir& JobFolder() {
  // Static, so every test in the process prints into the same scratch folder.
  static stmtest::ScratchDir folder(L"pkgjob");
  return folder;
}

stmtest::CTrayDriver& Driver() {
  // The printer is installed once, on the first call; the lambda runs at once to build the setup.
  // installLines points INKMONITOR_NAME at the built sxinkmon.exe, the program the low-ink test
  // expects the ink monitor tick to start.
  static stmtest::CTrayDriver driver("Package Popup Printer", [] {
    stmtest::TrayDriverSetup setup;
    setup.port = JobFolder().File(L"job.ps");
    setup.dataLines = kPostScriptDescription;
    const std::wstring inkMonitor = stmtest::BuildFile(L"sxinkmon.exe");
    setup.installLines = "REGENTER=DRV,\"INKMONITOR_NAME\",\"" + std::string(inkMonitor.begin(), inkMonitor.end()) + "\"\r\n";
    return setup;
  }());
  return driver;
}

HMODULE SampleBitmaps() {
  // Loaded only as a data file, so its bitmaps can be read without running its code. The handle is
  // kept for the whole run and never freed.
  static HMODULE module = LoadLibraryExW((gui::ProgramFolder() + L"sxbmp.dll").c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  return module;
}

// The pixels of a bitmap as 32-bit top-down rows.
std::vector<uint32_t> Pixels(HBITMAP bitmap) {
  BITMAP info = {};
  // A null or unreadable bitmap gives an empty vector, which the tests read as no picture.
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof info, &info) == 0) return {};
  BITMAPINFO header = {};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = info.bmWidth;
  // A negative height asks GetDIBits for top-down rows, so pixels[y * width + x] is row y counted
  // from the top.
  header.bmiHeader.biHeight = -info.bmHeight;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  std::vector<uint32_t> pixels(static_cast<size_t>(info.bmWidth) * info.bmHeight);
  HDC screen = GetDC(nullptr);
  // The screen DC only serves as the device for the conversion; the result of GetDIBits is not
  // checked.
  GetDIBits(screen, bitmap, 0, info.bmHeight, pixels.data(), &header, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return pixels;
}

std::vector<uint32_t> SamplePicture(int id) {
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageW(SampleBitmaps(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  std::vector<uint32_t> pixels = Pixels(bitmap);
  if (bitmap != nullptr) DeleteObject(bitmap);
  return pixels;
}

std::wstring Text(HWND window) {
  wchar_t text[512] = {};
  // Texts are cut at 511 characters, which is enough for the captions and labels compared here.
  GetWindowTextW(window, text, 512);
  return text;
}

// Expected texts are read from the resource library by id, so the tests never hard-code wording.
std::wstring SampleString(UINT id) { return LoadResourceString(gui::SampleResources(), id); }

// Records the addresses the pop-up would open.
class CRecordingOpener : public CShellOpener {
 public:
  // Construction installs this object as the process's shell opener and destruction removes it. An
  // opener therefore has to live until the pop-up run ends.
  CRecordingOpener() { shellopen_testing::SetShellOpener(this); }
  ~CRecordingOpener() override { shellopen_testing::SetShellOpener(nullptr); }
  // Records the target instead of opening it, and returns a non-zero value to the caller.
  INT_PTR OpenDocument(HWND, const std::wstring& target) override {
    opened.push_back(target);
    return 42;
  }
  HWND OpenHtmlHelp(const std::wstring&, DWORD) override { return nullptr; }
  bool OpenWinHelp(const std::wstring&, DWORD) override { return false; }
  std::vector<std::wstring> opened;
};

// What a pop-up showed.
struct Seen {
  bool shown = false;
  std::wstring caption, message, print, close, shop;
  bool printEnabled = false;
  bool hasShopButton = false;
  std::vector<uint32_t> picture;
  // True when a mutex named after the printer plus "01" could be opened while the pop-up was up.
  bool mutexHeld = false;
  bool resourcesSwitched = false;  // the package library was the current resource module meanwhile
};

// Runs the pop-up on this thread; a thread timer inside its loop calls
// `act` with the pop-up and the confirmation (null while not shown) until
// it answers true. The pop-up is closed after the time limit.
class CPopUpRun {
 public:
  using Act = std::function<bool(HWND popUp, HWND confirm, Seen& seen)>;

  // Order matters. s_current and the 20 ms timer must exist before CallPackagePopUp enters its own
  // message loop, because the ticks arrive inside that loop. The timer is killed and s_current
  // cleared after it returns, so a stray later tick does nothing.
  static PackagePopUpForm Run(const CPackagePopUpArgs& args, const Act& act, Seen& seen) {
    gui::EnterTestDesktop();
    CPopUpRun run{act, seen};
    s_current = &run;
    // A timer with no window runs its callback from whatever loop is pumping this thread,
    // including the pop-up's and the confirmation's.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, &CPopUpRun::Tick);
    run.m_started = GetTickCount();
    const PackagePopUpForm form = CallPackagePopUp(args);
    KillTimer(nullptr, timer);
    s_current = nullptr;
    return form;
  }

 private:
  CPopUpRun(const Act& act, Seen& seen) : m_act(act), m_seen(seen) {}

  // Hidden windows are skipped. A window counts as the pop-up if it has the picture control, and
  // as the confirmation if it has the confirm-print button.
  static BOOL CALLBACK Collect(HWND window, LPARAM param) {
    auto* run = reinterpret_cast<CPopUpRun*>(param);
    if (!IsWindowVisible(window)) return TRUE;
    if (GetDlgItem(window, IDC_PACKAGE_PICTURE) != nullptr) run->m_popUp = window;
    if (GetDlgItem(window, IDC_CONFIRM_PRINT) != nullptr) run->m_confirm = window;
    return TRUE;
  }

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    CPopUpRun* run = s_current;
    // m_busy prevents re-entry. The act can pump messages (WaitIdle, PumpUntil, the confirmation's
    // loop), and without the flag a nested tick would call the act again mid-run. m_done stops the
    // ticks once the act has answered true.
    if (run == nullptr || run->m_done || run->m_busy) return;
    run->m_popUp = run->m_confirm = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &CPopUpRun::Collect, reinterpret_cast<LPARAM>(run));
    // The subtraction is unsigned, so the elapsed time stays right even across a GetTickCount
    // wrap.
    if (GetTickCount() - run->m_started > stmtest::kEventLimitMs) {
      ADD_FAILURE() << "the pop-up did not finish";
      run->m_done = true;
      // Whatever of it exists goes.
      for (HWND window : {run->m_confirm, run->m_popUp}) {
        if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
      }
      // WM_QUIT also ends the message loop that is running, so Run returns even if WM_CLOSE is not
      // acted on.
      PostQuitMessage(IDCANCEL);
      return;
    }
    // Until the pop-up is visible, a tick only checks the time limit.
    if (run->m_popUp == nullptr) return;
    // Record runs once, on the first tick that finds the pop-up, so Seen holds its state before
    // the act clicks anything.
    if (!run->m_seen.shown) run->Record();
    // The act may run a nested loop (the confirmation) that ticks again.
    run->m_busy = true;
    run->m_done = run->m_act(run->m_popUp, run->m_confirm, run->m_seen);
    run->m_busy = false;
  }

  void Record() {
    Seen& s = m_seen;
    s.shown = true;
    s.caption = Text(m_popUp);
    s.message = Text(GetDlgItem(m_popUp, IDC_PACKAGE_MESSAGE));
    s.print = Text(GetDlgItem(m_popUp, IDC_PACKAGE_PRINT));
    s.close = Text(GetDlgItem(m_popUp, IDC_PACKAGE_CLOSE));
    s.hasShopButton = GetDlgItem(m_popUp, IDC_PACKAGE_SHOP) != nullptr;
    if (s.hasShopButton) s.shop = Text(GetDlgItem(m_popUp, IDC_PACKAGE_SHOP));
    s.printEnabled = IsWindowEnabled(GetDlgItem(m_popUp, IDC_PACKAGE_PRINT)) != FALSE;
    s.picture = Pixels(reinterpret_cast<HBITMAP>(
        SendDlgItemMessageW(m_popUp, IDC_PACKAGE_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0)));
    // The name is the printer name followed by "01", the ink Args() uses by default. OpenMutexW
    // succeeds only while some handle to the mutex is open.
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, (Driver().Printer() + L"01").c_str());
    s.mutexHeld = mutex != nullptr;
    if (mutex != nullptr) CloseHandle(mutex);
    // True when the module BaseInfo currently holds as its resource module contains the pop-up's
    // dialog template. TearDown checks that the caller's module is back afterwards.
    s.resourcesSwitched = BaseInfo().m_hResourceInstance != nullptr &&
                          FindResourceW(BaseInfo().m_hResourceInstance, MAKEINTRESOURCEW(IDD_PACKAGE_POPUP),
                                        RT_DIALOG) != nullptr;
  }

  // This is the only way Tick can reach the run, because a windowless timer callback carries no
  // user data; so only one Run can be active at a time.
  static inline CPopUpRun* s_current = nullptr;
  Act m_act;
  Seen& m_seen;
  DWORD m_started = 0;
  bool m_done = false;
  bool m_busy = false;
  HWND m_popUp = nullptr;
  HWND m_confirm = nullptr;
};

// The message is posted rather than sent, so the pop-up's loop handles the click after the current
// tick returns. lParam carries the button handle, as a real click would.
void Click(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Takes a screenshot (when named) and closes the pop-up with its Close button.
CPopUpRun::Act CloseAfter(const wchar_t* screenshot = nullptr) {
  // Answers true at once, so the first tick that sees the pop-up is also the last one.
  return [screenshot](HWND popUp, HWND, Seen&) {
    if (screenshot != nullptr) {
      EXPECT_TRUE(gui::WaitIdle());
      gui::SaveScreenshot(gui::CaptureWindow(popUp), screenshot);
    }
    Click(popUp, IDC_PACKAGE_CLOSE);
    return true;
  };
}

// Takes a screenshot (when named), clicks the shop button, waits for the
// address to be opened and closes the pop-up.
CPopUpRun::Act OpenShopThenClose(CRecordingOpener& opener, const wchar_t* screenshot = nullptr) {
  // The opener is captured by reference and has to outlive the run. PumpUntil pumps messages, so
  // the posted shop click is handled while m_busy keeps nested ticks out.
  return [&opener, screenshot](HWND popUp, HWND, Seen&) {
    if (screenshot != nullptr) {
      EXPECT_TRUE(gui::WaitIdle());
      gui::SaveScreenshot(gui::CaptureWindow(popUp), screenshot);
    }
    Click(popUp, IDC_PACKAGE_SHOP);
    EXPECT_TRUE(gui::PumpUntil([&] { return !opener.opened.empty(); }, stmtest::kEventLimitMs));
    Click(popUp, IDC_PACKAGE_CLOSE);
    return true;
  };
}

class PackagePopUpTest : public ::testing::Test {
 public:
  // SetUp resets the printer's monitoring entry, deletes the per-user ink state, and gives ink 01
  // colour C, whose picture 31201 the plain test expects. It then saves the current resource
  // module for TearDown and removes the site number, so the plain form is the default.
  void SetUp() override {
    ASSERT_TRUE(Driver().Ok());
    wchar_t path[kMaxText] = {};
    // The call fills path with the monitoring key, and a result of 0 or less fails the test.
    ASSERT_GT(CreateOrResetPrinterEntry(Driver().Printer().c_str(), path, kMaxText), 0);
    m_monitorKey = path;
    RegDeleteTreeW(HKEY_CURRENT_USER, IcJpUserKey(path).c_str());
    SetInk(L"01", L"C");
    m_previousResources = BaseInfo().m_hResourceInstance;
    SetSiteNumber(nullptr);
  }
  // Removing the per-user state and the site number keeps them from leaking into the next test, or
  // the next case of the loop test.
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, IcJpUserKey(m_monitorKey.c_str()).c_str());
    SetSiteNumber(nullptr);
    // Every path puts the caller's resource module back.
    EXPECT_EQ(BaseInfo().m_hResourceInstance, m_previousResources);
  }

  // The default is ink "01" with status "L". InkEndDisablesPrinting passes "E" instead.
  CPackagePopUpArgs Args(const wchar_t* ink = L"01", const wchar_t* status = L"L") const {
    return {Driver().Printer(), Driver().Driver(), Driver().Port(), Driver().Model(), ink, status};
  }
  void SetInk(const wchar_t* ink, const wchar_t* colour) const {
    CRegistryKey key;
    // The colour letters stored here are what the pop-up turns into an ink number and a picture.
    ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, IcJpInkKey(m_monitorKey.c_str(), ink).c_str()));
    key.WriteString(kIcJpColor, colour);
  }
  void SetDisable(DWORD value) const {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, IcJpUserKey(m_monitorKey.c_str()).c_str()));
    // A value of 1 switches pop-ups off for this printer, as the first case of the loop test
    // shows.
    key.WriteDword(kIcJpDisable, value);
  }
  // The installation's site number (64-bit view); null removes it.
  static void SetSiteNumber(const wchar_t* site) {
    if (site == nullptr) {
      // The removal uses the 64-bit registry view explicitly.
      RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kShopKey, KEY_WOW64_64KEY, 0);
      return;
    }
    CRegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, kShopKey));
    key.WriteString(L"SiteNo", site);
  }

  // The key path filled in by CreateOrResetPrinterEntry; IcJpUserKey and IcJpInkKey are built from
  // it.
  std::wstring m_monitorKey;
  HINSTANCE m_previousResources = nullptr;
};

// Ink 01 keeps SetUp's colour C, and no site number exists, so the plain form shows the cyan
// picture.
TEST_F(PackagePopUpTest, WithoutSiteNumberThePlainFormShowsThePictureOfTheColour) {
  Seen seen;
  EXPECT_EQ(CPopUpRun::Run(Args(), CloseAfter(L"package-v1"), seen), PackagePopUpForm::kPlain);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.caption, SampleString(IDS_PACKAGE_CAPTION));
  EXPECT_EQ(seen.message, SampleString(IDS_PACKAGE_MESSAGE));
  EXPECT_EQ(seen.print, SampleString(IDS_PACKAGE_PRINT));
  EXPECT_EQ(seen.close, SampleString(IDS_PACKAGE_CLOSE));
  EXPECT_FALSE(seen.hasShopButton);
  EXPECT_TRUE(seen.printEnabled);
  ASSERT_FALSE(seen.picture.empty());
  EXPECT_EQ(seen.picture, SamplePicture(31201));  // cyan
  EXPECT_TRUE(seen.mutexHeld);
  EXPECT_TRUE(seen.resourcesSwitched);
  // Released when the window has gone.
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, (Driver().Printer() + L"01").c_str());
  EXPECT_EQ(mutex, nullptr);
  if (mutex != nullptr) CloseHandle(mutex);
}

TEST_F(PackagePopUpTest, WithSiteNumberTheShopFormOpensTheEncodedLink) {
  // The space in "12 34" becomes %20 in the link, as 12%2034. Colour M selects picture 31202 and
  // the ink name SX-21M.
  SetSiteNumber(L"12 34");
  SetInk(L"01", L"M");
  CRecordingOpener opener;
  Seen seen;
  EXPECT_EQ(CPopUpRun::Run(Args(), OpenShopThenClose(opener, L"package-v2"), seen), PackagePopUpForm::kShop);
  ASSERT_TRUE(seen.shown);
  EXPECT_TRUE(seen.hasShopButton);
  EXPECT_EQ(seen.shop, SampleString(IDS_PACKAGE_SHOP));
  EXPECT_EQ(seen.picture, SamplePicture(31202));  // magenta, from the ink table
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened[0], L"https://shop.example.com/cartridge?model=SX-100&ink=SX-21M&site=12%2034");
}

// CL maps to ink 99, which this library's table does not list, so the lookup falls back to the
// first record: black picture 31200 and ink name SX-21BK.
TEST_F(PackagePopUpTest, CleaningCartridgeWithoutItsRecordShowsTheFirstRecord) {
  SetSiteNumber(L"7");
  SetInk(L"01", L"CL");
  CRecordingOpener opener;
  Seen seen;
  EXPECT_EQ(CPopUpRun::Run(Args(), OpenShopThenClose(opener), seen), PackagePopUpForm::kShop);
  EXPECT_EQ(seen.picture, SamplePicture(31200));
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened[0], L"https://shop.example.com/cartridge?model=SX-100&ink=SX-21BK&site=7");
}

TEST_F(PackagePopUpTest, InkEndDisablesPrinting) {
  SetInk(L"02", L"Y");
  Seen seen;
  // Status "E" for ink 02 (colour Y) still shows the plain form, but with Print disabled.
  CPackagePopUpArgs args = Args(L"02", L"E");
  EXPECT_EQ(CPopUpRun::Run(args, CloseAfter(L"package-end"), seen), PackagePopUpForm::kPlain);
  ASSERT_TRUE(seen.shown);
  EXPECT_FALSE(seen.printEnabled);
  EXPECT_EQ(seen.picture, SamplePicture(31203));
}

TEST_F(PackagePopUpTest, PrintAsksFirstAndCancelPrintsNothing) {
  Seen seen;
  std::wstring confirmCaption;
  std::vector<std::wstring> confirmTexts;
  bool buttonsOffMeanwhile = false;
  // Without the confirmation up, the first pass clicks Print. Ticks from the confirmation's own
  // loop then read its texts, check the pop-up's buttons are disabled, and click Cancel. After
  // that, a non-empty confirmCaption means the confirmation has closed, and the act closes the
  // pop-up.
  auto act = [&](HWND popUp, HWND confirm, Seen&) {
    if (confirm == nullptr) {
      if (confirmCaption.empty()) Click(popUp, IDC_PACKAGE_PRINT);
      else {
        // Back from the confirmation: the buttons work again.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(popUp, IDC_PACKAGE_PRINT)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(popUp, IDC_PACKAGE_CLOSE)));
        Click(popUp, IDC_PACKAGE_CLOSE);
        return true;
      }
      return false;
    }
    confirmCaption = Text(confirm);
    for (int id : {IDC_CONFIRM_TEXT1, IDC_CONFIRM_TEXT2, IDC_CONFIRM_TEXT3})
      confirmTexts.push_back(Text(GetDlgItem(confirm, id)));
    // Both pop-up buttons must be disabled while the confirmation is up.
    buttonsOffMeanwhile = !IsWindowEnabled(GetDlgItem(popUp, IDC_PACKAGE_PRINT)) &&
                          !IsWindowEnabled(GetDlgItem(popUp, IDC_PACKAGE_CLOSE));
    EXPECT_TRUE(gui::WaitIdle());
    gui::SaveScreenshot(gui::CaptureWindow(confirm), L"package-confirm");
    Click(confirm, IDC_CONFIRM_CANCEL);
    return false;
  };
  EXPECT_EQ(CPopUpRun::Run(Args(), act, seen), PackagePopUpForm::kPlain);
  EXPECT_EQ(confirmCaption, SampleString(IDS_PACKAGE_CAPTION));
  EXPECT_EQ(confirmTexts, (std::vector<std::wstring>{SampleString(IDS_CONFIRM_TEXT1), SampleString(IDS_CONFIRM_TEXT2),
                                                     SampleString(IDS_CONFIRM_TEXT3)}));
  EXPECT_TRUE(buttonsOffMeanwhile);
}

// The smallest box holding every pixel that is not (nearly) white, and the
// mean colour inside it.
struct Marks {
  // The box starts inverted, so the first mark sets all four sides. A right side still below 0
  // after the scan means the page has no marks, and mean stays CLR_INVALID.
  RECT box = {INT_MAX, INT_MAX, -1, -1};
  COLORREF mean = CLR_INVALID;
};
Marks MarksOf(const gui::CCapture& page) {
  Marks m;
  for (int y = 0; y < page.Height(); ++y) {
    for (int x = 0; x < page.Width(); ++x) {
      const COLORREF c = page.At(x, y);
      // Any pixel with all three channels above 240 counts as white.
      if (GetRValue(c) > 240 && GetGValue(c) > 240 && GetBValue(c) > 240) continue;
      // right and bottom are exclusive, hence x + 1 and y + 1.
      m.box = {std::min<LONG>(m.box.left, x), std::min<LONG>(m.box.top, y), std::max<LONG>(m.box.right, x + 1),
               std::max<LONG>(m.box.bottom, y + 1)};
    }
  }
  if (m.box.right < 0) return m;
  uint64_t sum[3] = {};
  for (int y = m.box.top; y < m.box.bottom; ++y) {
    for (int x = m.box.left; x < m.box.right; ++x) {
      const COLORREF c = page.At(x, y);
      sum[0] += GetRValue(c), sum[1] += GetGValue(c), sum[2] += GetBValue(c);
    }
  }
  // n is at least 1 here, since the box holds at least one mark. The mean covers the whole box,
  // white pixels inside it included.
  const uint64_t n = uint64_t(m.box.right - m.box.left) * (m.box.bottom - m.box.top);
  m.mean = RGB(sum[0] / n, sum[1] / n, sum[2] / n);
  return m;
}

// Click Print, confirm with Print, wait until Close is enabled again, then close. The job file is
// then rendered and compared with where the picture should land.
TEST_F(PackagePopUpTest, PrintPutsThePictureInTheMiddleOfTheTopLeftAreaOfThePage) {
  const std::wstring job = Driver().Port();
  // The old job is deleted first, so the wait below sees only this job.
  DeleteFileW(job.c_str());
  Seen seen;
  bool clicked = false, confirmed = false;
  auto act = [&](HWND popUp, HWND confirm, Seen&) {
    if (confirm != nullptr) {
      Click(confirm, IDC_CONFIRM_PRINT);
      confirmed = true;
      return false;
    }
    if (!clicked) {
      Click(popUp, IDC_PACKAGE_PRINT);
      clicked = true;
      return false;
    }
    // Printed (the buttons work again): close.
    if (!confirmed || !IsWindowEnabled(GetDlgItem(popUp, IDC_PACKAGE_CLOSE))) return false;
    Click(popUp, IDC_PACKAGE_CLOSE);
    return true;
  };
  EXPECT_EQ(CPopUpRun::Run(Args(), act, seen), PackagePopUpForm::kPlain);
  ASSERT_TRUE(confirmed);

  // One document named after the window.
  std::string text;
  // The spooler may still be writing the file, so the test waits for the PostScript trailer %%EOF.
  ASSERT_TRUE(stmtest::WaitUntil([&] {
    text = stmtest::ReadFileBytes(job).value_or("");
    return text.find("%%EOF") != std::string::npos;
  })) << "no complete job in " << std::string(job.begin(), job.end());
  const std::string caption(seen.caption.begin(), seen.caption.end());
  EXPECT_NE(text.find("%%Title: " + caption), std::string::npos);
  EXPECT_EQ(text.find("%%Page: 2"), std::string::npos) << "one page";

  // At 50 dpi one page pixel is about 0.5 mm, so the 1.5-pixel tolerance is about 0.76 mm.
  constexpr int kDpi = 50;
  std::string error;
  const gui::CCapture page = stmtest::RenderPostScript(job, kDpi, &error);
  ASSERT_FALSE(page.Empty()) << error;
  gui::SaveScreenshot(page, L"package-printed-page");
  const Marks marks = MarksOf(page);
  ASSERT_NE(marks.mean, CLR_INVALID) << "a blank page";

  // The picture at the size it has on the screen, centred in the area
  // 80 mm wide and 100 mm high at the page's top left: its marks (inside
  // its white margin) where they fall then.
  HDC screen = GetDC(nullptr);
  const double screenDpiX = GetDeviceCaps(screen, LOGPIXELSX), screenDpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  BITMAP size = {};
  HBITMAP loaded = static_cast<HBITMAP>(LoadImageW(SampleBitmaps(), MAKEINTRESOURCEW(31201), IMAGE_BITMAP, 0, 0, 0));
  ASSERT_NE(loaded, nullptr);
  GetObjectW(loaded, sizeof size, &size);
  DeleteObject(loaded);
  gui::CCapture picture(size.bmWidth, size.bmHeight);
  const std::vector<uint32_t> pixels = SamplePicture(31201);
  ASSERT_EQ(pixels.size(), size_t(size.bmWidth) * size.bmHeight);
  std::copy(pixels.begin(), pixels.end(), picture.Bits());
  const Marks drawn = MarksOf(picture);
  // The area's centre is at (40, 50) mm, and the picture's size in mm is pixels / screen dpi *
  // 25.4. Example: 200 pixels at 96 dpi is 52.9 mm, so left = 40 - 26.5 = 13.5 mm, which is page
  // pixel 26.6 at 50 dpi.
  const double left = 40 - size.bmWidth / screenDpiX * 25.4 / 2, top = 50 - size.bmHeight / screenDpiY * 25.4 / 2;
  // A mark's pixel offset in the picture is turned into mm, added to the picture's corner, then
  // turned into page pixels at kDpi.
  auto pageX = [&](LONG x) { return (left + x / screenDpiX * 25.4) / 25.4 * kDpi; };
  auto pageY = [&](LONG y) { return (top + y / screenDpiY * 25.4) / 25.4 * kDpi; };
  const double tolerance = 1.5;
  EXPECT_NEAR(marks.box.left, pageX(drawn.box.left), tolerance);
  EXPECT_NEAR(marks.box.right, pageX(drawn.box.right), tolerance);
  EXPECT_NEAR(marks.box.top, pageY(drawn.box.top), tolerance);
  EXPECT_NEAR(marks.box.bottom, pageY(drawn.box.bottom), tolerance);
  // It is the cyan picture, not some other mark.
  EXPECT_TRUE(gui::Near(marks.mean, drawn.mean, 24)) << std::hex << marks.mean << " against " << drawn.mean;
}

// Each case calls SetUp again to undo the previous case's changes, and TearDown after it. If a
// case shows the pop-up anyway, CloseAfter closes it so the loop goes on.
TEST_F(PackagePopUpTest, NothingShowsWhenSomethingIsMissingOrSwitchedOff) {
  struct Case {
    const char* what;
    std::function<void(PackagePopUpTest&, CPackagePopUpArgs&)> prepare;
  };
  const Case cases[] = {
      {"pop-ups switched off", [](PackagePopUpTest& t, CPackagePopUpArgs&) { t.SetDisable(1); }},
      {"no per-user key",
       [](PackagePopUpTest& t, CPackagePopUpArgs&) {
         RegDeleteTreeW(HKEY_CURRENT_USER, IcJpUserKey(t.m_monitorKey.c_str()).c_str());
       }},
      {"no state of the ink", [](PackagePopUpTest&, CPackagePopUpArgs& a) { a.inkNumber = L"05"; }},
      {"empty port", [](PackagePopUpTest&, CPackagePopUpArgs& a) { a.portName.clear(); }},
      {"empty status", [](PackagePopUpTest&, CPackagePopUpArgs& a) { a.inkStatus.clear(); }},
      {"ink number of one digit", [](PackagePopUpTest&, CPackagePopUpArgs& a) { a.inkNumber = L"1"; }},
      {"ink number of three digits", [](PackagePopUpTest&, CPackagePopUpArgs& a) { a.inkNumber = L"001"; }},
      {"ink number not digits", [](PackagePopUpTest&, CPackagePopUpArgs& a) { a.inkNumber = L"0x"; }},
      {"model ID over 259 characters",
       [](PackagePopUpTest&, CPackagePopUpArgs& a) { a.modelId = std::wstring(260, L'M'); }},
      {"unknown driver", [](PackagePopUpTest&, CPackagePopUpArgs& a) { a.driverName = L"No Such Driver"; }},
      {"printer without monitoring key",
       [](PackagePopUpTest&, CPackagePopUpArgs& a) { a.printerName = L"No Such Printer"; }},
  };
  for (const Case& c : cases) {
    SetUp();
    CPackagePopUpArgs args = Args();
    c.prepare(*this, args);
    Seen seen;
    CPopUpRun::Run(args, CloseAfter(), seen);
    EXPECT_FALSE(seen.shown) << c.what;
    TearDown();
  }
}

TEST_F(PackagePopUpTest, AShownPopUpOfTheInkKeepsASecondAway) {
  // Another process's pop-up of this ink holds the mutex.
  HANDLE other = CreateMutexW(nullptr, TRUE, (Driver().Printer() + L"01").c_str());
  ASSERT_NE(other, nullptr);
  Seen seen;
  EXPECT_EQ(CPopUpRun::Run(Args(), CloseAfter(), seen), PackagePopUpForm::kNone);
  EXPECT_FALSE(seen.shown);
  ReleaseMutex(other);
  CloseHandle(other);
  // Another ink of the printer is not kept away.
  SetInk(L"00", L"BK");
  EXPECT_EQ(CPopUpRun::Run(Args(L"00"), CloseAfter(), seen), PackagePopUpForm::kPlain);
  EXPECT_EQ(seen.picture, SamplePicture(31200));
}

// A visible package pop-up of another process on this thread's desktop or
// the default one (where a program started without a desktop opens).
HWND PackagePopUpOfOtherProcess() {
  // Look skips windows of this process, hidden windows and windows without the picture control,
  // and returns FALSE at the first match to stop the walk.
  struct Search {
    HWND found = nullptr;
    static BOOL CALLBACK Look(HWND window, LPARAM param) {
      auto* search = reinterpret_cast<Search*>(param);
      DWORD pid = 0;
      GetWindowThreadProcessId(window, &pid);
      if (pid == GetCurrentProcessId() || !IsWindowVisible(window) ||
          GetDlgItem(window, IDC_PACKAGE_PICTURE) == nullptr) {
        return TRUE;
      }
      search->found = window;
      return FALSE;
    }
  } search;
  // This thread's desktop is searched first, then "Default" when nothing was found there.
  EnumDesktopWindows(GetThreadDesktop(GetCurrentThreadId()), &Search::Look, reinterpret_cast<LPARAM>(&search));
  if (search.found != nullptr) return search.found;
  HDESK standard = OpenDesktopW(L"Default", 0, FALSE, DESKTOP_ENUMERATE | DESKTOP_READOBJECTS);
  if (standard != nullptr) {
    EnumDesktopWindows(standard, &Search::Look, reinterpret_cast<LPARAM>(&search));
    CloseDesktop(standard);
  }
  return search.found;
}

// The text of a window of another process.
std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  DWORD_PTR copied = 0;
  // SMTO_ABORTIFHUNG and the time limit keep a hung process from blocking the test. On a timeout,
  // text stays empty.
  SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, stmtest::kEventLimitMs,
                      &copied);
  return text;
}

// The name exists only while some process holds an open handle to it.
bool MutexExists(const std::wstring& name) {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
  if (mutex != nullptr) CloseHandle(mutex);
  return mutex != nullptr;
}

// The whole path a low ink takes: the ink monitor tick starts the driver's
// ink monitor program (the kit's stand-in) with its parameter file, the
// program calls PrPackagePopUp of monicore with the file's values, and the
// pop-up of that ink shows in the program's process until it is closed.
TEST_F(PackagePopUpTest, ALowInkTickBringsThePopUpUpThroughTheInkMonitorProgram) {
  // The template key and the program journal are scoped objects, so both are cleaned up when the
  // test ends.
  stmtest::CScopedMachineKey inkTemplate(IcJpTemplateKey(Driver().Driver().c_str()));
  stmtest::ScopedProgramJournal programs;
  // The variable is set only around the tick, so the program started during it inherits it and
  // later tests do not see it.
  SetEnvironmentVariableW(L"SXINKMON_PACKAGE", L"1");
  StatusBuff status;
  ResetStatusBuff(status);
  // Four inks, with ink id 3 at position 1 at a level of 8.
  const uint8_t levels[4] = {50, 8, 50, 50};
  const uint16_t inks[4] = {1, 3, 4, 5};
  for (int i = 0; i < 4; ++i) status.inkRemaining[i] = levels[i], status.inkIds[i] = inks[i];
  status.inkCount = status.inkIdCount = 4;
  status.warnings[0] = 0x11;  // the second ink runs low
  status.warningCount = 1;
  CInkMonitorTarget target;
  target.printerName = Driver().Printer();
  target.driverName = Driver().Driver();
  target.portName = Driver().Port();
  target.modelId = Driver().Model();
  target.monitorKey = m_monitorKey;
  // This tick starts the driver's ink monitor program; the journal records its start and its
  // command file.
  PopupInkMonitor(target, &status);
  SetEnvironmentVariableW(L"SXINKMON_PACKAGE", nullptr);

  ASSERT_TRUE(programs.WaitForLines(1));
  const stmtest::ProgramStart start = programs.Starts().at(0);
  EXPECT_EQ(start.program, "sxinkmon.exe");
  // The command file starts with /PPOP and the printer name, and carries status "L" with ink
  // number "01", the ink SetUp gave colour C.
  EXPECT_EQ(start.commandFileText.rfind(L"/PPOP\n /p\"" + Driver().Printer() + L"\"\n", 0), 0u);
  EXPECT_NE(start.commandFileText.find(L" /PS \"L\"\n /X \"01\"\n"), std::wstring::npos);

  HWND popUp = nullptr;
  ASSERT_TRUE(stmtest::WaitUntil([&] { return (popUp = PackagePopUpOfOtherProcess()) != nullptr; }, stmtest::kEventLimitMs))
      << "no pop-up of the ink monitor program";
  DWORD pid = 0;
  GetWindowThreadProcessId(popUp, &pid);
  // The pop-up belongs to the started program, not to this process.
  EXPECT_EQ(pid, start.pid);
  EXPECT_EQ(TextOf(popUp), SampleString(IDS_PACKAGE_CAPTION));
  EXPECT_EQ(TextOf(GetDlgItem(popUp, IDC_PACKAGE_MESSAGE)), SampleString(IDS_PACKAGE_MESSAGE));
  EXPECT_EQ(TextOf(GetDlgItem(popUp, IDC_PACKAGE_PRINT)), SampleString(IDS_PACKAGE_PRINT));
  EXPECT_EQ(TextOf(GetDlgItem(popUp, IDC_PACKAGE_CLOSE)), SampleString(IDS_PACKAGE_CLOSE));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(popUp, IDC_PACKAGE_PRINT))) << "a low ink may be printed";
  // While it is on screen the next tick leaves the ink alone.
  const std::wstring instance = InkInstanceName(Driver().Printer(), L"01");
  EXPECT_TRUE(MutexExists(instance));
  CRegistryKey ink;
  ASSERT_TRUE(ink.Open(HKEY_CURRENT_USER, IcJpInkKey(m_monitorKey.c_str(), L"01").c_str()));
  EXPECT_EQ(ink.ReadDword(kIcJpPopup, 0), 1u);

  Click(popUp, IDC_PACKAGE_CLOSE);
  // After Close, both the window and the mutex must vanish from the other process within the
  // limit.
  EXPECT_TRUE(stmtest::WaitUntil([&] { return !IsWindow(popUp) && !MutexExists(instance); }, stmtest::kEventLimitMs));
}

}  // namespace
