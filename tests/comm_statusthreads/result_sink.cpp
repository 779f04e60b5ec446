/*
 * Runs a message-only window on a thread of its own and records the result messages posted to it.
 * The constructor starts Run and blocks until Run has published the window handle and thread id
 * under the lock. The window procedure finds the sink through GWLP_USERDATA and passes messages
 * WM_USER+40 to WM_USER+42 to Add, which wakes any WaitFor caller. The destructor posts WM_CLOSE,
 * which destroys the window and ends the loop through WM_QUIT, and then joins the thread.
 */
#include "result_sink.h"

#include <chrono>

namespace stattest {
namespace {

constexpr wchar_t kClassName[] = L"StatThreadsResultSink";

LRESULT CALLBACK SinkProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* sink = reinterpret_cast<CResultSink*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (sink != nullptr && message >= WM_USER + 40 && message <= WM_USER + 42) {
    sink->Add({message, static_cast<int>(static_cast<INT_PTR>(wParam)), lParam, GetCurrentThreadId()});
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

}  // namespace

CResultSink::CResultSink() {
  std::unique_lock<std::mutex> hold(m_lock);
  m_thread = std::thread([this] { Run(); });
  // m_threadId is set even when window creation fails, so construction never hangs; Hwnd is then
  // null.
  m_changed.wait(hold, [this] { return m_threadId != 0; });
}

CResultSink::~CResultSink() {
  // With no window, Run has already returned, so the join still ends.
  if (m_hwnd != nullptr) PostMessageW(m_hwnd, WM_CLOSE, 0, 0);
  if (m_thread.joinable()) m_thread.join();
}

void CResultSink::Run() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = SinkProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClassName;
  RegisterClassW(&wc);  // already registered by an earlier sink: fine
  HWND hwnd = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  if (hwnd != nullptr) SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_hwnd = hwnd;
    m_threadId = GetCurrentThreadId();
  }
  m_changed.notify_all();
  if (hwnd == nullptr) return;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void CResultSink::Add(const Result& result) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_results.push_back(result);
  }
  m_changed.notify_all();
}

std::vector<Result> CResultSink::Results() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_results;
}

bool CResultSink::WaitFor(const std::function<bool(const std::vector<Result>&)>& done, DWORD limitMs) const {
  std::unique_lock<std::mutex> hold(m_lock);
  return m_changed.wait_for(hold, std::chrono::milliseconds(limitMs), [&] { return done(m_results); });
}

bool CResultSink::WaitCount(size_t count, DWORD limitMs) const {
  return WaitFor([count](const std::vector<Result>& r) { return r.size() >= count; }, limitMs);
}

}  // namespace stattest
