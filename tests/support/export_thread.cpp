/*
 * Runs a window-opening export on a thread of its own and finds the dialogs of a thread or of
 * another process. The constructor starts the thread, which records its id, joins the test desktop
 * and signals back before the call runs, so ThreadId and Dialog work as soon as the object exists.
 * m_done is set when the call returns; Ended polls it, and the destructor posts WM_CLOSE to the
 * thread's dialogs until it is set. FlushWindowThread posts a registered message to the window's
 * thread and sets the shared g_flushed event from a message hook on that thread, under a lock that
 * keeps one flush at a time.
 */
#include "tests/support/export_thread.h"

#include <mutex>

#include "tests/support/gui_harness.h"

namespace stmtest {

namespace {

// Search state handed to FindProcessDialog through the LPARAM; found stays null until a window
// matches.
struct CProcessFind {
  DWORD pid;
  int with;
  int without;
  HWND found;
};

BOOL CALLBACK FindProcessDialog(HWND window, LPARAM param) {
  auto* find = reinterpret_cast<CProcessFind*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  // #32770 is the dialog class; a longer class name is cut off in the 16-character buffer and
  // never equals it.
  if (pid != find->pid || wcscmp(className, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  if (find->with != 0 && GetDlgItem(window, find->with) == nullptr) return TRUE;
  if (find->without != 0 && GetDlgItem(window, find->without) != nullptr) return TRUE;
  find->found = window;
  // FALSE stops EnumWindows at the first match.
  return FALSE;
}

// The flush marker the hook waits for, and the event it sets.
UINT FlushMessage() {
  // Registered once per process under a fixed name, so the hook compares against the same value on
  // every thread.
  static const UINT message = RegisterWindowMessageW(L"StmTestFlushWindowThread");
  return message;
}
// Set only while FlushWindowThread holds its lock.
HANDLE g_flushed = nullptr;

LRESULT CALLBACK SeeFlush(int code, WPARAM wParam, LPARAM lParam) {
  const auto* msg = reinterpret_cast<const MSG*>(lParam);
  // PM_REMOVE means the marker is leaving the queue, not just being peeked at, so everything
  // posted before it has been taken out already.
  if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == FlushMessage() && g_flushed != nullptr)
    SetEvent(g_flushed);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

HWND WaitForProcessDialog(DWORD pid, int with, int without, DWORD timeoutMs) {
  CProcessFind find{pid, with, without, nullptr};
  WaitUntil(
      [&] {
        EnumWindows(&FindProcessDialog, reinterpret_cast<LPARAM>(&find));
        return find.found != nullptr;
      },
      timeoutMs);
  return find.found;
}

bool FlushWindowThread(HWND window, DWORD timeoutMs) {
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  g_flushed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Hooking the target thread alone with a null module only works for a thread of this process,
  // which is why the window must belong to it.
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, &SeeFlush, nullptr, thread);
  bool flushed = false;
  if (hook != nullptr && PostMessageW(window, FlushMessage(), 0, 0))
    flushed = WaitForSingleObject(g_flushed, timeoutMs) == WAIT_OBJECT_0;
  // The hook goes before the event is closed, so SeeFlush cannot set a closed handle.
  if (hook != nullptr) UnhookWindowsHookEx(hook);
  CloseHandle(g_flushed);
  g_flushed = nullptr;
  return flushed;
}

bool RepaintWindow(HWND window) {
  // Invalidates and repaints window, frame and children; the flush then waits until the window's
  // thread has handled what that queued.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  return FlushWindowThread(window);
}

CExportThread::CExportThread(std::function<int()> call) {
  m_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_thread = std::thread([this, started, call = std::move(call)] {
    m_threadId = GetCurrentThreadId();
    gui::EnterTestDesktop();
    SetEvent(started);
    m_result = call();
    SetEvent(m_done);
  });
  // Waiting here makes m_threadId, written before the signal, readable by the caller.
  WaitForSingleObject(started, INFINITE);
  CloseHandle(started);
}

CExportThread::~CExportThread() {
  // Each round gives the call up to kEventLimitMs and then closes one dialog of its thread, shown
  // or not; the loop ends only once the call has returned.
  while (!Ended(kEventLimitMs)) {
    HWND dialog = gui::DialogOfThread(m_threadId, 0, false);
    if (dialog != nullptr) PostMessageW(dialog, WM_CLOSE, 0, 0);
  }
  if (m_thread.joinable()) m_thread.join();
  CloseHandle(m_done);
}

HWND CExportThread::Dialog(int id, DWORD timeoutMs) const {
  HWND found = nullptr;
  // Gives up early with null once the call has returned, as no dialog can still come.
  WaitUntil([&] { return (found = gui::DialogOfThread(m_threadId, id, true)) != nullptr || Ended(0); }, timeoutMs);
  return found;
}

// A timeout of 0 only polls.
bool CExportThread::Ended(DWORD timeoutMs) const { return WaitForSingleObject(m_done, timeoutMs) == WAIT_OBJECT_0; }

}  // namespace stmtest
