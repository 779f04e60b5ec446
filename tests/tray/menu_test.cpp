// The agent's menu builder and printer check in-process, on printers of
// throw-away drivers: which driver-defined entries appear, where the
// separators go, where texts and bitmaps come from; a port-only printer is
// never taken for deleted.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tray/tray_fixture.h"
#include "tray/mainframe.h"
#include "tray/printerwatch.h"
#include "tray/traymenu.h"

namespace {

using namespace traytest;

std::string Bin() { return stmtest::ToAnsi(stmtest::ProgramFolder()); }

std::string MenuLine(int id, const std::string& command) {
  return "REGENTER=MENU,\"" + std::to_string(id) + "\",\"" + command + "\"\r\n";
}

// The menu as text: "-" for a separator, else the command ID.
std::vector<std::string> Layout(HMENU menu) {
  std::vector<std::string> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID;
    GetMenuItemInfoW(menu, i, TRUE, &info);
    items.push_back((info.fType & MFT_SEPARATOR) ? "-" : std::to_string(info.wID));
  }
  return items;
}

struct MenuBuild {
  std::unique_ptr<CMainFrame> frame;
  HMENU popup = nullptr;
  ~MenuBuild() {
    if (popup != nullptr) DestroyMenu(popup);
  }
};

// Builds the driver-defined part of the menu as the agent does at start-up.
void Build(const CTrayDriver& driver, MenuBuild& build) {
  build.frame = std::make_unique<CMainFrame>(GetModuleHandleW(nullptr));
  ASSERT_TRUE(build.frame->SetPrinter(driver.Printer(), driver.Port(), driver.Driver(), driver.Model(), false, false));
  ASSERT_TRUE(build.frame->LoadResDll(BuildFile(L"sxres.dll")));
  build.popup = CreatePopupMenu();
  build.frame->AddExMenu(build.popup);
}

TEST(TrayMenu, DriverEntriesAndSeparators) {
  const std::string uty = Bin() + "sxuty.dll";
  const struct {
    const char* label;
    std::string lines;
    bool sampleMenu;
    bool inkOrderKey;
    std::vector<std::string> layout;
  } cases[] = {
      {"no entries", "", false, false, {"-"}},
      {"separators 1 and 3",
       MenuLine(920, uty + " /U1") + MenuLine(921, uty + " /U2") + MenuLine(922, uty + " /U3") +
           MenuLine(924, "%s\\sxupdate.exe") + "REGENTER=MENU,Separators,\"1,3\"\r\n",
       false, false,
       {"-", "-", "920", "921", "-", "922", "924"}},
      {"junk in the separator list",
       MenuLine(920, uty + " /U1") + MenuLine(921, uty + " /U2") + MenuLine(922, uty + " /U3") +
           "REGENTER=MENU,Separators,\"x, 2,,-1,3a,99999999999\"\r\n",
       false, false,
       {"-", "920", "-", "921", "922"}},
      {"entries without a string or a command are not counted",
       MenuLine(920, uty + " /U1") + MenuLine(930, uty + " /U2") + MenuLine(931, "") +
           "REGENTER=MENU,Separators,\"2\"\r\n",
       false, false,
       {"-", "920"}},
      {"ink order entry without the ink order service", "", true, false, {"-", "920", "921", "922", "-", "924"}},
      {"ink order entry with the ink order service", "", true, true, {"-", "920", "921", "922", "-", "923", "924"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DriverSetup setup;
    setup.installLines = c.lines;
    setup.sampleMenu = c.sampleMenu;
    CTrayDriver driver("Tray Menu " + std::to_string(++n), setup);
    ASSERT_TRUE(driver.Ok());
    std::unique_ptr<CScopedMachineKey> service;
    if (c.inkOrderKey) service = std::make_unique<CScopedMachineKey>(L"Software\\VELMO\\" + driver.Driver() + L" IO_URL");
    MenuBuild build;
    Build(driver, build);
    EXPECT_EQ(c.layout, Layout(build.popup));
  }
}

// Texts come from the resource library, bitmaps from the bitmap library;
// an entry's item data is its text.
TEST(TrayMenu, TextsAndBitmapsOfTheEntries) {
  CTrayDriver driver("Tray Menu Texts", DriverSetup{.sampleMenu = true});
  ASSERT_TRUE(driver.Ok());
  MenuBuild build;
  Build(driver, build);
  const struct {
    UINT id;
    const wchar_t* text;
  } entries[] = {{920, L"Nozzle Check"}, {921, L"Head Cleaning"}, {922, L"Print Head Alignment"},
                 {924, L"Check for Driver Updates..."}};
  for (const auto& e : entries) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA | MIIM_FTYPE;
    ASSERT_TRUE(GetMenuItemInfoW(build.popup, e.id, FALSE, &info));
    EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
    EXPECT_STREQ(e.text, reinterpret_cast<const wchar_t*>(info.dwItemData));
    const ExMenuItem& item = build.frame->MenuItem(e.id);
    EXPECT_EQ(e.id, item.id);
    ASSERT_TRUE(item.bitmap.IsValid());
    // The bitmap library's bitmaps sit on a blue tile; the resource
    // library's have the menu show through there.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, item.bitmap.Get());
    EXPECT_EQ(RGB(40, 80, 170), GetPixel(dc, 0, 8)) << e.id;
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  EXPECT_EQ(0u, build.frame->MenuItem(923).id) << "no ink order service";
}

TEST(TrayMenu, SeparatorListParsing) {
  EXPECT_EQ((std::vector<int>{1, 3}), ParseSeparators(L"1,3"));
  EXPECT_EQ((std::vector<int>{2, 4}), ParseSeparators(L" 2 ,x,,4"));
  EXPECT_EQ(std::vector<int>{}, ParseSeparators(L""));
  std::wstring many;
  for (int i = 1; i <= 100; ++i) many += std::to_wstring(i) + L",";
  EXPECT_EQ(kMaxSeparators, ParseSeparators(many).size());
}

// Only a printer the spooler does not know counts as deleted.
TEST(TrayPrinterWatch, WhatCountsAsDeleted) {
  EXPECT_EQ(PrinterPresence::kGone, PresenceAfterOpenError(ERROR_INVALID_PRINTER_NAME));
  for (DWORD error : {static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE), static_cast<DWORD>(ERROR_ACCESS_DENIED),
                      static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)}) {
    EXPECT_EQ(PrinterPresence::kUnreachable, PresenceAfterOpenError(error)) << error;
  }
  EXPECT_EQ(PrinterPresence::kGone, CheckPrinterPresence(L"Tray Printer That Never Was"));
  EXPECT_EQ(PrinterPresence::kPresent, CheckPrinterPresence(L"Sample Inkjet Local"));

  // A printer known by its port only has nothing to look for: it stays.
  CTrayDriver driver("Tray Port Only");
  ASSERT_TRUE(driver.Ok());
  const std::wstring before = driver.Register();
  CMainFrame frame(GetModuleHandleW(nullptr));
  ASSERT_TRUE(frame.SetPrinter(L"", L"Tray Port That Never Was", driver.Driver(), driver.Model(), false, false));
  EXPECT_EQ(1, frame.ChkDelPrn());
  CMainFrame gone(GetModuleHandleW(nullptr));
  ASSERT_TRUE(gone.SetPrinter(L"Tray Printer That Never Was", L"LPT1:", driver.Driver(), driver.Model(), false, false));
  EXPECT_EQ(0, gone.ChkDelPrn());
  EXPECT_EQ(before, driver.RunValue()) << "another printer's entry stays";
}

}  // namespace
