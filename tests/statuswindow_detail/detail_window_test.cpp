// The status window at work: real windows in the test desktop, the virtual
// printer and the kit's print-job host as its peers. Each test drives the
// printer's state through the scenario file and looks at what the window
// shows.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/comm/qvstatchannel.h"
#include "core/progress/pmjobrecord.h"
#include "core/status/resourcepattern.h"
#include "core/statuswindow/detail.h"
#include "core/statuswindow/statusres.h"
#include "core/statuswindow/statussound.h"
#include "core/statuswindow/watchdog.h"
#include "foundation/jobinfoblock.h"
#include "tests/statuswindow_detail/detail_fixture.h"

namespace detailtest {
namespace {

// What PlaySoundW would have played, in order.
std::mutex g_soundsLock;
std::vector<int> g_sounds;
BOOL WINAPI RecordSound(LPCWSTR sound, HMODULE, DWORD flags) {
  std::lock_guard<std::mutex> lock(g_soundsLock);
  const bool resource = sound != nullptr && (flags & SND_RESOURCE) != 0;
  g_sounds.push_back(sound == nullptr ? 0 : resource ? static_cast<int>(reinterpret_cast<uintptr_t>(sound)) : -1);
  return TRUE;
}
void ClearSounds() {
  std::lock_guard<std::mutex> lock(g_soundsLock);
  g_sounds.clear();
}
std::vector<int> Sounds() {
  std::lock_guard<std::mutex> lock(g_soundsLock);
  return g_sounds;
}

// The progress view's remaining time for a number of seconds.
std::wstring RemainText(int seconds) {
  wchar_t pattern[256] = {};
  LoadStringW(gui::SampleResources(), IDS_REMAIN_SECONDS, pattern, 256);
  const std::wstring number = std::to_wstring(seconds);
  return FillResourcePattern(pattern, &number, 1);
}

class DetailWindow : public CDetailTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(printer.Ok());
    statussound_testing::SetPlaySound(&RecordSound);
    ClearSounds();
    for (const wchar_t* name : {L"PopupPOSX", L"PopupPOSY", L"ComStatus", L"Status"}) printer.DeleteKeyValue(name);
  }
  void TearDown() override { statussound_testing::SetPlaySound(nullptr); }

  static inline CDetailPrinter printer{"Detail Window Test"};
  stmtest::ScopedScenario scenario{printer.Section(ReadyReply())};
  CJobHost host;
};

TEST_F(DetailWindow, DetailStartShowsTheStatusAndStaysWhenTheJobIsDone) {
  CWindowRun run(printer, STM_DLGTYPE_DETAIL);
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitForTitle(window, 1)) << "Ready";
  EXPECT_EQ(2, ShownType(window));
  wchar_t caption[256] = {};
  GetWindowTextW(window, caption, 256);
  EXPECT_NE(std::wstring::npos, std::wstring(caption).find(printer.Printer())) << caption;
  EXPECT_EQ(1u, printer.KeyValue(L"Timer")) << "the driver's local period";
  HMENU menu = GetSystemMenu(window, FALSE);
  wchar_t item[128] = {};
  EXPECT_GT(GetMenuStringW(menu, IDM_VERSION, item, 128, MF_BYCOMMAND), 0) << "version entry from string 1131";
  EXPECT_EQ(static_cast<UINT>(-1), GetMenuState(menu, SC_MAXIMIZE, MF_BYCOMMAND)) << "no Maximize";
  EXPECT_NE(nullptr, reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0))) << "icon 621";
  SaveShot(window, L"status-window-live-detail");

  // A ready printer leaves a detail start open, poll after poll.
  ASSERT_TRUE(run.WaitForHandled(
      [](const CHandled& h) { return IsStatusRead(h) && h.type == 2 && h.title == TitleOfStatus(1); }, 2));
  EXPECT_FALSE(run.Ended(0));
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(0, run.Result());
}

