#include "core/comm/qvcmdchnl.h"

#include <process.h>

#include <algorithm>

#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"

namespace {
// The sender thread waits this long before its first pass.
constexpr DWORD kStartDelayMs = 500;
}  // namespace

CQvCmdChnl::CQvCmdChnl(int nameKind, const wchar_t* name) : CQvApiChannel(nameKind, name, 0, kCommandModeMask) {
  CTraceScope trace(L"CQvCmdChnl::CQvCmdChnl");
  if (!m_csSend.IsInitialized() || !m_csReply.IsInitialized() || !m_csChannel.IsInitialized())
    trace.Write(L"Error : lock set-up failed\n");
  m_hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (m_hStopEvent == nullptr) trace.Write(L"CreateEvent failed : %lu\n", GetLastError());
  // Same driver and printer as the binding itself uses.
  const CBaseInfo& info = BaseInfo();
  LoadSnmpEnterprise(info.m_szDriverName, info.m_szPrinterName);
}

CQvCmdChnl::~CQvCmdChnl() {
  CTraceScope trace(L"CQvCmdChnl::~CQvCmdChnl");
  EndBlockingThread(1);
  if (m_hStopEvent != nullptr) CloseHandle(m_hStopEvent);
}

std::wstring CQvCmdChnl::QvChannelDeviceId() { return QvGetDeviceID(m_nNameKind, GetName()); }

// ---- thread control --------------------------------------------------------------

int CQvCmdChnl::StartBlockingThread(HWND notifyWindow, const DWORD* candidates, int bytes) {
  CTraceScope trace(L"CQvCmdChnl::StartBlockingThread");
  if (m_bRunning.load()) return 1;
  if (m_hThread != nullptr) EndBlockingThread(1);  // an earlier thread ended from its callback
  if (candidates != nullptr && bytes > 0) {
    const size_t count = static_cast<size_t>(bytes) / sizeof(DWORD);
    for (size_t i = 0; i < count && candidates[i] != 0; ++i) m_candidates.push_back(candidates[i]);
  }
  trace.Write(L"Candidates : %u, window %p\n", static_cast<unsigned>(m_candidates.size()), notifyWindow);
  return Start(notifyWindow, nullptr, nullptr, kWindowIdleMs);
}

int CQvCmdChnl::StartBlockingThread(QvSendCallback callback, void* userData) {
  CTraceScope trace(L"CQvCmdChnl::StartBlockingThread");
  if (m_bRunning.load()) return 1;
  if (m_hThread != nullptr) EndBlockingThread(1);
  return Start(nullptr, callback, userData, kCallbackIdleMs);
}

int CQvCmdChnl::Start(HWND notifyWindow, QvSendCallback callback, void* userData, DWORD idleMs) {
  CTraceScope trace(L"CQvCmdChnl::Start");
  m_hNotifyWindow = notifyWindow;
  m_pfnCallback = callback;
  m_pUserData = userData;
  m_dwIdleInterval = idleMs;
  if (m_hStopEvent != nullptr) ResetEvent(m_hStopEvent);
  m_bRunning.store(true);
  unsigned threadId = 0;
  // Suspended until its handle and id are stored, which a stop from inside
  // the callback reads.
  const uintptr_t thread =
      _beginthreadex(nullptr, 0, &CQvCmdChnl::ThreadEntry, this, CREATE_SUSPENDED, &threadId);
  if (thread == 0) {
    trace.Write(L"Error : _beginthreadex %d\n", errno);
    m_bRunning.store(false);
    return 0;
  }
  m_hThread = reinterpret_cast<HANDLE>(thread);
  m_dwThreadId = threadId;
  ResumeThread(m_hThread);
  return 1;
}

void CQvCmdChnl::EndBlockingThread(int wait) {
  CTraceScope trace(L"CQvCmdChnl::EndBlockingThread");
  m_bRunning.store(false);
  if (m_hStopEvent != nullptr) SetEvent(m_hStopEvent);
  // The sender thread cannot wait for itself; its handle is closed by the
  // next start or by the destructor.
  if (wait == 1 && m_hThread != nullptr && GetCurrentThreadId() != m_dwThreadId) {
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    m_dwThreadId = 0;
  }
  {
    CQvLockHolder lock(m_csSend);
    m_sendQueue.clear();
  }
  {
    CQvLockHolder lock(m_csReply);
    m_replyQueue.clear();
  }
}

unsigned __stdcall CQvCmdChnl::ThreadEntry(void* self) {
  static_cast<CQvCmdChnl*>(self)->QvBlockingThreadMain();
  return 0;
}

bool CQvCmdChnl::Idle(DWORD ms) {
  if (!m_bRunning.load()) return false;
  if (m_hStopEvent != nullptr)
    WaitForSingleObject(m_hStopEvent, ms);
  else
    Sleep(ms);
  return m_bRunning.load();
}

// ---- the sender thread -------------------------------------------------------------

bool CQvCmdChnl::OpenCandidate() {
  CTraceScope trace(L"CQvCmdChnl::OpenCandidate");
  CQvLockHolder lock(m_csChannel);
  for (DWORD candidate : m_candidates) {
    if (SelectChannel(candidate, kCommandModeMask) == 1 && OpenChannel() > 0) {
      trace.Write(L"Channel 0x%X open : handle %d\n", static_cast<unsigned>(candidate), m_nChannelHandle);
      return true;
    }
  }
  // Whatever a failed open left behind is no selection to build commands for.
  m_bSelected = FALSE;
  return false;
}

