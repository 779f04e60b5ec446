// The package pop-up on real windows for a throw-away printer whose driver
// names the kit's resource library (templates 120, 121, 129, the texts, the
// ink table) and bitmap library (the pictures): which form shows for the
// ink and the shop settings, what it shows, the instance mutex it holds, the
// shop link caught by a recording opener, the print confirmation, and every
// case that shows nothing.
#include "core/inkorder/packagepopup.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/consumables/icjpkey.h"
#include "core/inkorder/packageres.h"
#include "foundation/baseinfo.h"
#include "foundation/monitorkey.h"
#include "foundation/resstring.h"
#include "foundation/settings.h"
#include "foundation/shellopen.h"
#include "tests/support/gui_harness.h"
#include "tests/support/message_window.h"
#include "tests/support/test_paths.h"
#include "tests/support/tray_driver.h"

namespace {

namespace gui = stmtest::gui;

constexpr wchar_t kShopKey[] = L"software\\VELMO\\PURVEX_JP";

stmtest::CTrayDriver& Driver() {
  static stmtest::CTrayDriver driver("Package Popup Printer");
  return driver;
}

HMODULE SampleBitmaps() {
  static HMODULE module = LoadLibraryExW((gui::ProgramFolder() + L"sxbmp.dll").c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  return module;
}

// The pixels of a bitmap as 32-bit top-down rows.
std::vector<uint32_t> Pixels(HBITMAP bitmap) {
  BITMAP info = {};
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof info, &info) == 0) return {};
  BITMAPINFO header = {};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = info.bmWidth;
  header.bmiHeader.biHeight = -info.bmHeight;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  std::vector<uint32_t> pixels(static_cast<size_t>(info.bmWidth) * info.bmHeight);
  HDC screen = GetDC(nullptr);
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
  GetWindowTextW(window, text, 512);
  return text;
}

std::wstring SampleString(UINT id) { return LoadResourceString(gui::SampleResources(), id); }

// Records the addresses the pop-up would open.
class CRecordingOpener : public CShellOpener {
 public:
  CRecordingOpener() { shellopen_testing::SetShellOpener(this); }
  ~CRecordingOpener() override { shellopen_testing::SetShellOpener(nullptr); }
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
  bool mutexHeld = false;
  bool resourcesSwitched = false;  // the package library was the current resource module meanwhile
};

// Runs the pop-up on this thread; a thread timer inside its loop calls
// `act` with the pop-up and the confirmation (null while not shown) until
// it answers true. The pop-up is closed after the time limit.
class CPopUpRun {
 public:
  using Act = std::function<bool(HWND popUp, HWND confirm, Seen& seen)>;

  static PackagePopUpForm Run(const CPackagePopUpArgs& args, const Act& act, Seen& seen) {
    gui::EnterTestDesktop();
    CPopUpRun run{act, seen};
    s_current = &run;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, &CPopUpRun::Tick);
    run.m_started = GetTickCount();
    const PackagePopUpForm form = CallPackagePopUp(args);
    KillTimer(nullptr, timer);
    s_current = nullptr;
    return form;
  }

 private:
  CPopUpRun(const Act& act, Seen& seen) : m_act(act), m_seen(seen) {}

  static BOOL CALLBACK Collect(HWND window, LPARAM param) {
    auto* run = reinterpret_cast<CPopUpRun*>(param);
    if (!IsWindowVisible(window)) return TRUE;
    if (GetDlgItem(window, IDC_PACKAGE_PICTURE) != nullptr) run->m_popUp = window;
    if (GetDlgItem(window, IDC_CONFIRM_PRINT) != nullptr) run->m_confirm = window;
    return TRUE;
  }

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    CPopUpRun* run = s_current;
    if (run == nullptr || run->m_done || run->m_busy) return;
    run->m_popUp = run->m_confirm = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &CPopUpRun::Collect, reinterpret_cast<LPARAM>(run));
    if (GetTickCount() - run->m_started > stmtest::kEventLimitMs) {
      ADD_FAILURE() << "the pop-up did not finish";
      run->m_done = true;
      // Whatever of it exists goes.
      for (HWND window : {run->m_confirm, run->m_popUp}) {
        if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
      }
      PostQuitMessage(IDCANCEL);
      return;
    }
    if (run->m_popUp == nullptr) return;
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
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, (Driver().Printer() + L"01").c_str());
    s.mutexHeld = mutex != nullptr;
    if (mutex != nullptr) CloseHandle(mutex);
    s.resourcesSwitched = BaseInfo().m_hResourceInstance != nullptr &&
                          FindResourceW(BaseInfo().m_hResourceInstance, MAKEINTRESOURCEW(IDD_PACKAGE_POPUP),
                                        RT_DIALOG) != nullptr;
  }

  static inline CPopUpRun* s_current = nullptr;
  Act m_act;
  Seen& m_seen;
  DWORD m_started = 0;
  bool m_done = false;
  bool m_busy = false;
  HWND m_popUp = nullptr;
  HWND m_confirm = nullptr;
};

void Click(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Takes a screenshot (when named) and closes the pop-up with its Close button.
CPopUpRun::Act CloseAfter(const wchar_t* screenshot = nullptr) {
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
  void SetUp() override {
    ASSERT_TRUE(Driver().Ok());
    wchar_t path[kMaxText] = {};
    ASSERT_GT(CreateOrResetPrinterEntry(Driver().Printer().c_str(), path, kMaxText), 0);
    m_monitorKey = path;
    RegDeleteTreeW(HKEY_CURRENT_USER, IcJpUserKey(path).c_str());
    SetInk(L"01", L"C");
    m_previousResources = BaseInfo().m_hResourceInstance;
    SetSiteNumber(nullptr);
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, IcJpUserKey(m_monitorKey.c_str()).c_str());
    SetSiteNumber(nullptr);
    // Every path puts the caller's resource module back.
    EXPECT_EQ(BaseInfo().m_hResourceInstance, m_previousResources);
  }

  CPackagePopUpArgs Args(const wchar_t* ink = L"01", const wchar_t* status = L"L") const {
    return {Driver().Printer(), Driver().Driver(), Driver().Port(), Driver().Model(), ink, status};
  }
  void SetInk(const wchar_t* ink, const wchar_t* colour) const {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, IcJpInkKey(m_monitorKey.c_str(), ink).c_str()));
    key.WriteString(kIcJpColor, colour);
  }
  void SetDisable(DWORD value) const {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, IcJpUserKey(m_monitorKey.c_str()).c_str()));
    key.WriteDword(kIcJpDisable, value);
  }
  // The installation's site number (64-bit view); null removes it.
  static void SetSiteNumber(const wchar_t* site) {
    if (site == nullptr) {
      RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kShopKey, KEY_WOW64_64KEY, 0);
      return;
    }
    CRegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, kShopKey));
    key.WriteString(L"SiteNo", site);
  }

  std::wstring m_monitorKey;
  HINSTANCE m_previousResources = nullptr;
};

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

}  // namespace
