// A message-only window on a thread of its own, with a real message loop,
// that records the messages of a range it is posted (or sent), in order,
// with the thread that handled each. Tests of workers that post to a window
// wait on it for what they expect:
//
//   stmtest::CMessageWindow window(WM_USER + 40, WM_USER + 42);
//   status.StartStatusThread(window.Hwnd(), nullptr, nullptr);
//   ASSERT_TRUE(window.WaitCount(1));
//   status.EndStatusThread(TRUE);
//   ASSERT_TRUE(window.Flush());          // everything posted so far is recorded
//   EXPECT_EQ(1u, window.Messages().size());
#pragma once
#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace stmtest {

// Long enough for any single step under a loaded Wine; tests wait for an
// event with it, and only a fault makes them wait this long.
inline constexpr DWORD kEventLimitMs = 15000;

struct CWindowMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD threadId;  // the thread that handled it: the window's own
  DWORD tick;      // GetTickCount when it was handled
};

class CMessageWindow {
 public:
  using Messages = std::vector<CWindowMessage>;

  // Records the messages from `first` to `last`.
  CMessageWindow(UINT first, UINT last);
  ~CMessageWindow();
  CMessageWindow(const CMessageWindow&) = delete;
  CMessageWindow& operator=(const CMessageWindow&) = delete;

  HWND Hwnd() const { return m_hwnd; }
  DWORD ThreadId() const { return m_threadId; }

  // Runs on the window's thread for each recorded message, after recording
  // it: a window's handler that reacts to a worker's result.
  void SetHandler(std::function<void(const CWindowMessage&)> handler);

  Messages Recorded() const;
  // Waits until `done(messages)` holds or the limit passed; returns done().
  bool WaitFor(const std::function<bool(const Messages&)>& done, DWORD limitMs = kEventLimitMs) const;
  bool WaitCount(size_t count, DWORD limitMs = kEventLimitMs) const;
  // A round trip through the window's queue: returns once every message
  // posted before the call has been handled (false when the window is gone
  // or the limit passed). A "nothing more arrives" check flushes first.
  bool Flush(DWORD limitMs = kEventLimitMs);

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Run();

  const UINT m_first;
  const UINT m_last;
  mutable std::mutex m_lock;
  mutable std::condition_variable m_changed;
  Messages m_messages;
  std::function<void(const CWindowMessage&)> m_handler;
  unsigned m_flushesPosted = 0;
  unsigned m_flushesHandled = 0;
  bool m_started = false;
  HWND m_hwnd = nullptr;
  DWORD m_threadId = 0;
  std::thread m_thread;
};

}  // namespace stmtest
