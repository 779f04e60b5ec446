// Opening the status window: what PrStartView refuses, what it offers on
// the way (the notification-area icon), what a second start does (a peer
// process hands over to the open window), what a damaged driver package
// or a map file that cannot be made leads to, the version dialog, and the
// print queue window.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "core/include/monicore.h"
#include "core/statuswindow/detail.h"
#include "core/statuswindow/printqueue.h"
#include "core/statuswindow/statusres.h"
#include "foundation/mapfile.h"
#include "foundation/runentry.h"
#include "foundation/settings.h"
#include "tests/statuswindow_detail/detail_fixture.h"
#include "tests/support/program_journal.h"
#include "tests/support/stmctl_runner.h"
#include "tests/support/test_paths.h"

namespace detailtest {
namespace {

class DetailLaunch : public ::testing::Test {
 protected:
  // Entered once for the whole suite, before any test, so every window the tests open, and each
  // stmctl run given this desktop's name, share one desktop.
  static void SetUpTestSuite() { gui::EnterTestDesktop(); }
  // A test whose shared printer could not be set up stops here instead of failing later for
  // unrelated reasons.
  void SetUp() override { ASSERT_TRUE(printer.Ok()); }

  // One printer for all tests of the suite, built once because it is static inline; its name is
  // what StatusWindowsOf looks for in captions.
  static inline CDetailPrinter printer{"Detail Launch Test"};
  // Built anew for each test from the shared printer's ready section, so every test starts with
  // the printer reporting ready.
  stmtest::ScopedScenario scenario{printer.Section(ReadyReply())};
};

// Status windows of every process on the test desktop whose caption names
// the printer.
std::vector<HWND> StatusWindowsOf(const std::wstring& printerName) {
  // The callback is a captureless lambda turned into a plain function pointer for EnumWindows, so
  // the name and the results travel through this struct's address passed as the LPARAM.
  struct Find {
    const std::wstring* name;
    std::vector<HWND> found;
  } find{&printerName, {}};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* f = reinterpret_cast<Find*>(param);
        // A class name longer than 15 characters is cut, so it can never equal "#32770", and a
        // printer name lying beyond the first 255 characters of a caption is not found.
        wchar_t name[16] = {}, caption[256] = {};
        GetClassNameW(window, name, 16);
        GetWindowTextW(window, caption, 256);
        // Counts a window only if it is a dialog of class #32770, has the band-marker child and
        // has the name anywhere in its caption, so a printer whose name contains another's matches
        // both.
        if (wcscmp(name, L"#32770") == 0 && GetDlgItem(window, IDC_BAND_MARKER_FIRST) != nullptr &&
            std::wstring(caption).find(*f->name) != std::wstring::npos) {
          f->found.push_back(window);
        }
        // TRUE keeps the enumeration going, so every match is collected and a test can check there
        // is exactly one.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

// Each case calls PrStartView with one argument spoiled and expects its result code and no status
// window for that case's printer: 1 for the first three cases, 0 for the library without template
// 102.
TEST_F(DetailLaunch, NothingOpensWhenTheWindowCannotStart) {
  CDetailPrinter off("Detail Launch Off");
  ASSERT_TRUE(off.Ok());
  const std::wstring name = off.Printer();
  // Switched off on a printer of its own, so the shared printer stays usable by the other cases
  // and tests.
  off.SetStmSetting(1);

  struct Case {
    const char* what;
    std::wstring printer, driver, resources;
    int result;
  } cases[] = {
      {"status monitoring switched off", name, off.Driver(), off.ResourceLibrary(), 1},
      {"no driver name", printer.Printer(), L"", printer.ResourceLibrary(), 1},
      {"resource library missing", printer.Printer(), printer.Driver(), L"C:\\nowhere\\sxres.dll", 1},
      {"resource library without template 102", printer.Printer(), printer.Driver(),
       stmtest::ProgramFolder() + L"sxbmp.dll", 0},
  };
  for (const Case& c : cases) {
    const int result = PrStartView(STM_DLGTYPE_DETAIL, c.printer.c_str(), c.driver.c_str(), L"LPT1:", L"SX-100",
                                   printer.DataFile().c_str(), c.resources.c_str(), nullptr, 0);
    EXPECT_EQ(c.result, result) << c.what;
    // Looks for windows of the case's own printer, so the first case checks the switched-off
    // printer, not the shared one.
    EXPECT_TRUE(StatusWindowsOf(c.printer).empty()) << c.what;
  }
}

// A resource library with no strings still yields the detail view (type 2), with an empty title
// and no version entry in the system menu.
TEST_F(DetailLaunch, ATemplateWithoutStringsStillShowsTheWindow) {
  CWindowRun run(printer, STM_DLGTYPE_DETAIL, {}, stmtest::ProgramFolder() + L"views_bare_res.dll");
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  EXPECT_TRUE(WaitFor([&] { return ShownType(window) == 2; }));
  EXPECT_EQ(L"", ItemText(window, IDC_STATUS_TITLE)) << "no string, no garbage";
  HMENU menu = GetSystemMenu(window, FALSE);
  // GetMenuState gives 0xFFFFFFFF when no item has that command, so this checks that the entry is
  // absent, not just disabled.
  EXPECT_EQ(static_cast<UINT>(-1), GetMenuState(menu, IDM_VERSION, MF_BYCOMMAND)) << "no string 1131, no entry";
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(run.Ended());
}

TEST_F(DetailLaunch, ProgressStartWithoutABlockIsAHiddenStart) {
  // Neither an empty block nor three bytes too short to be a job block starts a progress view: the
  // start is hidden (type 4) and ends by itself with result 0.
  for (std::vector<uint8_t> data : {std::vector<uint8_t>{}, std::vector<uint8_t>{1, 2, 3}}) {
    CWindowRun run(printer, STM_DLGTYPE_PROGRESS, data);
    HWND window = run.Window();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(4, ShownType(window));
    EXPECT_TRUE(run.Ended()) << "ready and nothing to follow: it closes unseen";
    EXPECT_EQ(0, run.Result());
  }
}

TEST_F(DetailLaunch, AMapFileThatCannotBeMadeShowsString1202) {
  // A section of the map file's name that is too small to be the map file.
  const std::wstring mapName = GetMapFileName(printer.Printer().c_str());
  // A 4096-byte pagefile section holds the map file's name before the window starts and stays open
  // until the run has ended, so the name is taken the whole time.
  HANDLE squatter = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, mapName.c_str());
  ASSERT_NE(nullptr, squatter);
  CWindowRun run(printer, STM_DLGTYPE_DETAIL);
  wchar_t expected[512] = {};
  // Read from the sample resources, so the expectation follows whatever text string 1202 holds
  // there.
  LoadStringW(gui::SampleResources(), IDS_MAP_FAILURE, expected, 512);
  // A dialog of the thread may be found before its children exist (the
  // status window's among them): look again until the box shows the text.
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    box = MessageBoxOfThread(run.ThreadId());
    const std::vector<std::wstring> texts = box != nullptr ? ChildTexts(box) : std::vector<std::wstring>();
    return std::find(texts.begin(), texts.end(), std::wstring(expected)) != texts.end();
  })) << "a message box with the text of string 1202";
  // OK on the box lets the run go on; it then ends with result 0.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(0, run.Result());
  CloseHandle(squatter);
}

