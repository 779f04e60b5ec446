// PrDocumentProperties with the spooler's own printing preferences prompt
// and the sample driver's page (sxdrv.dll): the confirmed settings become
// the printer's defaults, one dialog per printer, only for the driver's
// companion program. Where Wine always grants administration, a test
// double refuses it to reach the global and per-user settings.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/exports/docproperties.h"
#include "core/include/monicore.h"
#include "foundation/cmdstart.h"
#include "kit/driver/sxdrv.h"
#include "tests/support/export_thread.h"
#include "tests/support/gui_harness.h"
#include "tests/support/log_lines.h"
#include "tests/support/test_driver.h"
#include "tests/support/test_paths.h"

namespace {

namespace gui = stmtest::gui;

// Produces the install-data line that names the companion program as DepExe. The path is quoted
// and converted to ANSI for the install file.
std::string InstallLines(const std::wstring& companion) {
  return "REGENTER=DRV,DepExe,\"" + stmtest::ToAnsi(companion) + "\"\r\n";
}

// The printer's default document settings (level 2).
short DefaultOrientation(const std::wstring& printer) {
  // Returns -1 when the printer cannot be opened or has no default DEVMODE, which keeps failure
  // distinct from DMORIENT_PORTRAIT (1) and DMORIENT_LANDSCAPE (2).
  HANDLE handle = nullptr;
  if (!OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, nullptr)) return -1;
  DWORD needed = 0;
  // The first call only reports the required size in needed; the buffer is then allocated and the
  // second call fills it.
  GetPrinterW(handle, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  short orientation = -1;
  if (needed > 0 && GetPrinterW(handle, 2, buffer.data(), needed, &needed)) {
    const auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    if (info->pDevMode != nullptr) orientation = info->pDevMode->dmOrientation;
  }
  ClosePrinter(handle);
  return orientation;
}

// The child control `id` anywhere below the window.
HWND Descendant(HWND window, int id) {
  // The search state travels through LPARAM because the callback is a capture-less lambda.
  // EnumChildWindows visits every descendant, and returning FALSE stops at the first match.
  struct CFind {
    int id;
    HWND found;
  } find{id, nullptr};
  EnumChildWindows(
      window,
      [](HWND child, LPARAM param) -> BOOL {
        auto* f = reinterpret_cast<CFind*>(param);
        if (GetDlgCtrlID(child) != f->id) return TRUE;
        f->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

// The lambda copies the printer name, so the export thread never refers to the caller's string.
std::unique_ptr<stmtest::CExportThread> StartDocProps(const std::wstring& printer) {
  return std::make_unique<stmtest::CExportThread>([=] { return PrDocumentProperties(printer.c_str()); });
}

// The prompt's sheet once its page shows.
HWND Sheet(const stmtest::CExportThread& run) {
  // Waits until the thread's dialog contains the driver page's landscape button, or until the
  // export thread ends. It returns null if the page never appeared.
  HWND sheet = nullptr;
  stmtest::WaitUntil([&] {
    sheet = stmtest::gui::DialogOfThread(run.ThreadId(), 0, true);
    return (sheet != nullptr && Descendant(sheet, IDC_SXDRV_LANDSCAPE) != nullptr) || run.Ended(0);
  });
  return sheet != nullptr && Descendant(sheet, IDC_SXDRV_LANDSCAPE) != nullptr ? sheet : nullptr;
}

// Refuses what a test says and records the levels stored.
class CRefusingAccess : public CPrinterSettingsAccess {
 public:
  // Installs itself as the export's settings access on construction and removes itself on
  // destruction, so each instance's effect is limited to its lifetime.
  CRefusingAccess() { docproperties_testing::SetPrinterSettingsAccess(this); }
  ~CRefusingAccess() override { docproperties_testing::SetPrinterSettingsAccess(nullptr); }
  BOOL OpenForSettings(const wchar_t* name, ACCESS_MASK access, HANDLE* printer) override {
    // Only requests for administer access are refused, so a plain open still succeeds.
    if (refuseAdministration && (access & PRINTER_ACCESS_ADMINISTER)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    return CPrinterSettingsAccess::OpenForSettings(name, access, printer);
  }
  // The level is recorded before the refusal check, so refused levels also show up in Levels();
  // the test expects {8, 9} when level 8 is refused.
  BOOL StoreSettings(HANDLE printer, DWORD level, BYTE* info) override {
    {
      // The export thread calls StoreSettings while the test thread reads Levels, so both sides
      // take the mutex.
      std::lock_guard<std::mutex> lock(m_lock);
      m_levels.push_back(level);
    }
    for (DWORD refused : refusedLevels)
      if (refused == level) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
      }
    return CPrinterSettingsAccess::StoreSettings(printer, level, info);
  }
  std::vector<DWORD> Levels() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_levels;
  }

  bool refuseAdministration = false;
  std::vector<DWORD> refusedLevels;

 private:
  mutable std::mutex m_lock;
  std::vector<DWORD> m_levels;
};

class PrintingPreferences : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gui::EnterTestDesktop(); }
  void SetUp() override {
    ASSERT_TRUE(printer.Ok());
    ResetOrientation();
  }
  // Writes a portrait DEVMODE as the global (8), per-user (9) and printer (2) defaults, so every
  // test starts from portrait whichever level an earlier test changed. It silently does nothing if
  // the printer cannot be opened with full access.
  void ResetOrientation() {
    // Back to the driver's portrait default.
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<wchar_t*>(printer.Printer().c_str()), &handle, &all)) return;
    DEVMODEW dm{};
    DefaultDevModeForTest(dm);
    PRINTER_INFO_8W info{&dm};
    SetPrinterW(handle, 8, reinterpret_cast<BYTE*>(&info), 0);
    PRINTER_INFO_9W user{&dm};
    SetPrinterW(handle, 9, reinterpret_cast<BYTE*>(&user), 0);
    DWORD needed = 0;
    GetPrinterW(handle, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed > 0 && GetPrinterW(handle, 2, buffer.data(), needed, &needed)) {
      auto* info2 = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
      info2->pDevMode = &dm;
      // With a null security descriptor, SetPrinter level 2 leaves the printer's security
      // unchanged.
      info2->pSecurityDescriptor = nullptr;
      SetPrinterW(handle, 2, buffer.data(), 0);
    }
    ClosePrinter(handle);
  }
  void DefaultDevModeForTest(DEVMODEW& dm) {
    dm.dmSize = sizeof dm;
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmDriverVersion = 0x0100;
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLOR;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmPaperSize = DMPAPER_A4;
    dm.dmCopies = 1;
    dm.dmColor = DMCOLOR_COLOR;
    // Copies at most CCHDEVICENAME - 1 characters; the value-initialised DEVMODE supplies the
    // terminating null.
    wcsncpy(dm.dmDeviceName, printer.Printer().c_str(), CCHDEVICENAME - 1);
  }
  // Landscape chosen on the page, then the sheet's OK.
  void ChooseLandscape(HWND sheet) {
    // BM_CLICK is sent and waits for the page to handle it, but IDOK is posted so the test thread
    // never blocks while the modal sheet closes.
    SendMessageW(Descendant(sheet, IDC_SXDRV_LANDSCAPE), BM_CLICK, 0, 0);
    PostMessageW(sheet, WM_COMMAND, IDOK, 0);
  }

  // The driver names this test program as its companion, which is what lets PrDocumentProperties
  // show the sheet from this process.
  static inline stmtest::ScopedTestDriver printer{"DocProps Printer", InstallLines(OwnProgramPath()), L"LPT1:", "", {},
                                                  stmtest::ProgramFolder() + L"sxdrv.dll"};
  // sxdrv writes its calls to the file this environment variable names, which the tests read back
  // as lines.
  stmtest::ScopedEnvFile calls{L"SXDRV_CALLS", L"sxc"};
};

