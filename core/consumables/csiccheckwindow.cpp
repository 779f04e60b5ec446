/*
 * Runs a cartridge check in one of two modes: inside a modeless wait window with a loop of its
 * own, or without a window while the calling thread waits on a manual-reset event. RunCheck picks
 * the mode. With a window, OnInitDialog posts kBeginMessage so that Begin runs from the loop,
 * background results are posted to the window and passed to OnCheckEvent by DialogProc, and After
 * uses window timers. Without a window, Deliver calls OnCheckEvent under a lock on the delivering
 * thread, and After sleeps. End acts once: it stops the workers and then ends the loop or signals
 * the event, which releases RunCheck.
 */
#include "core/consumables/csiccheckwindow.h"

#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"

CCsicCheckWindow::CCsicCheckWindow(HWND owner, bool showWindow)
    : CDialogBase(owner, BaseInfo().m_hResourceInstance, kTemplateId), m_bShowWindow(showWindow) {}

CCsicCheckWindow::~CCsicCheckWindow() = default;

bool CCsicCheckWindow::RunCheck() {
  CTraceScope trace(L"CCsicCheckWindow::RunCheck");
  m_bEnded.store(false);
  if (m_bShowWindow) {
    m_bWindowMode = true;
    m_bWindowMade = false;
    const INT_PTR code = Run();
    // Only OnCreate sets m_bWindowMade. When Run returns without having made a window, the check
    // falls through and runs without one.
    if (m_bWindowMade) {
      // However the loop ended, nothing of the check outlives it.
      m_bEnded.store(true);
      StopWorkers(true);
      m_bWindowMode = false;
      if (code == -1) trace.Write(L"Error : the window's loop failed\n");
      return code != -1;
    }
    trace.Write(L"Failed to create dialog window\n");
    m_bWindowMode = false;
  }
  // The event is manual reset and starts unsignalled. It is made before Begin, so an End reached
  // from Begin itself or from a worker still finds it to signal.
  m_completion.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!m_completion) {
    trace.Write(L"Error : no completion event %lu\n", GetLastError());
    return false;
  }
  Begin();
  // There is no timeout, and only End signals the event, so this wait lasts until some handler or
  // worker calls End.
  WaitForSingleObject(m_completion.Get(), INFINITE);
  StopWorkers(true);
  m_completion.Reset();
  return true;
}

void CCsicCheckWindow::End() {
  // The exchange lets only the first caller of End go on, even when several threads end the check
  // at once. End may run on a worker thread, so it stops the workers without waiting for them.
  if (m_bEnded.exchange(true)) return;
  StopWorkers(false);
  if (m_bWindowMode) {
    // Once the window is gone there is no loop left to end.
    if (Hwnd() != nullptr) EndLoop(IDOK);
  } else if (m_completion) {
    SetEvent(m_completion.Get());
  }
}

void CCsicCheckWindow::Deliver(UINT message, WPARAM wParam, LPARAM lParam) {
  // Posting moves the result onto the window's thread. If the window no longer exists, the result
  // is dropped.
  if (m_bWindowMode) {
    HWND hwnd = Hwnd();
    if (hwnd != nullptr) PostMessageW(hwnd, message, wParam, lParam);
    return;
  }
  // The lock lets only one background thread run a handler at a time. A result that arrives after
  // End has set m_bEnded is dropped.
  CLockHolder lock(m_csEvents);
  if (!m_bEnded.load()) OnCheckEvent(message, wParam, lParam);
}

void CCsicCheckWindow::After(UINT_PTR id, DWORD ms) {
  if (m_bWindowMode) {
    if (Hwnd() != nullptr) SetTimer(Hwnd(), id, ms, nullptr);
    return;
  }
  // Without a window the thread that asks has nothing else to do meanwhile.
  Sleep(ms);
  // For example, After(kRetryTimer, 1500) blocks its caller for 1.5 s and then calls
  // OnCheckEvent(WM_TIMER, kRetryTimer, 0) on that same thread.
  Deliver(WM_TIMER, id, 0);
}

void CALLBACK CCsicCheckWindow::StatusCallback(LPVOID userData, UINT message, WPARAM result, LPARAM) {
  // The callback's last parameter is not passed on; the result goes out as wParam with lParam 0.
  static_cast<CCsicCheckWindow*>(userData)->Deliver(message, result, 0);
}

void CCsicCheckWindow::SendCallback(void* userData, UINT message, WPARAM handle, LPARAM result) {
  static_cast<CCsicCheckWindow*>(userData)->Deliver(message, handle, result);
}

void CCsicCheckWindow::OnCreate(HWND) { m_bWindowMade = true; }

BOOL CCsicCheckWindow::OnInitDialog() {
  ShowWindow(Hwnd(), SW_SHOW);
  // The check starts from the window's own loop, once the window is up.
  PostMessageW(Hwnd(), kBeginMessage, 0, 0);
  return TRUE;
}

INT_PTR CCsicCheckWindow::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kBeginMessage:
      if (!m_bEnded.load()) Begin();
      return TRUE;
    case WM_TIMER:
      // Killing the timer makes each After fire only once, as the sleep does in the mode without a
      // window.
      KillTimer(Hwnd(), wParam);
      if (!m_bEnded.load()) OnCheckEvent(WM_TIMER, wParam, 0);
      return TRUE;
    case WM_RESULT_QVDEVICEID:
    case WM_RESULT_QVSTCHANNEL:
    case WM_RESULT_QVSTATUS:
    case WM_QVSENDREV:
    case kChannelReady:
      if (!m_bEnded.load()) OnCheckEvent(message, wParam, lParam);
      return TRUE;
    case WM_CLOSE:
    case WM_COMMAND:
      // A WM_COMMAND with any other id goes on to the base procedure.
      if (message == WM_CLOSE || LOWORD(wParam) == IDCANCEL) {
        // Closing the wait window abandons the check.
        CTraceScope trace(L"CCsicCheckWindow::DialogProc");
        trace.Write(L"Wait window closed\n");
        End();
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CDialogBase::DialogProc(message, wParam, lParam);
}
