// PrEntryIconDlg and its dialog on real windows: the answer registers the
// tray icon or turns the offer off for good, one dialog per printer, the
// picture from the bitmap library or, without one, the resource library.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/exports/entryicondlg.h"
#include "core/include/monicore.h"
#include "core/preferences/prefsres.h"
#include "core/trayreg/trayreg.h"
#include "foundation/scopedwin.h"
#include "tests/support/export_thread.h"
#include "tests/support/gui_harness.h"
#include "tests/support/program_journal.h"
#include "tests/support/trace_log.h"
#include "tests/support/tray_driver.h"

namespace {

namespace gui = stmtest::gui;

// An empty bmpDll gives a driver with no bitmap library, which makes the dialog fall back to the
// resource library.
stmtest::TrayDriverSetup EntrySetup(const std::string& bmpDll = "sxbmp.dll") {
  stmtest::TrayDriverSetup setup;
  setup.agentProgram = stmtest::BuildFile(L"statrun.exe");
  setup.bmpDll = bmpDll;
  return setup;
}

// The strings are copied out first, so the export thread owns its arguments.
std::unique_ptr<stmtest::CExportThread> StartEntryIcon(const stmtest::CTrayDriver& printer) {
  const std::wstring name = printer.Printer(), driver = printer.Driver(), port = printer.Port(), model = printer.Model();
  return std::make_unique<stmtest::CExportThread>(
      [=] { return PrEntryIconDlg(name.c_str(), driver.c_str(), port.c_str(), model.c_str()); });
}

// The picture's colour well inside its wallpaper.
COLORREF PictureColour(HWND dialog) {
  // The window is repainted before capture so the pixel at (6, 4) reflects the current picture,
  // not a stale one.
  stmtest::RepaintWindow(dialog);
  return gui::CaptureClient(GetDlgItem(dialog, IDC_ENTRY_PICTURE)).At(6, 4);
}

// Violet wallpaper: the bitmap library's pictures; teal: the resource library's.
bool IsViolet(COLORREF c) { return GetRValue(c) > GetGValue(c) && GetBValue(c) > GetGValue(c); }
bool IsTeal(COLORREF c) { return GetGValue(c) > GetRValue(c) && GetBValue(c) > GetRValue(c); }

class EntryIcon : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gui::EnterTestDesktop(); }
  // Turns TrayIconEnable back on before each test, since NotNowTurnsTheOfferOff sets it to 0.
  void SetUp() override {
    ASSERT_TRUE(printer.Ok());
    printer.SetKeyValue(L"TrayIconEnable", 1);
    RegStartupEntry(0, printer.Printer().c_str(), printer.Driver().c_str(), printer.Port().c_str(),
                    printer.Model().c_str());
  }

  // One printer is shared by the whole suite; SetUp restores the state the tests change.
  static inline stmtest::CTrayDriver printer{"Entry Icon Printer", EntrySetup()};
  stmtest::ScopedProgramJournal programs;
};

TEST_F(EntryIcon, YesRegistersTheIconAndStartsTheAgent) {
  auto run = StartEntryIcon(printer);
  HWND dialog = run->Dialog(IDC_ENTRY_TEXT);
  ASSERT_NE(nullptr, dialog);
  // The per-printer guard exists only while the dialog is open.
  EXPECT_TRUE(IsEntryIconDlgRunning(printer.Printer().c_str()));
  wchar_t text[512] = {};
  GetDlgItemTextW(dialog, IDC_ENTRY_TEXT, text, 512);
  EXPECT_NE(std::wstring::npos, std::wstring(text).find(L"Show the icon?")) << text;
  // The picture alternates between the area with the icon and without it,
  // both from the bitmap library.
  ASSERT_TRUE(stmtest::FlushWindowThread(dialog));
  RECT area{};
  GetClientRect(GetDlgItem(dialog, IDC_ENTRY_PICTURE), &area);
  EXPECT_EQ(CEntryIconDlg::kPictureWidth, area.right);
  EXPECT_EQ(CEntryIconDlg::kPictureHeight, area.bottom);
  EXPECT_TRUE(IsViolet(PictureColour(dialog)));
  // The current bitmap handle is kept so the wait below can detect the switch to the second
  // picture.
  HBITMAP first =
      reinterpret_cast<HBITMAP>(SendDlgItemMessageW(dialog, IDC_ENTRY_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0));
  ASSERT_TRUE(stmtest::RepaintWindow(dialog));
  gui::SaveScreenshot(gui::CaptureWindow(dialog), L"entry-icon-dialog");
  ASSERT_TRUE(stmtest::WaitUntil([&] {
    return reinterpret_cast<HBITMAP>(SendDlgItemMessageW(dialog, IDC_ENTRY_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0)) !=
           first;
  })) << "the second picture after a second";

  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(run->Ended());
  EXPECT_EQ(0, run->Result());
  EXPECT_FALSE(printer.RunValue().empty());
  ASSERT_TRUE(programs.WaitForLines(1)) << "the agent started";
  // The agent's command file must not contain the /R switch.
  EXPECT_EQ(std::wstring::npos, programs.Starts().at(0).commandFileText.find(L"/R"));
  EXPECT_FALSE(IsEntryIconDlgRunning(printer.Printer().c_str())) << "the mutex went with the dialog";
  // Restores the value this test relies on, so the shared printer is left as SetUp expects.
  printer.SetKeyValue(L"TrayIconEnable", 1);
}