// With the icon switched on and no logon entry for the printer, the first start records exactly
// one run of statrun.exe; once an entry exists, a second start records none.
TEST_F(DetailLaunch, IconOnWithoutALogonEntryOffersTheIconOnce) {
  stmtest::ScopedProgramJournal programs;
  printer.SetKeyValue(L"TrayIconEnable", 1);
  CRegistryKey run;
  ASSERT_TRUE(run.Create(HKEY_CURRENT_USER, kRunKeyPath));
  // Removed even if absent, so the test does not depend on what an earlier run left behind.
  run.DeleteValue(printer.Printer().c_str());
  {
    CWindowRun window(printer, STM_DLGTYPE_DETAIL);
    ASSERT_NE(nullptr, window.Window());
  }
  ASSERT_TRUE(programs.WaitForLines(1));
  const stmtest::ProgramStart start = programs.Starts().at(0);
  EXPECT_EQ("statrun.exe", start.program);
  const std::wstring name = printer.Printer();
  // For a name of 18 characters, such as "Detail Launch Test", the command file reads /TD, a
  // newline, then /P18 "Detail Launch Test".
  EXPECT_EQ(L"/TD\n/P" + std::to_wstring(name.size()) + L" \"" + name + L"\"", start.commandFileText);

  // With a logon entry the offer is not made again.
  run.WriteString(name.c_str(), L"\"C:\\Program Files\\traylet.exe\" /FU \"x\"");
  {
    CWindowRun window(printer, STM_DLGTYPE_DETAIL);
    ASSERT_NE(nullptr, window.Window());
  }
  EXPECT_EQ(1u, programs.Starts().size());
  // Both are put back, so later tests start with the icon off and no logon entry.
  run.DeleteValue(name.c_str());
  printer.SetKeyValue(L"TrayIconEnable", 0);
}

