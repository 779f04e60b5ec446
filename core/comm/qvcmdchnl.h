// A command channel: a small sender thread in front of a channel of the
// bidirectional library, so a window can send printer commands without
// blocking. Callers queue requests; the thread selects and opens the channel
// when needed, sends one request at a time in queue order, reads the reply,
// queues a reply record and tells the caller by a posted WM_QVSENDREV or a
// callback.
//
//   CQvCmdChnl channel(qvapi::kNamePrinter, printerName);
//   const DWORD candidates[] = {4, 0x10000005, 0};
//   channel.StartBlockingThread(hWnd, candidates, sizeof(candidates));
//   channel.AddSendRequest(prncmd::kInkReturn, sizeof(prncmd::kInkReturn));
//   ...
//   case WM_QVSENDREV: {                  // wParam handle, lParam result
//     CQvSendReply reply;
//     if (channel.GetSendReply(reply)) { ...; channel.RemoveSendReply(); }
//   }
//   ...
//   channel.EndBlockingThread(1);         // before closing or freeing it
//   channel.CloseChannel();
//
// A callback user (no window) starts with StartBlockingThread(callback,
// data) on a channel that earlier candidates made selectable or that is
// open, and may end the thread from inside its callback with
// EndBlockingThread(0), and start it again there. The object must not be
// destroyed from inside its own callback.
//
// Nothing a caller's thread runs here waits on the library: the queues' locks
// are never held across a library call, and the command operations build
// their bytes from the channel form that the sender thread published after
// its last open (the raw local form while none is open).
//
// The enterprise number of SNMP-framed commands is read from the driver's
// settings when the channel is made (driver of the printer information
// record; by printer name for name kind 1); SetSnmpEnterprise may replace it
// before the thread starts.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/comm/qvapibase.h"
#include "core/comm/qvapichannel.h"
#include "core/comm/qvapiex.h"
#include "foundation/scopedwin.h"
#include "foundation/workerthread.h"

// Posted to the notify window after each request: wParam = the channel's
// open handle (0 when none), lParam = the result (reply length or a
// negative error).
constexpr UINT WM_QVSENDREV = WM_USER + 20;

// One answered request: the request bytes as queued, the reply bytes and the
// result of CommonQVSend (reply length, 0 for nothing, or a negative error).
struct CQvSendReply {
  std::vector<BYTE> request;
  std::vector<BYTE> reply;
  int result = 0;
};

class CQvCmdChnl : public CQvApiChannel, public CQvApiEx2 {
 public:
  // Called on the sender thread with (user data, WM_QVSENDREV, handle,
  // result) when there is no notify window.
  using QvSendCallback = void (*)(void* userData, UINT message, WPARAM handle, LPARAM result);

  // Idle intervals of the sender thread between passes.
  static constexpr DWORD kWindowIdleMs = 1000;
  static constexpr DWORD kCallbackIdleMs = 500;
  // Channel mode bits a command channel needs.
  static constexpr WORD kCommandModeMask = 0x0003;

  // By printer name (kind 1) or port name (kind 0); nothing selected yet.
  CQvCmdChnl(int nameKind, const wchar_t* name);
  // Ends a running thread (waiting for it) and frees the queues.
  ~CQvCmdChnl() override;
  CQvCmdChnl(const CQvCmdChnl&) = delete;
  CQvCmdChnl& operator=(const CQvCmdChnl&) = delete;

  // Starts the sender thread for a window. The candidates (channel numbers,
  // `bytes` long, the first 0 ends them) are appended to the channel's list.
  // 1 started, 0 not; while a thread runs, the call only answers 1.
  // idleMs: the pause between two passes of the thread.
  int StartBlockingThread(HWND notifyWindow, const DWORD* candidates, int bytes, DWORD idleMs = kWindowIdleMs);
  // Starts the sender thread for a user without a window; no candidates.
  int StartBlockingThread(QvSendCallback callback, void* userData);
  // Stops the thread: with wait = 1 returns once it has ended (at most one
  // send and receive plus one idle interval; called on the sender thread,
  // from the callback, it does not wait for itself); wait = 0 returns at
  // once. Both queues are emptied either way.
  void EndBlockingThread(int wait);
  bool IsRunning() const { return m_worker.IsActive(); }

