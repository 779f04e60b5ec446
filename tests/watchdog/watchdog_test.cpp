// CWatchDog with a real window on its own thread: status results arrive,
// then stop, and the emergency call must reach the window's thread.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/statuswindow/watchdog.h"
#include "foundation/scopedwin.h"
#include "tests/support/message_window.h"

namespace {

using stmtest::CMessageWindow;

// Results come this often while a test feeds the watchdog; the periods that
// must not end are many times longer, so only a test thread held up for a
// whole period could see a call there.
constexpr DWORD kResultEveryMs = 50;

class WatchDogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, m_window.Hwnd());
    SetWatchDogWindow(m_window.Hwnd());
  }
  void TearDown() override { SetWatchDogWindow(nullptr); }

  // The emergency calls the window has handled, once everything posted so
  // far has arrived.
  CMessageWindow::Messages Calls() {
    EXPECT_TRUE(m_window.Flush());
    return m_window.Recorded();
  }
  // Feeds the watchdog results for ms milliseconds; the tick of the last one.
  static DWORD FeedResults(CWatchDog& dog, DWORD ms) {
    const DWORD start = GetTickCount();
    DWORD last = start;
    do {
      dog.IncrementCounter();
      last = GetTickCount();
      Sleep(kResultEveryMs);
    } while (GetTickCount() - start < ms);
    return last;
  }

  CMessageWindow m_window{WM_WATCHDOG_EMERGENCY, WM_WATCHDOG_EMERGENCY};
};

TEST_F(WatchDogTest, EmergencyReachesTheWindowThreadOncePeriodIsSilent) {
  constexpr unsigned kPeriod = 2;
  CWatchDog dog;
  dog.SetPeriodSecond(kPeriod);
  ASSERT_TRUE(dog.Wakeup(L"Watch Test Printer", WatchDogPostEmergency));
  EXPECT_TRUE(dog.IsRunning());

  // Results well inside the period for three periods: no emergency.
  const DWORD lastResult = FeedResults(dog, 3 * kPeriod * 1000);
  EXPECT_TRUE(Calls().empty());

  // Results stop: the call comes a whole period after the last result at
  // the earliest, on the window's thread, and keeps coming.
  ASSERT_TRUE(m_window.WaitCount(2, 10 * kPeriod * 1000));
  const CMessageWindow::Messages calls = Calls();
  EXPECT_GE(calls[0].tick - lastResult, kPeriod * 1000 - 20);  // the tick counts in steps of up to 16 ms
  for (const auto& call : calls) EXPECT_EQ(m_window.ThreadId(), call.threadId);

  dog.Shutdown();
  const size_t count = Calls().size();
  EXPECT_EQ(count, Calls().size()) << "nothing after the shutdown";
}

// A result whose count was taken before the watchdog looked, and whose signal
// comes after it started waiting, is a result: never an emergency.
TEST_F(WatchDogTest, ResultsThatKeepComingNeverRaiseAnAlarm) {
  CWatchDog dog;
  dog.SetPeriodSecond(3);
  ASSERT_TRUE(dog.Wakeup(L"Watch Test Printer", WatchDogPostEmergency));
  FeedResults(dog, 2000);
  dog.Shutdown();
  EXPECT_TRUE(Calls().empty());
}

TEST_F(WatchDogTest, ShutdownEndsALongWaitAndRestoresTheConstructedState) {
  CWatchDog dog;
  dog.SetPeriodSecond(CWatchDog::kStatusWindowPeriodSecond);
  ASSERT_TRUE(dog.Wakeup(L"Watch Test Printer", WatchDogPostEmergency));
  ASSERT_TRUE(dog.Wakeup(L"Another Name", WatchDogPostEmergency));  // already watching: nothing
  CScopedHandle other(OpenEventW(SYNCHRONIZE, FALSE, L"WatchDogPeriodEvent_Another Name"));
  EXPECT_FALSE(other);
  dog.IncrementCounter();
  dog.IncrementCounter();
  EXPECT_EQ(2, dog.Counter());

  const DWORD start = GetTickCount();
  dog.Shutdown();
  EXPECT_LT(GetTickCount() - start, 20000u);  // not the 45 seconds of the wait
  EXPECT_FALSE(dog.IsRunning());
  EXPECT_EQ(0, dog.Counter());
  EXPECT_EQ(CWatchDog::kDefaultPeriodSecond, dog.PeriodSecond());
  EXPECT_TRUE(Calls().empty());
  dog.Shutdown();  // nothing left to stop

  // Watching again after a shutdown works like the first time.
  dog.SetPeriodSecond(1);
  ASSERT_TRUE(dog.Wakeup(L"Watch Test Printer", WatchDogPostEmergency));
  EXPECT_TRUE(m_window.WaitCount(1));
}

TEST_F(WatchDogTest, EventIsNamedAfterThePrinterWithForwardSlashes) {
  EXPECT_EQ(L"WatchDogPeriodEvent_//server/Shared Inkjet", CWatchDog::EventName(L"\\\\server\\Shared Inkjet"));
  EXPECT_EQ(L"WatchDogPeriodEvent_", CWatchDog::EventName(nullptr));

  const wchar_t kName[] = L"WatchDogPeriodEvent_//server/Shared Inkjet";
  {
    CWatchDog dog;
    ASSERT_TRUE(dog.Wakeup(L"\\\\server\\Shared Inkjet", nullptr));
    CScopedHandle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, kName));
    ASSERT_TRUE(event);
  }
  // Closed with the watchdog.
  CScopedHandle gone(OpenEventW(SYNCHRONIZE, FALSE, kName));
  EXPECT_FALSE(gone);
}

TEST_F(WatchDogTest, WithoutItsEventTheWatchdogGoesByTheCounterAlone) {
  // A mutex holds the event's name, so no event of that name can be made.
  const wchar_t kName[] = L"Watch Test Taken";
  CScopedHandle squatter(CreateMutexW(nullptr, FALSE, CWatchDog::EventName(kName).c_str()));
  ASSERT_TRUE(squatter);
  CScopedHandle refused(CreateEventW(nullptr, TRUE, FALSE, CWatchDog::EventName(kName).c_str()));
  ASSERT_FALSE(refused);
  CWatchDog dog;
  dog.SetPeriodSecond(1);
  ASSERT_TRUE(dog.Wakeup(kName, WatchDogPostEmergency));
  ASSERT_TRUE(m_window.WaitCount(2));

  // Results still hold the call back: every period that ends sees the
  // counter moved (the one already running when they began may still call).
  dog.SetPeriodSecond(3);
  ASSERT_TRUE(m_window.WaitCount(3)) << "a period of the new length has begun";
  const size_t before = Calls().size();
  FeedResults(dog, 5000);
  EXPECT_LE(Calls().size() - before, 1u);

  // A shutdown ends a wait of a whole minute at once.
  dog.SetPeriodSecond(60);
  FeedResults(dog, 3500);  // the three-second period ends; the next is a minute long
  const DWORD stop = GetTickCount();
  dog.Shutdown();
  EXPECT_LT(GetTickCount() - stop, 20000u);
}

}  // namespace
