// An export that opens a window, run as a front-end runs it: on a thread
// of its own (in the test desktop) until it returns, while the test drives
// its windows from the test's thread.
//
//   stmtest::CExportThread run([&] { return PrStartPreference(...); });
//   HWND dialog = run.Dialog(IDC_NTFY_LIST);         // the dialog with that control
//   SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
//   ASSERT_TRUE(run.Ended());
//   EXPECT_EQ(0, run.Result());
#pragma once
#include <windows.h>

#include <functional>
#include <thread>

#include "tests/support/message_window.h"
#include "tests/support/wait_until.h"

namespace stmtest {

class CExportThread {
 public:
  explicit CExportThread(std::function<int()> call);
  // Waits for the call to return, closing its dialogs when they are still
  // open after the limit (so a failing test cannot leave a thread behind).
  ~CExportThread();
  CExportThread(const CExportThread&) = delete;
  CExportThread& operator=(const CExportThread&) = delete;

  DWORD ThreadId() const { return m_threadId; }
  // A visible dialog (#32770) of the thread with the child control `id`
  // (0: any), once one is there; null when none came in time.
  HWND Dialog(int id = 0, DWORD timeoutMs = kEventLimitMs) const;
  // The call returned (within the time).
  bool Ended(DWORD timeoutMs = kEventLimitMs) const;
  int Result() const { return m_result; }

 private:
  std::thread m_thread;
  HANDLE m_done = nullptr;
  DWORD m_threadId = 0;
  int m_result = -1000;
};

// A visible dialog of another process (stmctl, say) that has control `with`
// and lacks control `without` (0: no condition); null when none came in
// time.
HWND WaitForProcessDialog(DWORD pid, int with, int without = 0, DWORD timeoutMs = kEventLimitMs);

// Waits until the thread of `window` (one of this process) has handled
// everything posted to it so far: a message posted behind them is watched
// for on its way out of the thread's queue. True when it came through.
bool FlushWindowThread(HWND window, DWORD timeoutMs = kEventLimitMs);
// Has the thread of `window` (of this process) paint the window, its frame
// and its children now, for a capture.
bool RepaintWindow(HWND window);

}  // namespace stmtest
