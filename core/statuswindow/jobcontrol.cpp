/*
 * Carries out the status window's job commands. Reset commands go over the reset channel; pause,
 * resume and cancel go through the progress meter; and when the printer is offline, every spooled
 * job is cancelled. A reset takes the job ID and host info from the progress record or from the
 * meter's current job. It checks the name against the printer's status record, depending on the
 * connection, then queues the command, counting retries and keeping the last job. OnResetReply
 * decides from the reply text whether a retry is due, and RepeatResetCommand sends the kept job
 * again.
 */
#include "core/statuswindow/jobcontrol.h"

#include <winspool.h>

#include <cstring>

#include "core/comm/qvapi_contract.h"
#include "core/comm/qvcmdchnl.h"
#include "core/progress/progressmeter.h"
#include "core/status/printerstatus.h"
#include "foundation/diaglog.h"

namespace {

// The job name table's size in bytes, which bounds every name length taken from host info.
constexpr size_t kNameTableSize = sizeof(CResetJob::nameTable);
constexpr BYTE kNameTypeLength = 1;  // the table holds L significant bytes

// A prefix check on the raw reply bytes. A reply shorter than the text never matches.
bool StartsWith(const std::vector<BYTE>& bytes, const char* text) {
  const size_t n = std::strlen(text);
  return bytes.size() >= n && std::memcmp(bytes.data(), text, n) == 0;
}

// A zero-terminated byte text within its array.
size_t BoundedLength(const BYTE* text, size_t size) {
  // Stops at the first zero or at size, so a text without a terminator counts at full length.
  size_t n = 0;
  while (n < size && text[n] != 0) ++n;
  return n;
}

void LogOpenFailure(CTraceScope& trace, int attempt, DWORD error) {
  if (error == ERROR_ACCESS_DENIED)
    trace.Write(L"OpenPriner is failed. <%d> (ERROR_ACCESS_DENIED).\n", attempt);
  else
    trace.Write(L"OpenPriner is failed. <%d> (%d).\n", attempt, static_cast<int>(error));
}

}  // namespace

// A length over the table fails at once. With name type 1, the first nameLength bytes must match
// exactly, so a length of 0 always matches. Otherwise both names are compared as zero-terminated
// texts, each bounded by its array: "AB\0x" and "AB\0y" match.
bool JobNameMatches(const CResetJob& job, const BYTE* printerJobName, size_t printerJobNameSize) {
  if (job.nameLength > kNameTableSize) return false;
  if (job.nameType == kNameTypeLength) {
    return job.nameLength <= printerJobNameSize && std::memcmp(job.nameTable, printerJobName, job.nameLength) == 0;
  }
  const size_t ours = BoundedLength(job.nameTable, kNameTableSize);
  const size_t theirs = BoundedLength(printerJobName, printerJobNameSize);
  return ours == theirs && std::memcmp(job.nameTable, printerJobName, ours) == 0;
}

void CJobControl::SetNames(const std::wstring& printerName, const std::wstring& portName) {
  m_printerName = printerName;
  m_portName = portName;
}

// Without a channel, or when the channel is not open in remote mode, the reset counts as local.
// Remote on the network channel is a network connection; any other remote channel is a shared
// printer.
ResetConnection CJobControl::Connection() const {
  if (m_resetChannel == nullptr) return ResetConnection::kLocal;
  const CQvCmdChnl::COpenState state = m_resetChannel->OpenState();
  if ((state.mode & qvapi::kModeRemote) == 0) return ResetConnection::kLocal;
  return state.channel == qvcmd::kNetworkChannel ? ResetConnection::kNetwork : ResetConnection::kSharedPrinter;
}

// Host info byte 0 is the name length, byte 1 the name type, and the bytes after them the name
// table. The job is valid only when the host info result is non-zero.
CResetJob CJobControl::CurrentResetJob(const CProgressInfo& progress) {
  CPMJobRecord record;
  if (progress.valid) {
    record = progress.record;
  } else {
    // Job ID and host info of one and the same record, copied whole under
    // the meter's lock.
    m_meter.GetCurrentJob(&record);
  }
  CResetJob job;
  job.jobId = record.dwJobId;
  job.nameLength = record.HostInfo[0];
  job.nameType = record.HostInfo[1];
  std::memcpy(job.nameTable, record.HostInfo + 2, kNameTableSize);
  job.valid = record.dwHostInfoResult != 0;
  return job;
}

