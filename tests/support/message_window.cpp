/*
 * Runs a message-only window on a thread that the constructor starts, and the constructor blocks
 * until that thread has published the window handle and its thread id under m_lock. Proc reaches
 * the object through the pointer stored in GWLP_USERDATA. It records each message in [m_first,
 * m_last] under the lock and wakes m_changed, the condition variable that WaitFor, WaitCount and
 * Flush sleep on. The destructor posts WM_CLOSE, so the loop ends through WM_DESTROY and
 * PostQuitMessage, and then joins the thread.
 */
#include "message_window.h"

#include <chrono>

namespace stmtest {
namespace {

constexpr wchar_t kClassName[] = L"StmTestMessageWindow";
// The round trip's marker, outside every range a test records.
constexpr UINT kFlushMessage = WM_APP + 0x3F00;

}  // namespace

CMessageWindow::CMessageWindow(UINT first, UINT last) : m_first(first), m_last(last) {
  std::unique_lock<std::mutex> hold(m_lock);
  m_thread = std::thread([this] { Run(); });
  // The lock is held while the thread starts, so Run cannot set m_started until wait releases it;
  // the predicate also covers spurious wakeups.
  m_changed.wait(hold, [this] { return m_started; });
}

CMessageWindow::~CMessageWindow() {
  if (m_hwnd != nullptr) PostMessageW(m_hwnd, WM_CLOSE, 0, 0);
  if (m_thread.joinable()) m_thread.join();
}

LRESULT CALLBACK CMessageWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive before SetWindowLongPtrW stores the pointer, such as creation messages,
  // see null and get default handling.
  auto* self = reinterpret_cast<CMessageWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr && message == kFlushMessage) {
    {
      std::lock_guard<std::mutex> hold(self->m_lock);
      ++self->m_flushesHandled;
    }
    self->m_changed.notify_all();
    return 0;
  }
  if (self != nullptr && message >= self->m_first && message <= self->m_last) {
    const CWindowMessage recorded{message, wParam, lParam, GetCurrentThreadId(), GetTickCount()};
    std::function<void(const CWindowMessage&)> handler;
    {
      std::lock_guard<std::mutex> hold(self->m_lock);
      self->m_messages.push_back(recorded);
      // The handler is copied under the lock and called after releasing it, so a handler may call
      // Recorded or SetHandler without deadlocking on the non-recursive mutex.
      handler = self->m_handler;
    }
    self->m_changed.notify_all();
    if (handler) handler(recorded);
    return 0;
  }
  if (message == WM_CLOSE) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void CMessageWindow::Run() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &CMessageWindow::Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClassName;
  RegisterClassW(&wc);  // already registered by an earlier window: fine
  HWND hwnd = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  // A null handle is still published so the constructor stops waiting; Run then returns without a
  // loop.
  if (hwnd != nullptr) SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_hwnd = hwnd;
    m_threadId = GetCurrentThreadId();
    m_started = true;
  }
  m_changed.notify_all();
  if (hwnd == nullptr) return;
  MSG msg;
  // GetMessageW gives 0 on WM_QUIT and -1 on error, and both end the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void CMessageWindow::SetHandler(std::function<void(const CWindowMessage&)> handler) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_handler = std::move(handler);
}

CMessageWindow::Messages CMessageWindow::Recorded() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_messages;
}

bool CMessageWindow::WaitFor(const std::function<bool(const Messages&)>& done, DWORD limitMs) const {
  std::unique_lock<std::mutex> hold(m_lock);
  return m_changed.wait_for(hold, std::chrono::milliseconds(limitMs), [&] { return done(m_messages); });
}

bool CMessageWindow::WaitCount(size_t count, DWORD limitMs) const {
  return WaitFor([count](const Messages& m) { return m.size() >= count; }, limitMs);
}

bool CMessageWindow::Flush(DWORD limitMs) {
  unsigned ticket = 0;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Tickets count up, so concurrent flushes each wait for their own marker: ticket 3 returns
    // once three markers have been handled.
    ticket = ++m_flushesPosted;
  }
  // Posted messages are handled in order, so once the marker is handled
  // everything posted before it has been too.
  if (m_hwnd == nullptr || !PostMessageW(m_hwnd, kFlushMessage, 0, 0)) return false;
  std::unique_lock<std::mutex> hold(m_lock);
  return m_changed.wait_for(hold, std::chrono::milliseconds(limitMs), [&] { return m_flushesHandled >= ticket; });
}

}  // namespace stmtest
