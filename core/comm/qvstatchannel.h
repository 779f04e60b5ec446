// Status thread of a window: opens the printer's status channel and reads
// status replies in the background, so no window ever waits on the printer.
// Results reach the owner only as posted messages (result as the first
// parameter, 0 as the second), or, when no window is given, through a
// callback (user data, message, result, 0) called on the status thread.
//
// CQvStatChannel reads once per start (the cartridge check):
//
//   CQvStatChannel status(qvapi::kNamePrinter, printerName);
//   if (!status.IsEnabled() || !status.StartStatusThread(hwnd, nullptr, nullptr)) ...
//   ... WM_RESULT_QVSTATUS arrives with 1: status.GetReply() holds the reply ...
//   status.EndStatusThread(TRUE);
//
// The owner waits for the thread (EndStatusThread with TRUE, or the
// destructor) before the object goes; the thread never outlives it. A result
// handler or callback may end the thread and start it again at once; the
// ended thread then posts nothing more and only returns.
#pragma once
#include <windows.h>

#include <atomic>
#include <vector>

#include "core/comm/qvapichannel.h"
#include "core/comm/statusread.h"
#include "foundation/workerthread.h"

// Results of a status thread, posted to its notify window.
inline constexpr UINT WM_RESULT_QVDEVICEID = WM_USER + 40;   // model check failed, or monitoring reported a failure
inline constexpr UINT WM_RESULT_QVSTCHANNEL = WM_USER + 41;  // no status channel could be opened
inline constexpr UINT WM_RESULT_QVSTATUS = WM_USER + 42;     // a status read finished

// Called on the status thread instead of posting, when there is no window.
typedef void(CALLBACK* PQVSTATUSCALLBACK)(LPVOID userData, UINT message, WPARAM result, LPARAM reserved);

class CQvStatChannel : public CQvApiChannel {
 public:
  CQvStatChannel(int nameKind, const wchar_t* name);
  // Ends the thread (waiting for it); the channel is closed by the base.
  ~CQvStatChannel() override;

  // Starts the thread towards the window, or the callback when the window is
  // null. False when a thread is running or cannot be started. An earlier
  // thread (stopped, or done with its one read) is waited for first, unless
  // this is called on it, from its own callback.
  virtual BOOL StartStatusThread(HWND notifyWindow, PQVSTATUSCALLBACK callback, LPVOID userData);
  // Clears the notify window and stops the thread: it posts nothing more and
  // ends at its next check. With wait TRUE, waits (no time-out) for it to end
  // and closes its handle; called on the status thread itself (from a
  // callback) it does not wait for itself.
  virtual void EndStatusThread(BOOL wait);
  // One status read on the open channel: 1 read (GetReply), 0 no status yet,
  // -1 no channel open, -2 no memory for the reply, or the library's
  // negative result.
  virtual int GetPrinterStatus();
  // Candidate status channels in order of preference: 4, 0x10000005,
  // 0x10010003; 0 from index 3 on.
  virtual DWORD EnumChannel(int index);

  // 1 opened; 0 the open failed; -1 no candidate channel offers status.
  int OpenStatusChannel();

  bool IsRunning() const { return m_worker.IsActive(); }
  // A copy of the last reply read by GetPrinterStatus (empty before one).
  std::vector<BYTE> GetReply() const;
  int GetReplyLength() const;

 protected:
  // The thread's work; returns when the run is asked to stop (or, for the
  // one read, when it is done).
  virtual void QvStatusThreadMain(CWorkerRun& run);

  // Posts (or calls back) a result unless the run was asked to stop.
  void NotifyResult(const CWorkerRun& run, UINT message, int result);
  void KeepReply(const BYTE* reply, size_t length);
  // One size-then-fill read on the open channel; false when none is open.
  bool ReadOpenChannel(std::vector<BYTE>& reply, CStatusRead& read);

  std::atomic<HWND> m_hNotifyWnd{nullptr};
  std::atomic<PQVSTATUSCALLBACK> m_pfnCallback{nullptr};
  std::atomic<LPVOID> m_pUserData{nullptr};
  CWorkerThread m_worker{L"CQvStatChannel"};

 private:
  mutable SRWLOCK m_replyLock = SRWLOCK_INIT;
  std::vector<BYTE> m_reply;
};