// No: the icon stays off and the status window does not ask again.
TEST_F(EntryIcon, NotNowTurnsTheOfferOff) {
  auto run = StartEntryIcon(printer);
  HWND dialog = run->Dialog(IDC_ENTRY_TEXT);
  ASSERT_NE(nullptr, dialog);
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(run->Ended());
  EXPECT_EQ(0, run->Result());
  EXPECT_EQ(0u, printer.KeyValue(L"TrayIconEnable"));
  EXPECT_TRUE(printer.RunValue().empty());
  // After a refusal the kick returns 0 and, as the next line checks, starts no program.
  EXPECT_EQ(0, KickEntryIconDialog(printer.Printer().c_str(), printer.Driver().c_str(), printer.Port().c_str(),
                                   printer.Model().c_str()));
  EXPECT_TRUE(programs.Lines().empty());
}

TEST_F(EntryIcon, OnlyOneDialogPerPrinter) {
  stmtest::ScopedTraceLog trace(L"sei");
  auto run = StartEntryIcon(printer);
  HWND dialog = run->Dialog(IDC_ENTRY_TEXT);
  ASSERT_NE(nullptr, dialog);
  auto second = StartEntryIcon(printer);
  ASSERT_TRUE(second->Ended());
  // The second dialog for the same printer returns -1 and logs the mutex error seen in the trace.
  EXPECT_EQ(-1, second->Result());
  EXPECT_NE(std::string::npos, trace.Text().find("Error CreateMutex(muiti execute error)"));
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(run->Ended());
}

// Without a bitmap library the pictures come from the resource library.
TEST(EntryIconPictures, WithoutABitmapLibraryTheResourceLibraryServes) {
  // Not part of the fixture, so this test enters the test desktop and builds its own printer
  // without a bitmap library.
  gui::EnterTestDesktop();
  stmtest::CTrayDriver printer("Entry Icon Plain Printer", EntrySetup(""));
  ASSERT_TRUE(printer.Ok());
  printer.SetKeyValue(L"TrayIconEnable", 1);
  auto run = StartEntryIcon(printer);
  HWND dialog = run->Dialog(IDC_ENTRY_TEXT);
  ASSERT_NE(nullptr, dialog);
  ASSERT_TRUE(stmtest::FlushWindowThread(dialog));
  EXPECT_TRUE(IsTeal(PictureColour(dialog)));
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(run->Ended());
  EXPECT_EQ(0, run->Result());
}

// A printer connection's name holds backslashes; its mutex name has
// slashes, and every check agrees on it.
TEST(EntryIconMutex, PrinterConnectionNamesGiveAValidMutex) {
  const wchar_t* connection = L"\\\\print-server\\Entry Shared";
  // The check reports 0 before the mutex exists and 1 after. A second CreateMutex returns 0 and
  // leaves the handle null, while held closes the first handle at scope end.
  EXPECT_EQ(0, CEntryIconDlg::MultiEntryIconDlgCheck(connection));
  HANDLE mutex = nullptr;
  ASSERT_EQ(1, CEntryIconDlg::CreateMutex(connection, &mutex));
  CScopedHandle held(mutex);
  // Every backslash in the connection name becomes a forward slash after the fixed prefix.
  EXPECT_EQ(L"ENTRY_ICON_DLG_MUOBJNAME_//print-server/Entry Shared", EntryIconDlgMutexName(connection));
  EXPECT_EQ(1, CEntryIconDlg::MultiEntryIconDlgCheck(connection));
  HANDLE again = nullptr;
  EXPECT_EQ(0, CEntryIconDlg::CreateMutex(connection, &again));
  EXPECT_EQ(nullptr, again);
}

}  // namespace