TEST_F(PrintingPreferences, ConfirmedSettingsBecomeThePrintersDefaults) {
  ASSERT_EQ(DMORIENT_PORTRAIT, DefaultOrientation(printer.Printer()));
  auto run = StartDocProps(printer.Printer());
  HWND sheet = Sheet(*run);
  ASSERT_NE(nullptr, sheet);
  EXPECT_EQ(BST_CHECKED, SendMessageW(Descendant(sheet, IDC_SXDRV_PORTRAIT), BM_GETCHECK, 0, 0))
      << "the page starts from the printer's settings";
  ASSERT_TRUE(stmtest::RepaintWindow(sheet));
  gui::SaveScreenshot(gui::CaptureWindow(sheet), L"printing-preferences");
  ChooseLandscape(sheet);
  ASSERT_TRUE(run->Ended());
  EXPECT_EQ(1, run->Result());
  EXPECT_EQ(DMORIENT_LANDSCAPE, DefaultOrientation(printer.Printer()));
  // Exactly one property sheet initialisation took place, and exactly one orientation was applied,
  // with value 2 for landscape.
  EXPECT_EQ(1u, stmtest::CountLines(calls.Lines(), {"DrvDocumentPropertySheets INIT", "mode=0xE"}));
  EXPECT_EQ(1u, stmtest::CountLines(calls.Lines(), {"page apply orientation=2"}));
}