TEST_F(DetailWindow, PopupStartClosesItselfOnceThePrinterIsNormal) {
  scenario.Update(printer.Section(PaperJamReply()));
  printer.StoreReply(PaperJamReply(), 1);
  CWindowRun run(printer, STM_DLGTYPE_POPUP);
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitForTitle(window, 6)) << "Paper Jam, first from the stored reply";
  EXPECT_EQ(2, ShownType(window)) << "an error with no job: the detail";
  scenario.Update(printer.Section(ReadyReply()));
  ASSERT_TRUE(run.Ended()) << "normal and nothing printing: the pop-up start closes";
  EXPECT_EQ(0, run.Result());
}

TEST_F(DetailWindow, ErrorWhilePrintingSwitchesToThePopupAndTheEndedJobShowsFinishedFirst) {
  host.SetJobs(JobSection(7, printer.Printer(), 2, 6));
  CWindowRun run(printer, STM_DLGTYPE_PROGRESS, jobinfo::BuildJobBlock(7, 1));
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitFor([&] { return ShownType(window) == 3; })) << "the job prints: progress meter";
  EXPECT_EQ(L"Garden plan.pdf", ItemText(window, IDC_PRN_DOCUMENT));
  SaveShot(window, L"status-window-live-progress");

  scenario.Update(printer.Section(PaperJamReply()));
  ASSERT_TRUE(WaitForTitle(window, 6));
  EXPECT_EQ(1, ShownType(window)) << "an error while printing: pop-up";
  SaveShot(window, L"status-window-live-popup");

  scenario.Update(printer.Section(ReadyReply()));
  ASSERT_TRUE(WaitFor([&] { return ShownType(window) == 3; }));
  host.SetJobs(JobSection(7, printer.Printer(), 6, 6, true));
  ASSERT_TRUE(run.Ended()) << "job done, printer normal: the progress start closes";
  // The ended job's notification showed it finished (nothing left to go),
  // and the one-second timer let it go.
  const std::vector<CHandled> handled = run.Handled();
  const std::wstring finished = RemainText(0);
  const auto held = std::find_if(handled.begin(), handled.end(), [&](const CHandled& h) {
    return h.message == WM_PROGRESSIF_STATUS && h.type == 3 && h.remain == finished;
  });
  ASSERT_NE(handled.end(), held) << "the job shown finished";
  EXPECT_NE(handled.end(), std::find_if(held, handled.end(), [](const CHandled& h) {
              return h.message == WM_TIMER && h.param == kJobHoldTimer;
            })) << "released by the one-second timer";
}

// The cartridge wait handler: how often it was asked, and its answer.
std::atomic<int> g_waitCalls{0};
std::atomic<CartridgeWaitAnswer> g_waitAnswer{CartridgeWaitAnswer::kNone};
CartridgeWaitAnswer RecordCartridgeWait(HWND, const wchar_t*, const wchar_t*, CProgressMeter&) {
  ++g_waitCalls;
  return g_waitAnswer.load();
}

TEST_F(DetailWindow, ACartridgeWaitIsHandledOnceTheDragEndsAndACancelStopsTheJob) {
  SetCartridgeWaitHandler(&RecordCartridgeWait);
  g_waitCalls = 0;
  g_waitAnswer = CartridgeWaitAnswer::kReset;
  const std::string job = JobSection(7, printer.Printer(), 2, 6);
  host.SetJobs(job);
  CWindowRun run(printer, STM_DLGTYPE_PROGRESS, jobinfo::BuildJobBlock(7, 1));
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitFor([&] { return ShownType(window) == 3; }));

  SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);  // the user drags the window
  host.SetJobs(job + "Wait = 1\r\n");            // the cartridge check
  ASSERT_TRUE(run.WaitForHandled([](const CHandled& h) { return h.message == WM_PROGRESSIF_WAIT; }, 3))
      << "asked again every 100 ms";
  EXPECT_EQ(0, g_waitCalls.load()) << "never during the drag";
  SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return g_waitCalls.load() == 1; }));
  EXPECT_TRUE(host.WaitForLog("info=203")) << "answered: the reason is cleared";

  g_waitAnswer = CartridgeWaitAnswer::kCancel;
  host.SetJobs(job + "Wait = 3\r\n");  // a new wait, the cartridge check with another reason
  ASSERT_TRUE(WaitFor([&] { return g_waitCalls.load() == 2; }));
  EXPECT_TRUE(host.WaitForJobDeleted()) << "cancel: the stop button's command";
  SetCartridgeWaitHandler(nullptr);
  run.Close();
}