TEST_F(DetailLaunch, ASecondStartInAnotherProcessHandsOverToTheOpenWindow) {
  CJobHost host;
  host.SetJobs(JobSection(7, printer.Printer(), 1, 5));
  CWindowRun run(printer, STM_DLGTYPE_DETAIL);
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  const std::wstring desktop = gui::TestDesktopName();
  // Quoted because the printer names contain spaces and are passed on the stmctl command line.
  const std::wstring quoted = L"\"" + printer.Printer() + L"\"";

  stmtest::StmctlRun second = stmtest::RunStmctlWithExitCode(L"view " + quoted + L" --type 2", desktop);
  EXPECT_EQ(0u, second.exitCode) << second.err;
  EXPECT_NE(std::string::npos, second.out.find("\"result\":0")) << second.out;
  // Equality with a one-element vector means the first window is still the only one.
  EXPECT_EQ(std::vector<HWND>{window}, StatusWindowsOf(printer.Printer())) << "no second window";

  stmtest::StmctlRun job = stmtest::RunStmctlWithExitCode(L"view " + quoted + L" --job 7", desktop);
  EXPECT_EQ(0u, job.exitCode) << job.err;
  // The job request from another process reaches the window already open, which moves to the
  // progress view (type 3).
  ASSERT_TRUE(WaitFor([&] { return ShownType(window) == 3; })) << "the open window follows job 7";
}

TEST_F(DetailLaunch, StmctlViewShowsTheVersionDialogAndAnswersWhenTheWindowCloses) {
  const std::wstring desktop = gui::TestDesktopName();
  // stmctl's view only answers once the window closes, so it runs on its own thread while the test
  // drives the window; get() at the end collects its output.
  std::future<stmtest::StmctlRun> view = std::async(std::launch::async, [&] {
    return stmtest::RunStmctlWithExitCode(L"view \"" + printer.Printer() + L"\"", desktop);
  });
  std::vector<HWND> windows;
  ASSERT_TRUE(WaitFor([&] { return !(windows = StatusWindowsOf(printer.Printer())).empty(); }));
  HWND window = windows.front();
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(window) != FALSE; }));
  DWORD pid = 0;
  // The thread of the window in the stmctl process, used to find the version dialog it opens.
  const DWORD thread = GetWindowThreadProcessId(window, &pid);
  EXPECT_NE(GetCurrentProcessId(), pid);

  PostMessageW(window, WM_SYSCOMMAND, IDM_VERSION, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (dialog = DialogOfThread(thread, IDC_VER_DRIVER)) != nullptr; }));
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(dialog) != FALSE; }));
  EXPECT_EQ(L"Ver. 1.00", ItemText(dialog, IDC_VER_DRIVER)) << "VEWVER of the model";
  EXPECT_EQ(L"Ver. 1.0.0.0", ItemText(dialog, IDC_VER_FRONTEND)) << "the status program's";
  EXPECT_EQ(L"Ver. 5.0.0.1", ItemText(dialog, IDC_VER_MONITOR)) << "monicore's own version";
  EXPECT_EQ(0, IsWindowVisible(GetDlgItem(dialog, IDC_VER_RECEIVER))) << "not the third generation";
  EXPECT_EQ(0, IsWindowVisible(GetDlgItem(dialog, IDC_VER_NOTE1))) << "QVAPI.DLL";
  // The version dialog is modal to the status window, which stays disabled until OK.
  EXPECT_FALSE(IsWindowEnabled(window)) << "the status window waits for its version dialog";
  SaveShot(dialog, L"status-window-version");
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));

  PostMessageW(window, WM_CLOSE, 0, 0);
  const stmtest::StmctlRun run = view.get();
  EXPECT_EQ(0u, run.exitCode) << run.err;
  // The answer gives view type 2 although the command line named no type.
  EXPECT_NE(std::string::npos, run.out.find("\"view_type\":2,\"result\":0")) << run.out;
}

