#include "core/comm/qvstatchannel.h"

#include <process.h>

#include <cerrno>

#include "foundation/diaglog.h"

namespace {

// Status channels of the one-read thread, in order of preference.
constexpr DWORD kStatChannels[] = {0x00000004, 0x10000005, 0x10010003};

// The one-read thread gives the printer this long before it asks.
constexpr DWORD kStartDelayMs = 500;

}  // namespace

CQvStatChannel::CQvStatChannel(int nameKind, const wchar_t* name) : CQvApiChannel(nameKind, name) {
  CTraceScope trace(L"CQvStatChannel::CQvStatChannel");
  m_hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (m_hStopEvent == nullptr) trace.Write(L"Error : CreateEvent %u\n", GetLastError());
}

CQvStatChannel::~CQvStatChannel() {
  CTraceScope trace(L"CQvStatChannel::~CQvStatChannel");
  CQvStatChannel::EndStatusThread(TRUE);
  if (m_hStopEvent != nullptr) CloseHandle(m_hStopEvent);
}

BOOL CQvStatChannel::StartStatusThread(HWND notifyWindow, PQVSTATUSCALLBACK callback, LPVOID userData) {
  CTraceScope trace(L"CQvStatChannel::StartStatusThread");
  if (m_bRunning.load()) {
    trace.Write(L"Error : the thread is running\n");
    return FALSE;
  }
  if (m_hStopEvent == nullptr) return FALSE;
  // A one-read thread that has ended by itself still has its handle.
  EndStatusThread(TRUE);

  // With a window the callback is never used: once EndStatusThread has
  // cleared the window, nothing may reach the owner any more.
  m_pfnCallback = notifyWindow != nullptr ? nullptr : callback;
  m_pUserData = userData;
  m_hNotifyWnd.store(notifyWindow);
  ResetEvent(m_hStopEvent);
  // Raised before the thread exists, so its first check cannot miss it.
  m_bRunning.store(true);
  unsigned threadId = 0;
  // Suspended until its handle and id are stored: a callback on it may end it.
  uintptr_t thread = _beginthreadex(nullptr, 0, &CQvStatChannel::ThreadProc, this, CREATE_SUSPENDED, &threadId);
  if (thread == 0) {
    trace.Write(L"Error : _beginthreadex %d\n", errno);
    m_bRunning.store(false);
    m_hNotifyWnd.store(nullptr);
    return FALSE;
  }
  m_hThread = reinterpret_cast<HANDLE>(thread);
  m_dwThreadId = threadId;
  ResumeThread(m_hThread);
  trace.Write(L"Started : window %p\n", static_cast<void*>(notifyWindow));
  return TRUE;
}

void CQvStatChannel::EndStatusThread(BOOL wait) {
  CTraceScope trace(L"CQvStatChannel::EndStatusThread");
  m_hNotifyWnd.store(nullptr);
  m_bRunning.store(false);
  if (m_hStopEvent != nullptr) SetEvent(m_hStopEvent);
  // A callback that ends its own thread would wait for itself forever: the
  // thread is on its way out once the flag is clear, and the owner's next
  // start or the destructor waits for it.
  if (wait == TRUE && m_hThread != nullptr && GetCurrentThreadId() != m_dwThreadId) {
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    m_dwThreadId = 0;
  }
}

unsigned __stdcall CQvStatChannel::ThreadProc(void* self) {
  static_cast<CQvStatChannel*>(self)->QvStatusThreadMain();
  return 0;
}

bool CQvStatChannel::Pause(DWORD ms) {
  if (m_hStopEvent == nullptr) {
    Sleep(ms);
  } else if (WaitForSingleObject(m_hStopEvent, ms) == WAIT_OBJECT_0) {
    return false;
  }
  return m_bRunning.load();
}

void CQvStatChannel::NotifyResult(UINT message, int result) {
  CTraceScope trace(L"CQvStatChannel::NotifyResult");
  if (!m_bRunning.load()) return;
  const WPARAM wParam = static_cast<WPARAM>(static_cast<INT_PTR>(result));
  HWND window = m_hNotifyWnd.load();
  if (window != nullptr) {
    if (!PostMessageW(window, message, wParam, 0))
      trace.Write(L"Error : PostMessage 0x%04X %u\n", message, GetLastError());
    else
      trace.Write(L"Posted 0x%04X : %d\n", message, result);
  } else if (m_pfnCallback != nullptr) {
    trace.Write(L"Callback 0x%04X : %d\n", message, result);
    m_pfnCallback(m_pUserData, message, wParam, 0);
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

void CQvStatChannel::QvStatusThreadMain() {
  CTraceScope trace(L"CQvStatChannel::QvStatusThreadMain");
  if (Pause(kStartDelayMs)) {
    int opened = IsChannelOpen() ? 1 : OpenStatusChannel();
    if (opened <= 0) {
      NotifyResult(WM_RESULT_QVSTCHANNEL, opened);
    } else {
      NotifyResult(WM_RESULT_QVSTATUS, GetPrinterStatus());
    }
  }
  // The one read is done: the object is stopped again.
  m_bRunning.store(false);
}