TEST_F(DetailWindow, CloseButtonWithAJobLeftHidesAndTheSameErrorKeepsItHidden) {
  scenario.Update(printer.Section(PaperJamReply()));
  CWindowRun run(printer, STM_DLGTYPE_DETAIL);
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitForTitle(window, 6));

  // Another instance hands over a job the host does not know yet: queued.
  const std::vector<uint8_t> block = jobinfo::BuildJobBlock(9, 1);
  COPYDATASTRUCT data{0, static_cast<DWORD>(block.size()), const_cast<uint8_t*>(block.data())};
  EXPECT_EQ(TRUE, SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)));
  ASSERT_TRUE(host.WaitForLog("job=9")) << "the meter follows job 9";
  auto jamIn = [](int type) {
    return [type](const CHandled& h) { return IsStatusRead(h) && h.type == type && h.title == TitleOfStatus(6); };
  };
  ASSERT_TRUE(run.WaitForHandled(jamIn(2), 1, run.Handled().size())) << "polled with the job queued: the detail";

  SendMessageW(GetDlgItem(window, IDOK), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return ShownType(window) == 4; })) << "jobs left: the close button hides";
  EXPECT_FALSE(run.Ended(0));
  const size_t hidden = run.Handled().size();
  ASSERT_TRUE(run.WaitForHandled(IsStatusRead, 2, hidden)) << "polled on";
  const std::vector<CHandled> handled = run.Handled();
  for (size_t i = hidden; i < handled.size(); ++i) {
    if (!IsStatusRead(handled[i])) continue;
    EXPECT_TRUE(jamIn(4)(handled[i])) << "the same error stays hidden, poll " << i;
  }

  scenario.Update(printer.Section(PaperOutReply()));
  ASSERT_TRUE(WaitForTitle(window, 5));
  EXPECT_EQ(1, ShownType(window)) << "a new error while queued: pop-up";
}

TEST_F(DetailWindow, CopyDataBlocksThatLieChangeNothingAndAJobBlockStartsTheProgress) {
  host.SetJobs(JobSection(7, printer.Printer(), 1, 4));
  CWindowRun run(printer, STM_DLGTYPE_DETAIL);
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitForTitle(window, 1));

  std::vector<uint8_t> lying = jobinfo::BuildJobBlock(7, 1);
  lying[24] = 0xF0;  // the job ID's text lies far past the block
  lying[27] = 0x7F;
  COPYDATASTRUCT data{0, static_cast<DWORD>(lying.size()), lying.data()};
  SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  std::vector<uint8_t> shortBlock = jobinfo::BuildJobBlock(7, 1);
  data = COPYDATASTRUCT{0, 12, shortBlock.data()};
  SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  // Why each is refused is the rules test's business; here the window goes
  // on as it was. (Their "block refused" trace lines are not counted: a trace
  // line that meets another writer of the log is lost, and the window's
  // workers write to it all the time.)
  EXPECT_EQ(0u, Checks("Add job")) << "no job taken from a lying block";
  EXPECT_EQ(2, ShownType(window));

  const std::vector<uint8_t> job = jobinfo::BuildJobBlock(7, 1);
  data = COPYDATASTRUCT{0, static_cast<DWORD>(job.size()), const_cast<uint8_t*>(job.data())};
  SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  ASSERT_TRUE(WaitFor([&] { return ShownType(window) == 3; }));
}