TEST_F(PrintingPreferences, CancelStoresNothing) {
  auto run = StartDocProps(printer.Printer());
  HWND sheet = Sheet(*run);
  ASSERT_NE(nullptr, sheet);
  SendMessageW(Descendant(sheet, IDC_SXDRV_LANDSCAPE), BM_CLICK, 0, 0);
  PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(run->Ended());
  EXPECT_EQ(1, run->Result());
  EXPECT_EQ(DMORIENT_PORTRAIT, DefaultOrientation(printer.Printer()));
}

TEST_F(PrintingPreferences, ASecondCallWhileOneIsOpenReturnsAtOnce) {
  auto run = StartDocProps(printer.Printer());
  HWND sheet = Sheet(*run);
  ASSERT_NE(nullptr, sheet);
  // Called on the test thread while the sheet is open: it returns 0 immediately without a second
  // dialog, and the first call still returns 1 after cancel.
  EXPECT_EQ(0, PrDocumentProperties(printer.Printer().c_str()));
  PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(run->Ended());
  EXPECT_EQ(1, run->Result());
}

TEST_F(PrintingPreferences, OnlyTheCompanionProgramGetsTheDialog) {
  stmtest::ScopedTestDriver other("DocProps Other Printer", InstallLines(L"C:\\Program Files\\Other\\companion.exe"),
                                  L"LPT1:", "", {}, stmtest::ProgramFolder() + L"sxdrv.dll");
  ASSERT_TRUE(other.Ok());
  // The other printer names a different companion program, so the export returns 1 without showing
  // anything; an empty printer name returns 1 as well.
  EXPECT_EQ(1, PrDocumentProperties(other.Printer().c_str()));
  EXPECT_EQ(1, PrDocumentProperties(L""));
  EXPECT_EQ(0u, stmtest::CountLines(calls.Lines(), {"INIT"})) << "nothing shown";
}

// Without the right to administer the printer the settings go to the
// global document settings, and when those are refused to the user's own.
TEST_F(PrintingPreferences, WithoutAdministrationTheSettingsGoToLevel8ThenLevel9) {
  const struct {
    std::vector<DWORD> refused;
    std::vector<DWORD> tried;
  } cases[] = {{{}, {8}}, {{8}, {8, 9}}, {{2}, {2, 8}}};
  for (size_t i = 0; i < 3; ++i) {
    // Declared inside the loop so each case installs a fresh hook and removes it before the next.
    CRefusingAccess access;
    access.refuseAdministration = i < 2;
    access.refusedLevels = cases[i].refused;
    auto run = StartDocProps(printer.Printer());
    HWND sheet = Sheet(*run);
    ASSERT_NE(nullptr, sheet) << i;
    ChooseLandscape(sheet);
    ASSERT_TRUE(run->Ended()) << i;
    EXPECT_EQ(cases[i].tried, access.Levels()) << i;
  }
}

}  // namespace
