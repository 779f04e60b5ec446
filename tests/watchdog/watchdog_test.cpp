// CWatchDog with a real window on its own thread: status results arrive,
// then stop, and the emergency call must reach the window's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "core/statuswindow/watchdog.h"

namespace {

// A window on a thread of its own that records the thread and time of every
// emergency message it receives.
class CWindowThread {
 public:
  CWindowThread() {
    m_thread = std::thread([this] { Run(); });
    while (m_hwnd.load() == nullptr && !m_failed.load()) Sleep(5);
  }
  ~CWindowThread() {
    if (HWND hwnd = m_hwnd.load()) PostMessageW(hwnd, WM_CLOSE, 0, 0);
    m_thread.join();
  }
  HWND Hwnd() const { return m_hwnd.load(); }
  DWORD ThreadId() const { return m_threadId.load(); }
  int Calls() const { return m_calls.load(); }
  DWORD FirstCallTick() const { return m_firstTick.load(); }
  bool AllOnWindowThread() const { return !m_wrongThread.load(); }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CWindowThread*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_WATCHDOG_EMERGENCY && self) {
      if (GetCurrentThreadId() != self->m_threadId.load()) self->m_wrongThread = true;
      if (self->m_calls.fetch_add(1) == 0) self->m_firstTick = GetTickCount();
      return 0;
    }
    if (message == WM_CLOSE) {
      DestroyWindow(hwnd);
      return 0;
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  void Run() {
    m_threadId = GetCurrentThreadId();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"WatchDogTestWindow";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"watchdog test", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                nullptr, wc.hInstance, nullptr);
    if (hwnd == nullptr) {
      m_failed = true;
      return;
    }
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_hwnd = hwnd;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  }

  std::thread m_thread;
  std::atomic<HWND> m_hwnd{nullptr};
  std::atomic<bool> m_failed{false};
  std::atomic<DWORD> m_threadId{0};
  std::atomic<int> m_calls{0};
  std::atomic<DWORD> m_firstTick{0};
  std::atomic<bool> m_wrongThread{false};
};

bool WaitFor(const std::function<bool()>& done, DWORD limitMs) {
  const DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < limitMs) Sleep(20);
  return done();
}

class WatchDogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, m_window.Hwnd());
    SetWatchDogWindow(m_window.Hwnd());
  }
  void TearDown() override { SetWatchDogWindow(nullptr); }

  CWindowThread m_window;
};

TEST_F(WatchDogTest, EmergencyReachesTheWindowThreadOncePeriodIsSilent) {
  constexpr unsigned kPeriod = 2;
  CWatchDog dog;
  dog.SetPeriodSecond(kPeriod);
  ASSERT_TRUE(dog.Wakeup(L"Watch Test Printer", WatchDogPostEmergency));
  EXPECT_TRUE(dog.IsRunning());

  // Results well inside the period for three periods: no emergency.
  for (int i = 0; i < 12; ++i) {
    Sleep(500);
    dog.IncrementCounter();
  }
  // Results stop: the call arrives one period after the last result (with
  // some slack for a loaded machine), on the window's thread, and keeps
  // coming.
  const DWORD stopped = GetTickCount();
  EXPECT_EQ(0, m_window.Calls());
  WaitFor([&] { return m_window.Calls() >= 2; }, 4 * kPeriod * 1000);
  ASSERT_GE(m_window.Calls(), 1);
  EXPECT_LE(m_window.FirstCallTick() - stopped, kPeriod * 1000 + 1000);
  EXPECT_GE(m_window.FirstCallTick() - stopped, kPeriod * 1000 - 50);
  EXPECT_GE(m_window.Calls(), 2);
  EXPECT_TRUE(m_window.AllOnWindowThread());

  dog.Shutdown();
  const int calls = m_window.Calls();
  Sleep(kPeriod * 1000 + 500);
  EXPECT_EQ(calls, m_window.Calls());
}