void CQvCmdChnl::QvBlockingThreadMain() {
  CTraceScope trace(L"CQvCmdChnl::QvBlockingThreadMain");
  bool running = Idle(kStartDelayMs);
  while (running) {
    if (!IsChannelOpen()) {
      if (m_candidates.empty()) {
        trace.Write(L"Channel selected table NULL\n");
        running = Idle(m_dwIdleInterval);
        continue;
      }
      if (!OpenCandidate()) {
        trace.Write(L"Channel select error\n");
        running = Idle(m_dwIdleInterval);
        continue;
      }
      if (GetSelectedChannel() == qvcmd::kNetworkChannel) CheckPrintServer();
    }

    CRequest request;
    {
      CQvLockHolder lock(m_csSend);
      if (!m_sendQueue.empty()) request = m_sendQueue.front();
    }
    if (request.id == 0) {
      running = Idle(m_dwIdleInterval);
      continue;
    }
    if (!m_bRunning.load()) break;

    CQvSendReply record;
    record.request = request.bytes;
    record.result = CommonQVSend(request.bytes.data(), static_cast<int>(request.bytes.size()), record.reply);
    const int result = record.result;
    {
      // Checked under the lock, so a stop that empties the queue cannot be
      // followed by this record.
      CQvLockHolder lock(m_csReply);
      if (m_bRunning.load()) m_replyQueue.push_back(std::move(record));
    }
    if (!m_bRunning.load()) break;

    Notify(IsChannelOpen() ? m_nChannelHandle : 0, result);
    {
      CQvLockHolder lock(m_csSend);
      auto it = std::find_if(m_sendQueue.begin(), m_sendQueue.end(),
                             [&](const CRequest& r) { return r.id == request.id; });
      if (it != m_sendQueue.end()) m_sendQueue.erase(it);
    }
    running = Idle(m_dwIdleInterval);
  }
  trace.Write(L"Exit CQvCmdChnl::QvBlockingThreadMain\n");
}

void CQvCmdChnl::Notify(int handle, int result) {
  CTraceScope trace(L"CQvCmdChnl::Notify");
  trace.Write(L"handle %d, result %d\n", handle, result);
  if (m_hNotifyWindow != nullptr) {
    if (!PostMessageW(m_hNotifyWindow, WM_QVSENDREV, static_cast<WPARAM>(handle), static_cast<LPARAM>(result)))
      trace.Write(L"PostMessage failed : %lu\n", GetLastError());
  } else if (m_pfnCallback != nullptr) {
    m_pfnCallback(m_pUserData, WM_QVSENDREV, static_cast<WPARAM>(handle), static_cast<LPARAM>(result));
  }
}

// ---- queues ------------------------------------------------------------------------

bool CQvCmdChnl::AddSendRequest(const BYTE* data, int length) {
  CTraceScope trace(L"CQvCmdChnl::AddSendRequest");
  if (data == nullptr || length <= 0) {
    trace.Write(L"Error : no request (%d bytes)\n", length);
    return false;
  }
  CRequest request;
  request.bytes.assign(data, data + length);
  CQvLockHolder lock(m_csSend);
  request.id = m_nextRequestId++;
  m_sendQueue.push_back(std::move(request));
  return true;
}

int CQvCmdChnl::GetSendReply(CQvSendReply& record) {
  CQvLockHolder lock(m_csReply);
  if (m_replyQueue.empty()) return 0;
  record = m_replyQueue.front();
  return 1;
}

void CQvCmdChnl::RemoveSendReply() {
  CQvLockHolder lock(m_csReply);
  if (!m_replyQueue.empty()) m_replyQueue.pop_front();
}

size_t CQvCmdChnl::PendingRequests() {
  CQvLockHolder lock(m_csSend);
  return m_sendQueue.size();
}

size_t CQvCmdChnl::PendingReplies() {
  CQvLockHolder lock(m_csReply);
  return m_replyQueue.size();
}

// ---- command operations ----------------------------------------------------------

int CQvCmdChnl::QueueBuilt(const prncmd::CommandBuffer& command, int length) {
  return length > 0 && AddSendRequest(command.data(), length) ? 1 : 0;
}

int CQvCmdChnl::ResetPrinterRJ(DWORD jobId, BYTE nameType, const BYTE* table, int n) {
  CTraceScope trace(L"CQvCmdChnl::ResetPrinterRJ");
  prncmd::CommandBuffer command;
  int length = 0;
  {
    CQvLockHolder lock(m_csChannel);
    length = MakeResetRJRequest(jobId, nameType, table, n, command);
  }
  trace.Write(L"Job %lu, print server type %d : %d bytes\n", static_cast<unsigned long>(jobId), PrintServerType(),
              length);
  return QueueBuilt(command, length);
}

int CQvCmdChnl::SendCartridgeInfoCommand(int index) {
  CTraceScope trace(L"CQvCmdChnl::SendCartridgeInfoCommand");
  prncmd::CommandBuffer command;
  int length = 0;
  {
    CQvLockHolder lock(m_csChannel);
    length = MakeCartridgeInfoRequest(index, command);
  }
  return QueueBuilt(command, length);
}

int CQvCmdChnl::SendCsicReplacementReset() {
  CTraceScope trace(L"CQvCmdChnl::SendCsicReplacementReset");
  prncmd::CommandBuffer command;
  int length = 0;
  {
    CQvLockHolder lock(m_csChannel);
    length = MakeCsicReplacementResetRequest(command);
  }
  return QueueBuilt(command, length);
}