TEST_F(DetailWindow, RememberedPositionOffScreenIsReplacedAndWrittenBack) {
  scenario.Update(printer.Section(PaperJamReply()));
  printer.StoreReply(PaperJamReply(), 1);
  printer.SetKeyValue(L"PopupPOSX", 50000);
  printer.SetKeyValue(L"PopupPOSY", static_cast<DWORD>(-9000));
  {
    CWindowRun run(printer, STM_DLGTYPE_POPUP);
    HWND window = run.Window();
    ASSERT_NE(nullptr, window);
    RECT rc;
    GetWindowRect(window, &rc);
    const int x = (GetSystemMetrics(SM_CXFULLSCREEN) - (rc.right - rc.left)) / 2;
    const int y = (GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION) - (rc.bottom - rc.top)) / 2;
    EXPECT_EQ(x, rc.left);
    EXPECT_EQ(y, rc.top);
    EXPECT_EQ(static_cast<DWORD>(x), printer.KeyValue(L"PopupPOSX")) << "the replacement is written back";
    EXPECT_EQ(static_cast<DWORD>(y), printer.KeyValue(L"PopupPOSY"));

    SetWindowPos(window, nullptr, 100, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(WaitFor([&] { return printer.KeyValue(L"PopupPOSX") == 100 && printer.KeyValue(L"PopupPOSY") == 120; }));
  }
  printer.StoreReply(PaperJamReply(), 1);
  CWindowRun again(printer, STM_DLGTYPE_POPUP);
  HWND window = again.Window();
  ASSERT_NE(nullptr, window);
  RECT rc;
  GetWindowRect(window, &rc);
  EXPECT_EQ(100, rc.left);
  EXPECT_EQ(120, rc.top);
}

TEST_F(DetailWindow, WatchdogTurnsAHungLibraryIntoSearching) {
  detail_testing::SetWatchDogPeriod(2);
  CWindowRun run(printer, STM_DLGTYPE_DETAIL);
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitForTitle(window, 1));
  scenario.Update(printer.Section(ReadyReply(), "Fault.QvGetStatus = hang\r\n"));
  EXPECT_TRUE(run.WaitForHandled([](const CHandled& h) {
    return h.message == WM_WATCHDOG_EMERGENCY && h.title == TitleOfStatus(kStatusSearching);
  })) << "no results for a period: the emergency call shows searching";
  detail_testing::SetWatchDogPeriod(0);
  scenario.Update(printer.Section(ReadyReply()));  // the hung call returns
  run.Close();
}

TEST_F(DetailWindow, SoundsPlayWhilePrintingOncePerStatusAndStopAtTheEnd) {
  CPrintingSection printing(printer.Printer());
  printer.StoreReply(PaperJamReply(), 1);
  {
    CWindowRun run(printer, STM_DLGTYPE_DETAIL);
    HWND window = run.Window();
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WaitForTitle(window, 6));
    ASSERT_TRUE(WaitFor([&] { return printer.KeyValue(L"ComStatus") == 2; })) << "the reply was taken";
    printer.StoreReply(PaperJamReply(), 1);
    // Taken again (not counted in the trace log: a line that meets another
    // writer of the log is lost).
    ASSERT_TRUE(WaitFor([&] { return printer.KeyValue(L"ComStatus") == 2; })) << "the same reply again";
    printer.StoreReply(PaperOutReply(), 1);
    ASSERT_TRUE(WaitForTitle(window, 5));
    EXPECT_EQ((std::vector<int>{16003, 16001}), Sounds()) << "the same status twice plays once";
    // Paper out offers the ink cancel button in the detail, so the caption's
    // close is off: the window ends as the system suspends.
    run.Close();
  }
  EXPECT_EQ(0, Sounds().back()) << "a sound still playing is stopped";
}

TEST_F(DetailWindow, StatusChangesLeaveNoGdiObjectsBehind) {
  CWindowRun run(printer, STM_DLGTYPE_DETAIL);
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  // Each change as the status thread makes it: the reply stored, the
  // result posted. Ready, paper jam and paper out by turns: detail and
  // pop-up, new texts, pictures and buttons each time.
  const std::string replies[] = {ReadyReply(), PaperJamReply(), PaperOutReply()};
  auto change = [&](int i) {
    printer.StoreReply(replies[i % 3], 2);
    SendMessageW(window, WM_RESULT_QVSTATUS, 1, 0);
  };
  for (int i = 0; i < 30; ++i) change(i);
  ASSERT_TRUE(gui::WaitPainted(window));
  const int before = gui::GdiObjectCount();
  for (int i = 0; i < 300; ++i) change(i);
  ASSERT_TRUE(gui::WaitPainted(window));
  EXPECT_LE(gui::GdiObjectCount(), before + 8) << "300 status changes";
}

}  // namespace
}  // namespace detailtest