TEST_F(WatchDogTest, ShutdownEndsALongWaitAndRestoresTheConstructedState) {
  CWatchDog dog;
  dog.SetPeriodSecond(CWatchDog::kStatusWindowPeriodSecond);
  ASSERT_TRUE(dog.Wakeup(L"Watch Test Printer", WatchDogPostEmergency));
  ASSERT_TRUE(dog.Wakeup(L"Another Name", WatchDogPostEmergency));  // already watching: nothing
  HANDLE other = OpenEventW(SYNCHRONIZE, FALSE, L"WatchDogPeriodEvent_Another Name");
  EXPECT_EQ(nullptr, other);
  if (other) CloseHandle(other);
  dog.IncrementCounter();
  dog.IncrementCounter();
  EXPECT_EQ(2, dog.Counter());
  Sleep(200);

  const DWORD start = GetTickCount();
  dog.Shutdown();
  EXPECT_LT(GetTickCount() - start, 5000u);  // not the 45 seconds of the wait
  EXPECT_FALSE(dog.IsRunning());
  EXPECT_EQ(0, dog.Counter());
  EXPECT_EQ(CWatchDog::kDefaultPeriodSecond, dog.PeriodSecond());
  EXPECT_EQ(0, m_window.Calls());
  dog.Shutdown();  // nothing left to stop

  // Watching again after a shutdown works like the first time.
  dog.SetPeriodSecond(1);
  ASSERT_TRUE(dog.Wakeup(L"Watch Test Printer", WatchDogPostEmergency));
  EXPECT_TRUE(WaitFor([&] { return m_window.Calls() >= 1; }, 4000));
}

TEST_F(WatchDogTest, EventIsNamedAfterThePrinterWithForwardSlashes) {
  EXPECT_EQ(L"WatchDogPeriodEvent_//server/Shared Inkjet", CWatchDog::EventName(L"\\\\server\\Shared Inkjet"));
  EXPECT_EQ(L"WatchDogPeriodEvent_", CWatchDog::EventName(nullptr));

  const wchar_t kName[] = L"WatchDogPeriodEvent_//server/Shared Inkjet";
  {
    CWatchDog dog;
    ASSERT_TRUE(dog.Wakeup(L"\\\\server\\Shared Inkjet", nullptr));
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, kName);
    ASSERT_NE(nullptr, event);
    CloseHandle(event);
  }
  // Closed with the watchdog.
  EXPECT_EQ(nullptr, OpenEventW(SYNCHRONIZE, FALSE, kName));
}

TEST_F(WatchDogTest, WithoutItsEventTheWatchdogSleepsInSteps) {
  // A mutex holds the event's name, so no event of that name can be made.
  const wchar_t kName[] = L"Watch Test Taken";
  HANDLE squatter = CreateMutexW(nullptr, FALSE, CWatchDog::EventName(kName).c_str());
  ASSERT_NE(nullptr, squatter);
  ASSERT_EQ(nullptr, CreateEventW(nullptr, TRUE, FALSE, CWatchDog::EventName(kName).c_str()));
  CWatchDog dog;
  dog.SetPeriodSecond(1);
  ASSERT_TRUE(dog.Wakeup(kName, WatchDogPostEmergency));
  EXPECT_TRUE(WaitFor([&] { return m_window.Calls() >= 2; }, 6000));
  // Results still hold the call back.
  const int before = m_window.Calls();
  for (int i = 0; i < 8; ++i) {
    dog.IncrementCounter();
    Sleep(250);
  }
  EXPECT_LE(m_window.Calls() - before, 1);  // at most the period already running

  dog.SetPeriodSecond(60);
  Sleep(1100);
  const DWORD stop = GetTickCount();
  dog.Shutdown();
  EXPECT_LT(GetTickCount() - stop, 3000u);
  CloseHandle(squatter);
}

}  // namespace