// The retry count and the last job change only when the channel accepts the command with result 1,
// so RepeatResetCommand resends only an accepted job.
bool CJobControl::QueueReset(const CResetJob& job) {
  if (m_resetChannel->ResetPrinterRJ(job.jobId, job.nameType, job.nameTable, job.nameLength) != 1) return false;
  ++m_iResetRetry;
  m_lastReset = job;
  return true;
}

// Returns 1 when the reset is queued and 0 otherwise. With send 1 the reset is queued without
// checking the printer's job. Any other value needs a status record whose job ID is non-zero and
// equal to ours, plus a name check that depends on the connection.
int CJobControl::SendResetCommand(int send, const CPrinterStatus* status, const CProgressInfo& progress) {
  CTraceScope trace(L"CJobControl::SendResetCommand");
  if (m_resetChannel == nullptr || m_resetChannel->OpenState().handle <= 0) {
    trace.Write(L"Reset command channel is not open\n");
    return 0;
  }
  const CResetJob job = CurrentResetJob(progress);
  if (!job.valid) {
    trace.Write(L"HostInfo is invalid\n");
    return 0;
  }
  if (job.nameLength > kNameTableSize) {
    // The length would reach past the job name table.
    trace.Write(L"HostInfo length %d is beyond the job name table\n", job.nameLength);
    return 0;
  }
  trace.Write(L"send %d, job %lu, name type %d, length %d, retry %d\n", send,
              static_cast<unsigned long>(job.jobId), job.nameType, job.nameLength, m_iResetRetry);
  if (send == 1) return QueueReset(job) ? 1 : 0;

  if (status == nullptr || !status->IsRecordPresent()) {
    trace.Write(L"No status record\n");
    return 0;
  }
  const StatusBuff& record = status->GetStatusBuff();
  bool nameMatches = true;
  // Local connections skip the name check. On a shared printer the check passes when the job
  // spools as EMF or when the names match.
  switch (Connection()) {
    case ResetConnection::kNetwork:
      nameMatches = JobNameMatches(job, record.jobName, sizeof(record.jobName));
      break;
    case ResetConnection::kSharedPrinter:
      nameMatches = CPrinterStatus::IsEMFSpool(job.jobId, m_printerName.c_str(), m_portName.c_str()) ||
                    JobNameMatches(job, record.jobName, sizeof(record.jobName));
      break;
    case ResetConnection::kLocal:
      break;
  }
  trace.Write(L"Printer job %lu, name check %d\n", static_cast<unsigned long>(record.jobId), nameMatches ? 1 : 0);
  // Example: our job 12 against printer job 12 with a matching name is queued; printer job 0 or 13
  // returns 0.
  if (!nameMatches || record.jobId == 0 || record.jobId != job.jobId) return 0;
  return QueueReset(job) ? 1 : 0;
}

// Returns true only when a retry should follow: an SNMP-framed print server answered rj:NA; or
// rj:BUSY; and fewer than kMaxResetRetry resets are counted. rj:OK; or any other server type
// resets the count. Other replies from that server leave the count unchanged.
bool CJobControl::OnResetReply(const CQvSendReply& reply) {
  CTraceScope trace(L"CJobControl::OnResetReply");
  if (reply.result <= 0 || reply.reply.empty()) return false;  // no reply text: nothing changes
  const int serverType = m_resetChannel != nullptr ? m_resetChannel->PrintServerType() : qvcmd::kServerUnknown;
  trace.Write(L"Reply of %u bytes, print server type %d\n", static_cast<unsigned>(reply.reply.size()), serverType);
  if (serverType != qvcmd::kServerSnmpFramed || StartsWith(reply.reply, "rj:OK;")) {
    m_iResetRetry = 0;
    return false;
  }
  const bool busy = StartsWith(reply.reply, "rj:NA;") || StartsWith(reply.reply, "rj:BUSY;");
  trace.Write(L"busy %d, retry %d\n", busy ? 1 : 0, m_iResetRetry);
  return busy && m_iResetRetry < kMaxResetRetry;
}

int CJobControl::RepeatResetCommand() {
  CTraceScope trace(L"CJobControl::RepeatResetCommand");
  // The job may have left the window meanwhile (the host deleted it); the
  // printer still has it, so the command goes as it went before.
  if (m_resetChannel == nullptr || !m_lastReset.valid) return 0;
  trace.Write(L"Job %lu, retry %d\n", static_cast<unsigned long>(m_lastReset.jobId), m_iResetRetry);
  // Each repeat counts as another retry in QueueReset, which is how OnResetReply eventually
  // reaches its limit.
  return QueueReset(m_lastReset) ? 1 : 0;
}

