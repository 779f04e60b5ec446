// CCsicCheckWindow: what the cartridge checks have in common. A check is a
// small wait window (template 107 of the driver's resource library) that
// runs modelessly with a loop of its own on the calling thread while the
// printer is asked in the background, or, without a window, a check whose
// handlers the background threads call directly while the caller waits for
// its completion event.
//
//   class CMyCheck : public CCsicCheckWindow {
//     void Begin() override { ... start a channel thread towards NotifyWindow(),
//                                 or with StatusCallback / SendCallback and this ... }
//     void OnCheckEvent(UINT message, WPARAM wParam, LPARAM lParam) override {
//       ... After(kRetryTimer, 1500); ... End(); ...
//     }
//     void StopWorkers(bool wait) override { ... }
//   };
//   if (!check.RunCheck()) ...   // the window's loop failed
//
// With a window every handler runs on the window's thread and a wait
// (After) is a window timer, so the wait never stops the window (or the
// window below it) from painting. Without a window the handlers run on the
// background threads, one at a time, and After sleeps on the thread that
// asked for it; every way a check ends signals the completion event.
#pragma once
#include <windows.h>

#include <atomic>

#include "core/comm/qvcmdchnl.h"
#include "core/comm/qvstatchannel.h"
#include "core/statuswindow/dialogbase.h"
#include "foundation/scopedwin.h"

class CCsicCheckWindow : public CDialogBase {
 public:
  // Template of the wait window in the driver's resource library.
  static constexpr int kTemplateId = 107;

  ~CCsicCheckWindow() override;

  bool ShowsWindow() const { return m_bShowWindow; }
  // The check ended (its result is final, or it was abandoned).
  bool IsEnded() const { return m_bEnded.load(); }

 protected:
  // owner: the window below (null for none); showWindow: run with a window.
  CCsicCheckWindow(HWND owner, bool showWindow);

  // Runs Begin and then the handlers until End. With a window that cannot
  // be made, runs as without one (logged). False when the window's loop
  // failed; the check's own result tells the rest.
  bool RunCheck();
  // Starts the check (on the thread that called RunCheck).
  virtual void Begin() = 0;
  // A result of a background thread, a timer of After, or kChannelReady.
  virtual void OnCheckEvent(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // Stops the background threads: with wait, also waits for them (never
  // called on one of them with wait).
  virtual void StopWorkers(bool wait) = 0;

  // Ends the check once: stops the threads and ends the window's loop, or
  // signals the completion event.
  void End();
  // The window the background threads post to; null without one.
  HWND NotifyWindow() const { return m_bWindowMode ? Hwnd() : nullptr; }
  bool HasWindow() const { return m_bWindowMode; }
  // Hands a result to the handlers: posted to the window, or called at once
  // on the calling thread (after the check has ended: dropped).
  void Deliver(UINT message, WPARAM wParam, LPARAM lParam);
  // OnCheckEvent(WM_TIMER, id, 0) after ms milliseconds.
  void After(UINT_PTR id, DWORD ms);

  // Callbacks of the channel threads for a check without a window; the user
  // data is the check.
  static void CALLBACK StatusCallback(LPVOID userData, UINT message, WPARAM result, LPARAM reserved);
  static void SendCallback(void* userData, UINT message, WPARAM handle, LPARAM result);

  // Posted by a check's own worker once a channel is prepared (wParam 1) or
  // cannot be (0).
  static constexpr UINT kChannelReady = WM_USER + 61;

  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void OnCreate(HWND hwnd) override;

 private:
  static constexpr UINT kBeginMessage = WM_USER + 60;

  bool m_bShowWindow;
  bool m_bWindowMode = false;
  bool m_bWindowMade = false;
  std::atomic<bool> m_bEnded{false};
  CScopedHandle m_completion;   // manual reset; the check without a window
  CCriticalSection m_csEvents;  // one handler at a time without a window
};
