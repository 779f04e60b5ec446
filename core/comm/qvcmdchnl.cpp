/*
 * Runs the command channel's sender thread and its two queues. Callers on any thread add requests
 * under m_csSend. The thread opens the first candidate channel that takes the command mode and, on
 * channel 4, learns the print server type. It then sends the oldest request through CommonQVSend,
 * appends the reply record under m_csReply, notifies, and only then takes the request out by id.
 * The selection and the open state are published through an atomic and m_csState, so the command
 * operations on callers' threads build their bytes without reading the thread's channel fields.
 */
#include "core/comm/qvcmdchnl.h"

#include <algorithm>

#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"

namespace {
// The sender thread waits this long before its first pass.
constexpr DWORD kStartDelayMs = 500;
}  // namespace

CQvCmdChnl::CQvCmdChnl(int nameKind, const wchar_t* name) : CQvApiChannel(nameKind, name, 0, kCommandModeMask) {
  CTraceScope trace(L"CQvCmdChnl::CQvCmdChnl");
  if (!m_csSend.IsInitialized() || !m_csReply.IsInitialized()) trace.Write(L"Error : lock set-up failed\n");
  // Same driver and printer as the binding itself uses.
  const CBaseInfo& info = BaseInfo();
  // Runs before any thread can start, as SetSnmpEnterprise requires; its result is ignored, and
  // without an enterprise number the SNMP-framed operations build 0 bytes and queue nothing.
  LoadSnmpEnterprise(info.m_szDriverName, info.m_szPrinterName);
}

CQvCmdChnl::~CQvCmdChnl() {
  CTraceScope trace(L"CQvCmdChnl::~CQvCmdChnl");
  // Joins before the members go away, so the thread's lambda never runs on a destroyed object.
  EndBlockingThread(1);
}

std::wstring CQvCmdChnl::QvChannelDeviceId() { return QvGetDeviceID(m_nNameKind, GetName()); }

// ---- thread control --------------------------------------------------------------

int CQvCmdChnl::StartBlockingThread(HWND notifyWindow, const DWORD* candidates, int bytes, DWORD idleMs) {
  CTraceScope trace(L"CQvCmdChnl::StartBlockingThread");
  if (m_worker.IsActive()) return 1;
  // An earlier thread that was ended without waiting: joined, and what was
  // queued since its end goes with it.
  if (m_worker.ThreadCount() != 0) EndBlockingThread(1);
  if (candidates != nullptr && bytes > 0) {
    // Rounded down to whole DWORDs and cut at the first 0: sizeof {4, 0x10000005, 0} is 12 bytes,
    // so 3 entries are read and 2 are appended.
    const size_t count = static_cast<size_t>(bytes) / sizeof(DWORD);
    for (size_t i = 0; i < count && candidates[i] != 0; ++i) m_candidates.push_back(candidates[i]);
  }
  trace.Write(L"Candidates : %u, window %p\n", static_cast<unsigned>(m_candidates.size()), notifyWindow);
  CNotifyTarget target;
  target.window = notifyWindow;
  target.idleMs = idleMs;
  return Start(target);
}

int CQvCmdChnl::StartBlockingThread(QvSendCallback callback, void* userData) {
  CTraceScope trace(L"CQvCmdChnl::StartBlockingThread");
  if (m_worker.IsActive()) return 1;
  if (m_worker.ThreadCount() != 0) EndBlockingThread(1);
  CNotifyTarget target;
  target.callback = callback;
  target.userData = userData;
  target.idleMs = kCallbackIdleMs;
  return Start(target);
}

int CQvCmdChnl::Start(const CNotifyTarget& target) {
  CTraceScope trace(L"CQvCmdChnl::Start");
  // The target is captured by value, so the thread keeps its own copy for its whole run.
  if (!m_worker.Start([this, target](CWorkerRun& run) { QvBlockingThreadMain(run, target); })) {
    trace.Write(L"Error : thread not started\n");
    return 0;
  }
  return 1;
}