  // The channel as the sender thread last opened it, for other threads: its
  // open handle (0 while none is open), number and mode bits (0x8000 a
  // remote connection).
  struct COpenState {
    int handle = 0;
    DWORD channel = 0;
    WORD mode = 0;
  };
  COpenState OpenState();
  // Closes an open channel (the sender thread must have ended).
  void CloseChannel();

  // Copies the bytes to the tail of the send queue; false when there is
  // nothing to queue.
  bool AddSendRequest(const BYTE* data, int length);
  // Copies the oldest reply record out: 1, or 0 when there is none.
  int GetSendReply(CQvSendReply& record);
  // Drops the oldest reply record.
  void RemoveSendReply();
  // Queue lengths, for callers that wait for the queue to drain.
  size_t PendingRequests();
  size_t PendingReplies();

  // Selects as CQvApiChannel::SelectChannel does and publishes the outcome
  // as the form the command operations build for; a user that opens the
  // channel itself goes through this too.
  int SelectChannel(DWORD channel, WORD modeMask);

  // Printer commands, queued in the form this channel needs (see
  // CQvApiEx2::Make...Request): 1 queued, 0 nothing could be built.
  int ResetPrinterRJ(DWORD jobId, BYTE nameType, const BYTE* table, int n);
  int SendCartridgeInfoCommand(int index);
  int SendCsicReplacementReset();

 protected:
  int QvChannelHandle() const override { return m_nChannelHandle; }
  // The published form, not the selection the sender thread may be changing.
  bool QvChannelSelected() const override { return (m_publishedForm.load() >> 32) != 0; }
  DWORD QvSelectedChannel() const override { return static_cast<DWORD>(m_publishedForm.load()); }
  PFN_QvSend QvSendEntry() const override { return m_pfnQvSend; }
  PFN_QvReceive QvReceiveEntry() const override { return m_pfnQvReceive; }
  std::wstring QvChannelDeviceId() override;

 private:
  struct CRequest {
    uint64_t id = 0;  // taken out by id, so a queue emptied meanwhile loses nothing else
    std::vector<BYTE> bytes;
  };

  // Where the sender thread reports; fixed for one run of the thread.
  struct CNotifyTarget {
    HWND window = nullptr;
    QvSendCallback callback = nullptr;
    void* userData = nullptr;
    DWORD idleMs = kWindowIdleMs;
  };

  void QvBlockingThreadMain(CWorkerRun& run, const CNotifyTarget& target);
  // Selects and opens the first candidate that takes mode mask 3; false
  // when none does.
  bool OpenCandidate();
  void PublishForm(bool selected, DWORD channel);
  void PublishOpenState(const COpenState& state);
  void Notify(const CNotifyTarget& target, int handle, int result);
  int Start(const CNotifyTarget& target);
  // Queues a built command; 1 queued, 0 when `length` is 0.
  int QueueBuilt(const prncmd::CommandBuffer& command, int length);

  std::vector<DWORD> m_candidates;  // non-zero channel numbers, in order; changed only while no thread runs
  std::deque<CRequest> m_sendQueue;
  std::deque<CQvSendReply> m_replyQueue;
  uint64_t m_nextRequestId = 1;
  CCriticalSection m_csSend;
  CCriticalSection m_csReply;
  CCriticalSection m_csState;
  COpenState m_openState;
  // Selected flag (bit 32) and channel number of the last selection, for
  // the command operations on the callers' threads.
  std::atomic<uint64_t> m_publishedForm{0};
  // The handle a send or receive is under way on (-1 when none): what a stop
  // would have to cancel to end the thread before the receive times out.
  std::atomic<int> m_nInFlightHandle{-1};
  CWorkerThread m_worker{L"CQvCmdChnl"};
};
