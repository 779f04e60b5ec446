#include "core/comm/qvstatchannel.h"

#include "foundation/diaglog.h"

namespace {

// Status channels of the one-read thread, in order of preference.
constexpr DWORD kStatChannels[] = {0x00000004, 0x10000005, 0x10010003};

// The one-read thread gives the printer this long before it asks.
constexpr DWORD kStartDelayMs = 500;

}  // namespace

CQvStatChannel::CQvStatChannel(int nameKind, const wchar_t* name) : CQvApiChannel(nameKind, name) {
  CTraceScope trace(L"CQvStatChannel::CQvStatChannel");
}

CQvStatChannel::~CQvStatChannel() {
  CTraceScope trace(L"CQvStatChannel::~CQvStatChannel");
  CQvStatChannel::EndStatusThread(TRUE);
}

BOOL CQvStatChannel::StartStatusThread(HWND notifyWindow, PQVSTATUSCALLBACK callback, LPVOID userData) {
  CTraceScope trace(L"CQvStatChannel::StartStatusThread");
  if (m_worker.IsActive()) {
    trace.Write(L"Error : the thread is running\n");
    return FALSE;
  }
  // An earlier thread that stopped or did its one read; from its own
  // callback only the others are waited for.
  EndStatusThread(TRUE);

  // With a window the callback is never used: once EndStatusThread has
  // cleared the window, nothing may reach the owner any more.
  m_pfnCallback.store(notifyWindow != nullptr ? nullptr : callback);
  m_pUserData.store(userData);
  m_hNotifyWnd.store(notifyWindow);
  if (!m_worker.Start([this](CWorkerRun& run) { QvStatusThreadMain(run); })) {
    trace.Write(L"Error : thread not started\n");
    m_hNotifyWnd.store(nullptr);
    return FALSE;
  }
  trace.Write(L"Started : window %p\n", static_cast<void*>(notifyWindow));
  return TRUE;
}

void CQvStatChannel::EndStatusThread(BOOL wait) {
  CTraceScope trace(L"CQvStatChannel::EndStatusThread");
  m_hNotifyWnd.store(nullptr);
  if (wait == TRUE)
    m_worker.Stop(INFINITE);  // from a callback: the earlier threads only, never itself
  else
    m_worker.RequestStop();
}

void CQvStatChannel::NotifyResult(const CWorkerRun& run, UINT message, int result) {
  CTraceScope trace(L"CQvStatChannel::NotifyResult");
  if (run.IsStopRequested()) return;
  const WPARAM wParam = static_cast<WPARAM>(static_cast<INT_PTR>(result));
  HWND window = m_hNotifyWnd.load();
  PQVSTATUSCALLBACK callback = m_pfnCallback.load();
  if (window != nullptr) {
    if (!PostMessageW(window, message, wParam, 0))
      trace.Write(L"Error : PostMessage 0x%04X %u\n", message, GetLastError());
    else
      trace.Write(L"Posted 0x%04X : %d\n", message, result);
  } else if (callback != nullptr) {
    trace.Write(L"Callback 0x%04X : %d\n", message, result);
    callback(m_pUserData.load(), message, wParam, 0);
  }
}

DWORD CQvStatChannel::EnumChannel(int index) {
  CTraceScope trace(L"CQvStatChannel::EnumChannel");
  constexpr int kCount = static_cast<int>(sizeof(kStatChannels) / sizeof(kStatChannels[0]));
  return index >= 0 && index < kCount ? kStatChannels[index] : 0;
}

int CQvStatChannel::OpenStatusChannel() {
  CTraceScope trace(L"CQvStatChannel::OpenStatusChannel");
  bool selected = false;
  for (int index = 0;; ++index) {
    DWORD channel = EnumChannel(index);
    if (channel == 0) break;
    int result = SelectChannel(channel, qvapi::kModeStatus);
    if (result == 1) {
      selected = true;
      break;
    }
    if (result == -1) break;  // no channel list (or one already open)
  }
  if (!selected) {
    trace.Write(L"Error : no status channel\n");
    return -1;
  }
  int handle = OpenChannel();
  trace.Write(L"0x%08X : handle %d\n", static_cast<unsigned>(GetSelectedChannel()), handle);
  return handle > 0 ? 1 : 0;
}

void CQvStatChannel::KeepReply(const BYTE* reply, size_t length) {
  AcquireSRWLockExclusive(&m_replyLock);
  m_reply.assign(reply, reply + length);
  ReleaseSRWLockExclusive(&m_replyLock);
}

std::vector<BYTE> CQvStatChannel::GetReply() const {
  AcquireSRWLockShared(&m_replyLock);
  std::vector<BYTE> copy = m_reply;
  ReleaseSRWLockShared(&m_replyLock);
  return copy;
}

int CQvStatChannel::GetReplyLength() const {
  AcquireSRWLockShared(&m_replyLock);
  int length = static_cast<int>(m_reply.size());
  ReleaseSRWLockShared(&m_replyLock);
  return length;
}

bool CQvStatChannel::ReadOpenChannel(std::vector<BYTE>& reply, CStatusRead& read) {
  CTraceScope trace(L"CQvStatChannel::ReadOpenChannel");
  if (!IsChannelOpen()) {
    trace.Write(L"Error : no channel open\n");
    return false;
  }
  read = ReadStatusReply(*this, GetChannelHandle(), reply);
  return true;
}

int CQvStatChannel::GetPrinterStatus() {
  CTraceScope trace(L"CQvStatChannel::GetPrinterStatus");
  std::vector<BYTE> reply;
  CStatusRead read{};
  if (!ReadOpenChannel(reply, read)) return -1;
  switch (read.step) {
    case CStatusRead::kDone:
      KeepReply(reply.data(), reply.size());
      trace.Write(L"Reply : %d bytes\n", static_cast<int>(reply.size()));
      return 1;
    case CStatusRead::kAlloc:
      return -2;
    default:  // 0 (no status yet) or the library's failure, as it came
      trace.Write(L"Result : %d\n", read.result);
      return read.result;
  }
}

void CQvStatChannel::QvStatusThreadMain(CWorkerRun& run) {
  CTraceScope trace(L"CQvStatChannel::QvStatusThreadMain");
  if (!run.Wait(kStartDelayMs)) return;
  const int opened = IsChannelOpen() ? 1 : OpenStatusChannel();
  const UINT message = opened <= 0 ? WM_RESULT_QVSTCHANNEL : WM_RESULT_QVSTATUS;
  const int result = opened <= 0 ? opened : GetPrinterStatus();
  // The one read is done before its result is out, so the result's handler
  // may start the next read at once.
  run.Finish();
  NotifyResult(run, message, result);
}