void CQvCmdChnl::EndBlockingThread(int wait) {
  CTraceScope trace(L"CQvCmdChnl::EndBlockingThread");
  m_worker.RequestStop();
  // Only logged: a send already under way is not cancelled and runs to its reply or time-out
  // before the thread sees the stop.
  const int inFlight = m_nInFlightHandle.load();
  if (inFlight > 0) trace.Write(L"A send is under way on handle %d\n", inFlight);
  // From the callback this waits for earlier threads only, never for itself.
  if (wait == 1) m_worker.Stop(INFINITE);
  {
    // The sender thread checks the stop under m_csReply before it pushes, so no record can land
    // after this clear.
    CLockHolder lock(m_csSend);
    m_sendQueue.clear();
  }
  {
    CLockHolder lock(m_csReply);
    m_replyQueue.clear();
  }
}

// ---- the sender thread -------------------------------------------------------------

void CQvCmdChnl::PublishForm(bool selected, DWORD channel) {
  // Flag and channel share one atomic so readers never see a mixed pair: selected channel 4 stores
  // 0x100000004.
  m_publishedForm.store((selected ? (uint64_t{1} << 32) : 0) | channel);
}

int CQvCmdChnl::SelectChannel(DWORD channel, WORD modeMask) {
  const int result = CQvApiChannel::SelectChannel(channel, modeMask);
  // Published even when selection fails, so the form matches whatever the base class left.
  PublishForm(m_bSelected != FALSE, m_dwSelectedChannel);
  return result;
}

void CQvCmdChnl::PublishOpenState(const COpenState& state) {
  CLockHolder lock(m_csState);
  m_openState = state;
}

CQvCmdChnl::COpenState CQvCmdChnl::OpenState() {
  CLockHolder lock(m_csState);
  return m_openState;
}

void CQvCmdChnl::CloseChannel() {
  // Cleared before the close, so other threads never read a handle that is being closed.
  PublishOpenState(COpenState());
  CQvApiChannel::CloseChannel();
}

bool CQvCmdChnl::OpenCandidate() {
  CTraceScope trace(L"CQvCmdChnl::OpenCandidate");
  for (DWORD candidate : m_candidates) {
    // OpenChannel runs only after a selection returned 1; the first candidate that opens wins, so
    // list order is preference.
    if (SelectChannel(candidate, kCommandModeMask) == 1 && OpenChannel() > 0) {
      trace.Write(L"Channel 0x%X open : handle %d\n", static_cast<unsigned>(candidate), m_nChannelHandle);
      PublishOpenState({m_nChannelHandle, m_dwSelectedChannel, m_wSelectedMode});
      return true;
    }
  }
  // Whatever a failed open left behind is no selection to build commands for.
  m_bSelected = FALSE;
  // With the form cleared, QvChannelSelected is false and the command operations fall back to the
  // raw local form.
  PublishForm(false, 0);
  PublishOpenState(COpenState());
  return false;
}

void CQvCmdChnl::QvBlockingThreadMain(CWorkerRun& run, const CNotifyTarget& target) {
  CTraceScope trace(L"CQvCmdChnl::QvBlockingThreadMain");
  // False when a stop came during the start delay, and then the loop never runs.
  bool running = run.Wait(kStartDelayMs);
  while (running) {
    if (!IsChannelOpen()) {
      if (m_candidates.empty()) {
        trace.Write(L"Channel selected table NULL\n");
        running = run.Wait(target.idleMs);
        continue;
      }
      if (!OpenCandidate()) {
        trace.Write(L"Channel select error\n");
        running = run.Wait(target.idleMs);
        continue;
      }
      // Runs after every fresh open, so the type is learned again after a reopen.
      if (GetSelectedChannel() == qvcmd::kNetworkChannel) CheckPrintServer();
    }

    CRequest request;
    {
      CLockHolder lock(m_csSend);
      // Copied, not popped: the request stays at the head while in flight, so PendingRequests
      // still counts it.
      if (!m_sendQueue.empty()) request = m_sendQueue.front();
    }
    // Ids start at 1, so 0 means the queue was empty.
    if (request.id == 0) {
      running = run.Wait(target.idleMs);
      continue;
    }
    if (run.IsStopRequested()) break;

    CQvSendReply record;
    record.request = request.bytes;
    // Kept from before the send; it is reported only if the channel is still open afterwards, else
    // 0 is sent.
    const int handle = m_nChannelHandle;
    m_nInFlightHandle.store(handle);
    record.result = CommonQVSend(request.bytes.data(), static_cast<int>(request.bytes.size()), record.reply);
    m_nInFlightHandle.store(-1);
    const int result = record.result;
    {
      // Checked under the lock, so a stop that empties the queue cannot be
      // followed by this record.
      CLockHolder lock(m_csReply);
      if (!run.IsStopRequested()) m_replyQueue.push_back(std::move(record));
    }
    if (run.IsStopRequested()) break;

    Notify(target, IsChannelOpen() ? handle : 0, result);
    {
      CLockHolder lock(m_csSend);
      // Removed by id rather than by pop_front, because EndBlockingThread(0) may have emptied the
      // queue meanwhile and a newer request may now be at the head.
      auto it = std::find_if(m_sendQueue.begin(), m_sendQueue.end(),
                             [&](const CRequest& r) { return r.id == request.id; });
      if (it != m_sendQueue.end()) m_sendQueue.erase(it);
    }
    running = run.Wait(target.idleMs);
  }
  trace.Write(L"Exit CQvCmdChnl::QvBlockingThreadMain\n");
}