// The action is the opposite of the job's paused bit: a paused job resumes and any other job
// pauses. Job ID 0 means there is no job, so nothing is sent.
void CJobControl::PauseOrResumeJob(const CProgressInfo& progress) {
  CTraceScope trace(L"CJobControl::PauseOrResumeJob");
  const DWORD jobId = progress.record.dwJobId;
  const bool paused = (progress.record.dwJobStatus & pm::kStatusPaused) != 0;
  trace.Write(L"Job %lu, %ls\n", static_cast<unsigned long>(jobId), paused ? L"resume" : L"pause");
  if (jobId == 0) return;
  if (paused)
    m_meter.ResumeJob(jobId);
  else
    m_meter.PauseJob(jobId);
}

void CJobControl::CancelCurrentJob(const CProgressInfo& progress) {
  CTraceScope trace(L"CJobControl::CancelCurrentJob");
  const DWORD jobId = progress.record.dwJobId;
  trace.Write(L"Job %lu\n", static_cast<unsigned long>(jobId));
  // Job 0 is skipped. Any other job is cancelled by the meter with kCancelReason.
  if (jobId != 0) m_meter.CancelJob(jobId, kCancelReason);
}

void CJobControl::CancelJobsAtOffline() {
  CTraceScope trace(L"CJobControl::CancelJobsAtOffline");
  CPMSpooler& spooler = m_meter.Spooler();
  DWORD error = 0;
  // The queue opens with administer rights first and falls back to use rights. Both failures are
  // traced, but the passes still run.
  std::unique_ptr<CSpoolPrinter> printer =
      spooler.OpenQueue(PrinterOrPort(), PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER, &error);
  if (!printer) {
    LogOpenFailure(trace, 1, error);
    printer = spooler.OpenQueue(PrinterOrPort(), PRINTER_ACCESS_USE, &error);
    if (!printer) LogOpenFailure(trace, 2, error);
  }
  // There is one pass per job the meter counts. Each pass cancels up to kOfflineJobsPerPass
  // spooled jobs. It removes one invalid job from the meter when the cancel returns 1, or when no
  // queue is open.
  const int passes = m_meter.GetJobCount();
  trace.Write(L"Max Job Num: %d\n", passes);
  for (int mm = 0; mm < passes; ++mm) {
    trace.Write(L"Cancel Job ID: %d , mm: %d\n", -1, mm);
    // Without the printer the placeholder job goes all the same.
    const int result = printer ? CancelJobsOnSpooler(*printer) : 1;
    trace.Write(L"DeleteJobArray ID: %d\n", -1);
    if (result == 1) m_meter.RemoveInvalidJob();
  }
}

// Returns 0 when listing fails or finds no jobs, so the meter keeps its job for that pass. Returns
// 1 after a delete attempt on every listed job, even if some deletes failed.
int CJobControl::CancelJobsOnSpooler(CSpoolPrinter& printer) {
  CTraceScope trace(L"CJobControl::CancelJobsOnSpooler");
  std::vector<CSpoolJob> jobs;
  if (!printer.ListJobs(kOfflineJobsPerPass, jobs)) {
    trace.Write(L"EnumJobs is failed. (%d).\n", static_cast<int>(GetLastError()));
    return 0;
  }
  if (jobs.empty()) return 0;
  CancelAllJobs(printer, jobs);
  return 1;
}

// A failed delete is traced and the loop moves on to the next job.
void CJobControl::CancelAllJobs(CSpoolPrinter& printer, const std::vector<CSpoolJob>& jobs) {
  CTraceScope trace(L"CJobControl::CancelAllJobs");
  for (const CSpoolJob& job : jobs) {
    trace.Write(L"Found %d, Delete Job on Spooler (ALL)\n", static_cast<int>(job.jobId));
    DWORD error = 0;
    if (printer.DeleteJob(job, &error)) continue;
    if (error == ERROR_ACCESS_DENIED)
      trace.Write(L"SetJob(JOB_CONTROL_CANCEL) is failed. <2> (ERROR_ACCESS_DENIED).\n");
    else
      trace.Write(L"SetJob(JOB_CONTROL_CANCEL) is failed. <2> (%d).\n", static_cast<int>(error));
  }
}