// What the shell was asked.
struct QueueCall {
  UINT action = 0;
  std::wstring printer;
  BOOL modal = FALSE;
  int calls = 0;
} g_queue;
BOOL WINAPI RecordQueue(HWND, UINT action, LPCWSTR printer, LPCWSTR second, BOOL modal) {
  g_queue.action = action;
  // A null printer is stored as an empty string.
  g_queue.printer = printer != nullptr ? printer : L"";
  // Recorded as modal only when no second string was passed, so the check below also proves the
  // second argument was null.
  g_queue.modal = modal && second == nullptr;
  ++g_queue.calls;
  return TRUE;
}

// Raises a non-continuable access violation, so its return is never reached.
BOOL WINAPI RaiseInQueue(HWND, UINT, LPCWSTR, LPCWSTR, BOOL) {
  RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  return TRUE;
}

TEST_F(DetailLaunch, PrintQueueWindowThroughTheShell) {
  // The shell's printer command is replaced by the recorder, so no real queue window opens; a null
  // or empty name returns -1 without any call, a real name returns 0 after a single
  // PRINTACTION_OPEN call.
  printqueue_testing::SetInvokePrinterCommand(&RecordQueue);
  EXPECT_EQ(-1, PrDisplaySpoolJob(L"", nullptr));
  EXPECT_EQ(-1, PrDisplaySpoolJob(nullptr, nullptr));
  EXPECT_EQ(0, g_queue.calls) << "an empty name opens nothing";
  EXPECT_EQ(0, PrDisplaySpoolJob(printer.Printer().c_str(), nullptr));
  EXPECT_EQ(1, g_queue.calls);
  EXPECT_EQ(static_cast<UINT>(PRINTACTION_OPEN), g_queue.action);
  EXPECT_EQ(printer.Printer(), g_queue.printer);
  EXPECT_TRUE(g_queue.modal);
  // Null puts the shell's own command back before the next step.
  printqueue_testing::SetInvokePrinterCommand(nullptr);

  // A shell whose command raises: the call is guarded and the program goes
  // on. (Wine's own stub for the command raises from code without unwind
  // information, so whether a frame-based guard sees it depends on what the
  // stack happens to hold; the real call is left to Windows.)
  printqueue_testing::SetInvokePrinterCommand(&RaiseInQueue);
  EXPECT_EQ(-1, PrDisplaySpoolJob(printer.Printer().c_str(), nullptr));
  printqueue_testing::SetInvokePrinterCommand(nullptr);
  // The same empty-name refusal, seen from a separate stmctl process.
  EXPECT_NE(std::string::npos, stmtest::RunStmctl(L"spooljob \"\"").find("\"result\":-1"));
}

}  // namespace
}  // namespace detailtest