void CQvCmdChnl::Notify(const CNotifyTarget& target, int handle, int result) {
  CTraceScope trace(L"CQvCmdChnl::Notify");
  trace.Write(L"handle %d, result %d\n", handle, result);
  if (target.window != nullptr) {
    if (!PostMessageW(target.window, WM_QVSENDREV, static_cast<WPARAM>(handle), static_cast<LPARAM>(result)))
      trace.Write(L"PostMessage failed : %lu\n", GetLastError());
  } else if (target.callback != nullptr) {
    target.callback(target.userData, WM_QVSENDREV, static_cast<WPARAM>(handle), static_cast<LPARAM>(result));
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
  CLockHolder lock(m_csSend);
  // Taken under the lock, so ids are unique and rise in queue order.
  request.id = m_nextRequestId++;
  m_sendQueue.push_back(std::move(request));
  return true;
}

int CQvCmdChnl::GetSendReply(CQvSendReply& record) {
  CLockHolder lock(m_csReply);
  if (m_replyQueue.empty()) return 0;
  // Copied, not removed: the record stays at the front until RemoveSendReply, so repeated reads
  // return the same record.
  record = m_replyQueue.front();
  return 1;
}

void CQvCmdChnl::RemoveSendReply() {
  CLockHolder lock(m_csReply);
  if (!m_replyQueue.empty()) m_replyQueue.pop_front();
}

size_t CQvCmdChnl::PendingRequests() {
  CLockHolder lock(m_csSend);
  return m_sendQueue.size();
}

size_t CQvCmdChnl::PendingReplies() {
  CLockHolder lock(m_csReply);
  return m_replyQueue.size();
}

// ---- command operations ----------------------------------------------------------

int CQvCmdChnl::QueueBuilt(const prncmd::CommandBuffer& command, int length) {
  // A builder's 0 means nothing to send; nothing is queued and 0 is returned.
  return length > 0 && AddSendRequest(command.data(), length) ? 1 : 0;
}

int CQvCmdChnl::ResetPrinterRJ(DWORD jobId, BYTE nameType, const BYTE* table, int n) {
  CTraceScope trace(L"CQvCmdChnl::ResetPrinterRJ");
  prncmd::CommandBuffer command;
  // Built from the published form and PrintServerType, which the thread sets after its open;
  // before the first open this gives the raw local form.
  const int length = MakeResetRJRequest(jobId, nameType, table, n, command);
  trace.Write(L"Job %lu, print server type %d : %d bytes\n", static_cast<unsigned long>(jobId), PrintServerType(),
              length);
  return QueueBuilt(command, length);
}

int CQvCmdChnl::SendCartridgeInfoCommand(int index) {
  CTraceScope trace(L"CQvCmdChnl::SendCartridgeInfoCommand");
  prncmd::CommandBuffer command;
  const int length = MakeCartridgeInfoRequest(index, command);
  return QueueBuilt(command, length);
}

int CQvCmdChnl::SendCsicReplacementReset() {
  CTraceScope trace(L"CQvCmdChnl::SendCsicReplacementReset");
  prncmd::CommandBuffer command;
  const int length = MakeCsicReplacementResetRequest(command);
  return QueueBuilt(command, length);
}
