// The monitoring preferences as a user meets them: PrStartPreference on a
// thread of the test, the dialog driven with clicks and keys, the printer's
// monitoring key, logon entry and tray agent start read back afterwards.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "core/include/monicore.h"
#include "core/preferences/iconpicker.h"
#include "core/preferences/prefsres.h"
#include "foundation/runentry.h"
#include "tests/preferences/prefs_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/trace_log.h"

namespace prefstest {
namespace {

using stmtest::ScopedProgramJournal;

// Copies at most 511 characters of the caption, since the buffer holds 512 with the terminating
// null; longer text is cut there.
std::wstring WindowText(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// The bitmap the preview shows, compared with the bitmap library's picture.
bool PreviewShows(HWND dialog, int bitmapId) {
  // Asks the static control for the bitmap it holds, so a control with no bitmap, or a handle
  // GetObjectW cannot read, counts as a mismatch. The expected picture is loaded by id from
  // sxbmp.dll in the program folder, and the two are compared by width, height and one sample
  // pixel.
  HBITMAP shown = reinterpret_cast<HBITMAP>(SendDlgItemMessageW(dialog, IDC_ICON_PREVIEW, STM_GETIMAGE, IMAGE_BITMAP, 0));
  BITMAP info{};
  if (shown == nullptr || GetObjectW(shown, sizeof info, &info) == 0) return false;
  // Loaded as a data file, so only its resources are mapped and none of its code runs.
  HMODULE bitmaps = LoadLibraryExW((stmtest::ProgramFolder() + L"sxbmp.dll").c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE);
  HBITMAP expected = static_cast<HBITMAP>(LoadImageW(bitmaps, MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0, 0));
  // Same picture: same size and the same pixel in the notification area.
  bool same = false;
  if (expected != nullptr) {
    // One memory DC takes each bitmap in turn so GetPixel can read the same point of both. The
    // DC's own bitmap is selected back before DeleteDC.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shown);
    const COLORREF a = GetPixel(dc, 48, 68);
    SelectObject(dc, expected);
    const COLORREF b = GetPixel(dc, 48, 68);
    SelectObject(dc, old);
    DeleteDC(dc);
    BITMAP expectedInfo{};
    GetObjectW(expected, sizeof expectedInfo, &expectedInfo);
    same = a == b && info.bmWidth == expectedInfo.bmWidth && info.bmHeight == expectedInfo.bmHeight;
    // Only the bitmap loaded here is deleted. The shown one still belongs to the preview control.
    DeleteObject(expected);
  }
  FreeLibrary(bitmaps);
  return same;
}

// Returns the lParam of the first selected picker item, not its index, so results compare directly
// with icon numbers such as TrayIconSelected. Returns -1 when nothing is selected.
int PickerSelection(HWND dialog) {
  HWND picker = GetDlgItem(dialog, IDC_ICON_PICKER);
  const int item = ListView_GetNextItem(picker, -1, LVNI_SELECTED);
  if (item < 0) return -1;
  LVITEMW row{};
  row.mask = LVIF_PARAM;
  row.iItem = item;
  ListView_GetItem(picker, &row);
  return static_cast<int>(row.lParam);
}

// The printer is one static object shared by every test of the suite, and CPrefsTest removes its
// monitoring key before and after each test. Because run is declared last, the export thread
// object is destroyed first, while the recorder, journal and trace log still exist.
class PrefsDialog : public CPrefsTest {
 protected:
  PrefsDialog() : CPrefsTest(printer) {}

  // The dialog once it shows; a failure when it does not.
  HWND Open() { return OpenPreferences(printer, run); }
  // In these tests this answers 0 after OK and 1 after Cancel.
  int Close(HWND dialog, int button) { return ClosePreferences(*run, dialog, button); }

  static inline CPrefsPrinter printer{"Prefs Dialog Printer"};
  stmtest::ScopedTraceLog trace{L"spd"};
  CHelpRecorder help;
  ScopedProgramJournal programs;
  std::unique_ptr<stmtest::CExportThread> run;
};

TEST_F(PrefsDialog, ShowsTheStoredSettingsAndStoresTheChangesOnOK) {
  printer.SetKeyValue(L"SoundNotifyEnable", 1);
  printer.SetKeyValue(L"TrayIconEnable", 1);
  printer.SetKeyValue(L"TrayIconSelected", 3);  // out of range: icon 0
  printer.SetNotifyValue(L"012", 1);
  printer.SetNotifyValue(L"011", 0);
  printer.SetNotifyValue(L"009", 0);
  printer.SetNotifyValue(L"501", 1);
  HWND dialog = Open();
  ASSERT_NE(nullptr, dialog);

  EXPECT_EQ(L"Monitoring Preferences : " + printer.Printer(), WindowText(dialog));
  EXPECT_EQ(L"Sound:", WindowText(GetDlgItem(dialog, IDC_SOUND_LABEL)));
  EXPECT_EQ(L"&Choose an icon:", WindowText(GetDlgItem(dialog, IDC_ICON_LABEL)));
  EXPECT_TRUE(IsChecked(dialog, IDC_SOUND_CHECK));
  EXPECT_TRUE(IsChecked(dialog, IDC_TRAYICON_CHECK));
  EXPECT_FALSE(IsShown(dialog, IDC_SHARED_CHECK)) << "Windows XP and later";
  // Rows follow the model's ITEM order (012, 011, 009, 501), and each takes its stored Notify
  // value. 012 and 501 were stored as 1, so they show image 2 and "On".
  const std::vector<CListRow> rows = ListRows(dialog);
  ASSERT_EQ(4u, rows.size());
  const struct {
    const wchar_t* text;
    int image;
    const wchar_t* state;
  } expected[] = {{L"Paper jams and other printer errors", 2, L"On"},
                  {L"Paper out", 1, L"Off"},
                  {L"Ink low", 1, L"Off"},
                  {L"Ink cartridge not recognised", 2, L"On"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(expected[i].text, rows[i].text) << i;
    EXPECT_EQ(expected[i].image, rows[i].stateImage) << i;
    EXPECT_EQ(expected[i].state, rows[i].state) << i;
  }
  EXPECT_EQ(0, PickerSelection(dialog)) << "TrayIconSelected 3 reads as icon 0";
  EXPECT_TRUE(PreviewShows(dialog, IDB_PREVIEW_FIRST));
  EXPECT_TRUE(stmtest::RepaintWindow(dialog));
  gui::SaveScreenshot(gui::CaptureWindow(dialog), L"preferences-icon-on");

  // A click flips a row, Space flips the selected rows.
  HWND list = GetDlgItem(dialog, IDC_NTFY_LIST);
  // The click flips row 1 (011) from Off to On.
  ClickItem(list, 1);
  EXPECT_EQ(2, ListRows(dialog)[1].stateImage);
  // Index -1 clears the selection on every row, so Space then flips only rows 0 and 2: 012 goes On
  // to Off and 009 goes Off to On.
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
  ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
  ListView_SetItemState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
  PressKey(list, VK_SPACE);
  EXPECT_EQ(L"Off", ListRows(dialog)[0].state);
  EXPECT_EQ(L"On", ListRows(dialog)[2].state);
  // Icon 2 chosen with the mouse; the preview follows.
  HWND picker = GetDlgItem(dialog, IDC_ICON_PICKER);
  RECT icon{};
  ASSERT_TRUE(ListView_GetItemRect(picker, 2, &icon, LVIR_ICON));
  // Both mouse messages are posted 16 pixels inside the icon's rectangle, because the picker
  // belongs to the dialog's thread. Flush then waits for both to be handled.
  PostMessageW(picker, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(icon.left + 16, icon.top + 16));
  PostMessageW(picker, WM_LBUTTONUP, 0, MAKELPARAM(icon.left + 16, icon.top + 16));
  Flush(dialog);
  EXPECT_EQ(2, PickerSelection(dialog));
  EXPECT_TRUE(PreviewShows(dialog, IDB_PREVIEW_FIRST + 2));
  Click(dialog, IDC_SOUND_CHECK);
  // The row shows On, but Notify 011 still holds the 0 the test stored.
  EXPECT_EQ(0u, printer.NotifyValue(L"011")) << "nothing is stored before OK";

  // Traced from the stored values: 012 ends at 0, 011 and 009 at 1, 501 is untouched at 1, and
  // sound is unchecked so it is stored as 0.
  EXPECT_EQ(0, Close(dialog, IDOK));
  EXPECT_EQ(0u, printer.KeyValue(L"SoundNotifyEnable"));
  EXPECT_EQ(1u, printer.KeyValue(L"TrayIconEnable"));
  EXPECT_EQ(2u, printer.KeyValue(L"TrayIconSelected"));
  EXPECT_EQ(0u, printer.NotifyValue(L"012"));
  EXPECT_EQ(1u, printer.NotifyValue(L"011"));
  EXPECT_EQ(1u, printer.NotifyValue(L"009"));
  EXPECT_EQ(1u, printer.NotifyValue(L"501"));
  // The icon stays on: its logon entry, and the agent started without /R.
  EXPECT_NE(std::wstring::npos, printer.RunValue().find(L"statrun.exe")) << printer.RunValue();
  ASSERT_TRUE(programs.WaitForLines(1));
  EXPECT_EQ(std::wstring::npos, programs.Starts().at(0).commandFileText.find(L"/R"));
}

TEST_F(PrefsDialog, CancelStoresNothing) {
  printer.SetKeyValue(L"SoundNotifyEnable", 0);
  printer.SetNotifyValue(L"012", 1);
  HWND dialog = Open();
  ASSERT_NE(nullptr, dialog);
  // The snapshot is taken after the dialog has opened, so whatever opening wrote is part of the
  // baseline. Cancel must leave every value, and the Run line, as they were.
  const std::vector<std::wstring> before = printer.Snapshot();
  ClickItem(GetDlgItem(dialog, IDC_NTFY_LIST), 0);
  Click(dialog, IDC_SOUND_CHECK);
  Click(dialog, IDC_TRAYICON_CHECK);
  EXPECT_EQ(1, Close(dialog, IDCANCEL));
  EXPECT_EQ(before, printer.Snapshot());
  EXPECT_TRUE(programs.Lines().empty()) << "no agent start";
}

// A new key gets the model's defaults, written back; Restore Defaults puts
// the model's defaults back into the dialog without storing them.
TEST_F(PrefsDialog, ModelDefaultsFillANewKeyAndComeBackWithRestoreDefaults) {
  // CPrefsTest removed the key, so every value read below comes from the model lines.
  // SoundNotifyEnable=1, TrayIconSelected=1, ITEM012 and ITEM009 are 1, and the other two are 0.
  HWND dialog = Open();
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(1u, printer.KeyValue(L"SoundNotifyEnable"));
  EXPECT_EQ(1u, printer.KeyValue(L"TrayIconSelected"));
  EXPECT_EQ(1u, printer.NotifyValue(L"012"));
  EXPECT_EQ(0u, printer.NotifyValue(L"011"));
  EXPECT_EQ(1u, printer.NotifyValue(L"009"));
  EXPECT_EQ(0u, printer.NotifyValue(L"501"));
  EXPECT_EQ(1, PickerSelection(dialog));

  HWND list = GetDlgItem(dialog, IDC_NTFY_LIST);
  // Clicking all four rows turns the defaults On/Off/On/Off into Off/On/Off/On, so row 1 now shows
  // image 2. The sound click unchecks the box.
  for (int i = 0; i < 4; ++i) ClickItem(list, i);
  Click(dialog, IDC_SOUND_CHECK);
  EXPECT_EQ(1, ListRows(dialog)[1].stateImage - 1);
  Click(dialog, IDC_DEFAULT_BTN);
  const std::vector<CListRow> rows = ListRows(dialog);
  EXPECT_EQ(L"On", rows[0].state);
  EXPECT_EQ(L"Off", rows[1].state);
  EXPECT_EQ(L"On", rows[2].state);
  EXPECT_EQ(L"Off", rows[3].state);
  EXPECT_TRUE(IsChecked(dialog, IDC_SOUND_CHECK));
  // Cancel answers 1, so the restored defaults are never stored.
  EXPECT_EQ(1, Close(dialog, IDCANCEL));
}

// Switched off, the picker shows no icons on the mixed colour and the
// preview shows the notification area without the icon; OK removes the
// logon entry and tells the agent to close.
TEST_F(PrefsDialog, TrayIconOffEmptiesThePickerRemovesTheEntryAndClosesTheAgent) {
  // The tray is registered before the dialog opens, so a logon entry already exists for OK to
  // remove.
  printer.SetKeyValue(L"TrayIconEnable", 1);
  printer.Tray().Register();
  ASSERT_FALSE(printer.RunValue().empty());
  HWND dialog = Open();
  ASSERT_NE(nullptr, dialog);
  HWND picker = GetDlgItem(dialog, IDC_ICON_PICKER);
  EXPECT_EQ(3, ListView_GetItemCount(picker));
  // Evenly spaced and centred: the formula's places.
  RECT client{};
  GetClientRect(picker, &client);
  for (int k = 0; k < 3; ++k) {
    RECT icon{};
    ListView_GetItemRect(picker, k, &icon, LVIR_ICON);
    const POINT at = CIconPicker::IconPosition(k, 3, client.right, client.bottom);
    EXPECT_EQ(at.x, icon.left) << k;
    EXPECT_EQ(at.y, icon.top) << k;
  }
  EXPECT_TRUE(stmtest::RepaintWindow(dialog));
  gui::CCapture on = gui::CaptureClient(picker);
  RECT selected{};
  ListView_GetItemRect(picker, PickerSelection(dialog), &selected, LVIR_ICON);
  // Samples 2 pixels left of the selected icon's rectangle, where the frame is drawn. (2,2) must
  // still show the window background.
  EXPECT_TRUE(gui::Near(GetSysColor(COLOR_HIGHLIGHT), on.At(selected.left - 2, selected.top + 10)))
      << "the frames of the selected icon";
  EXPECT_TRUE(gui::Near(GetSysColor(COLOR_WINDOW), on.At(2, 2)));

  Click(dialog, IDC_TRAYICON_CHECK);
  EXPECT_EQ(0, ListView_GetItemCount(picker));
  EXPECT_FALSE(IsWindowEnabled(picker));
  EXPECT_TRUE(PreviewShows(dialog, IDB_PREVIEW_OFF));
  EXPECT_TRUE(stmtest::RepaintWindow(dialog));
  EXPECT_TRUE(gui::Near(CIconPicker::DisabledBackground(), gui::CaptureClient(picker).At(client.right / 2, client.bottom / 2)));
  gui::SaveScreenshot(gui::CaptureWindow(dialog), L"preferences-icon-off");

  EXPECT_EQ(0, Close(dialog, IDOK));
  EXPECT_EQ(0u, printer.KeyValue(L"TrayIconEnable"));
  EXPECT_TRUE(printer.RunValue().empty());
  ASSERT_TRUE(programs.WaitForLines(1));
  EXPECT_NE(std::wstring::npos, programs.Starts().at(0).commandFileText.find(L"/R"))
      << programs.Starts().at(0).commandFileText;
}

TEST_F(PrefsDialog, ModelWithoutSoundHidesTheSoundSettingAndStoresItOff) {
  // This printer exists only in this test, with SOUND=0 and no notification items. Its stored 1
  // shows that OK writes 0 whatever was stored before. CPrefsTest cleans only the suite printer,
  // so the key is deleted by hand at the end.
  CPrefsPrinter mute("Prefs Mute Printer",
                     PrefsSetup{.modelLines = "SOUND=0\r\nSoundNotifyEnable=1\r\nTrayIconEnable=1\r\nITEMNUM=0\r\n"});
  ASSERT_TRUE(mute.Ok());
  mute.SetKeyValue(L"SoundNotifyEnable", 1);
  // Assigned to run so the fixture owns the thread. Open() is not used because it always starts
  // the suite printer.
  run = StartPreferences(mute);
  HWND dialog = run->Dialog(IDC_NTFY_LIST);
  ASSERT_NE(nullptr, dialog);
  Flush(dialog);
  EXPECT_FALSE(IsShown(dialog, IDC_SOUND_LABEL));
  EXPECT_FALSE(IsShown(dialog, IDC_SOUND_CHECK));
  EXPECT_EQ(0, Close(dialog, IDOK));
  EXPECT_EQ(0u, mute.KeyValue(L"SoundNotifyEnable"));
  mute.DeleteMonitoringKey();
}

// A second preferences dialog for the printer only brings the first to the
// front; the first is registered in the map file until it closes.
TEST_F(PrefsDialog, ASecondDialogForThePrinterActivatesTheFirst) {
  HWND dialog = Open();
  ASSERT_NE(nullptr, dialog);
  // While the first dialog is up, a second start returns 1 at once and the first window survives.
  auto second = StartPreferences(printer);
  ASSERT_TRUE(second->Ended());
  EXPECT_EQ(1, second->Result());
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_EQ(1, Close(dialog, IDCANCEL));
  // After the first dialog closes, a new start shows a dialog again.
  auto third = StartPreferences(printer);
  HWND again = third->Dialog(IDC_NTFY_LIST);
  ASSERT_NE(nullptr, again) << "the slot was given back";
  PostMessageW(again, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(third->Ended());
}

TEST_F(PrefsDialog, MaskedPrinterShowsNothing) {
  // The setting is put back to 0 right after the thread ends, before the expectations are checked.
  // The local trace "spm" shadows the fixture's "spd" log.
  printer.Tray().SetStmSetting(1);
  stmtest::ScopedTraceLog trace(L"spm");
  auto masked = StartPreferences(printer);
  ASSERT_TRUE(masked->Ended());
  printer.Tray().SetStmSetting(0);
  EXPECT_EQ(1, masked->Result());
  EXPECT_NE(std::string::npos, trace.Text().find("func = PrStartPreference, Stm is Invalid."));
}

}  // namespace
}  // namespace prefstest
