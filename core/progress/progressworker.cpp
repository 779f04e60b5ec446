// The worker side of CProgressMeter: runs on its own thread, owns the loaded
// interface, and touches shared members only under the meter's lock.
#include <windows.h>

#include "core/progress/pminterface.h"
#include "core/progress/pmspooler.h"
#include "core/progress/progressmeter.h"
#include "foundation/diaglog.h"

// Copies the request fields and level under the lock, then loads without it, so a slow load never
// blocks the window's calls. `level` is written back even when nothing loads.
bool CProgressMeter::LoadInterface(DWORD& level) {
  CTraceScope trace(L"CProgressMeter::LoadInterface");
  CPMLoadRequest request;
  {
    CLockHolder lock(m_lock);
    request.interfaceName = m_interfaceName;
    request.printerName = m_printerName;
    request.startJobId = m_startJobId;
    request.serviceName = m_serviceName;
    level = m_interfaceLevel;
  }
  m_interface = VEMA_Load(request, Spooler());
  // Only a failed load at the driver level falls back to the default library at the default level.
  // A failed default-level load is final.
  if (!m_interface && level == pm::kLevelDriver) {
    request.interfaceName = pm::kDefaultLibrary;
    level = pm::kLevelDefault;
    m_interface = VEMA_Load(request, Spooler());
  }
  return m_interface != nullptr;
}

// The old interface is dropped first. After a failure `m_interface` stays null, so the main loop
// tries to reload on its next pass.
bool CProgressMeter::ReloadInterface(DWORD& level) {
  CTraceScope trace(L"CProgressMeter::ReloadInterface");
  m_interface.reset();
  {
    // The transport is chosen for a job still listed: the start job may
    // have ended meanwhile.
    CLockHolder lock(m_lock);
    if (m_JobArray.empty()) return false;
    m_startJobId = m_JobArray.front().jobId;
  }
  if (!LoadInterface(level)) return false;
  trace.Write(L"Transport : %ls, Level : %lu\n", m_interface->Transport(), level);
  return true;
}

// `m_run` points at this run only while the body runs, for `StopAsked` and `Pause`.
void CProgressMeter::ProgressMain(CWorkerRun& run) {
  CTraceScope trace(L"CProgressMeter::ProgressMain");
  // Cleared however the body ends.
  struct CRunScope {
    CWorkerRun*& slot;
    CRunScope(CWorkerRun*& s, CWorkerRun& run) : slot(s) { slot = &run; }
    ~CRunScope() { slot = nullptr; }
  } runScope(m_run, run);
  std::wstring printerName, portName;
  {
    CLockHolder lock(m_lock);
    printerName = m_printerName;
    portName = m_portName;
  }
  DWORD level = pm::kLevelDefault;
  // When the first load fails, the oldest listed job is dropped and the worker ends. A later
  // `AddPMJob` can then start a new worker for the rest.
  if (!LoadInterface(level)) {
    trace.Write(L"Delete Oldest Job\n");
    CLockHolder lock(m_lock);
    if (!m_JobArray.empty()) m_JobArray.erase(m_JobArray.begin());
    return;
  }
  trace.Write(L"Transport : %ls, Level : %lu\n", m_interface->Transport(), level);
  std::wstring openName = m_interface->OpenName(printerName);

  // Each pass opens a fresh connection for the listed jobs. The worker ends once the list is empty
  // or a stop is asked.
  while (!StopAsked() && IsJobRemaining()) {
    // A connection whose host went away is loaded afresh, so a host that
    // starts again is followed again.
    if (!m_interface || m_interface->IsBroken()) {
      if (!ReloadInterface(level)) {
        if (!Pause(1000)) break;
        continue;
      }
      openName = m_interface->OpenName(printerName);
    }
    // The list is copied so that `VEMA_Open` runs without the lock; jobs added meanwhile are tried
    // on the next pass.
    std::vector<CJobEntry> jobs;
    {
      CLockHolder lock(m_lock);
      jobs = m_JobArray;
    }
    m_hProgMeterIF = nullptr;
    // Listed jobs are tried in list order, and the first one the host opens wins.
    for (const CJobEntry& entry : jobs) {
      DWORD jobId = entry.jobId;
      m_hProgMeterIF = m_interface->VEMA_Open(openName, portName, level, &jobId);
      if (m_hProgMeterIF || StopAsked()) break;
    }
    if (m_hProgMeterIF) {
      // Once a second, while the connection holds, the host's current job is mapped to its Windows
      // job ID. Only jobs in the list are followed; others are passed over.
      while (!StopAsked() && m_interface->VEMA_Test(m_hProgMeterIF)) {
        m_dwJobId = m_interface->VEMA_GetCurrentJob(m_hProgMeterIF);
        DWORD winJobId = 0, option = 0;
        bool listed = false;
        if (ReadInfo(pm::kInfoWinJobId, &winJobId, sizeof winJobId)) {
          CLockHolder lock(m_lock);
          listed = FindJob(winJobId, &option);
          if (listed) {
            // The record is cleared and seeded under the same lock that found the job, so a reader
            // never sees the new ID next to an old job's fields.
            ClearRecord();
            m_record.dwJobId = winJobId;
            m_record.dwParam = option;
          }
        }
        if (listed) {
          trace.Write(L"Job : %lu (host job %lu)\n", winJobId, m_dwJobId);
          BYTE hostInfo[pm::kHostInfoSize];
          bool hostOk = ReadInfo(pm::kInfoHostInfo, hostInfo, sizeof hostInfo);
          {
            CLockHolder lock(m_lock);
            memcpy(m_record.HostInfo, hostInfo, sizeof hostInfo);
            m_record.dwHostInfoResult = hostOk ? 1 : 0;
          }
          // `CheckWaitReason` returns 0 when the job ended or a stop came while waiting. Progress
          // is then skipped, but the job is still reported and removed.
          if (CheckWaitReason(winJobId) == 1) ProgressMeterProc(winJobId);
          if (StopAsked()) break;
          NotifyReceiveStatus(winJobId);
          // Removal lets `IsJobRemaining` end the worker once the last followed job is done.
          RemoveJob(winJobId);
        }
        if (!Pause(1000)) break;
      }
      {
        CLockHolder lock(m_lock);
        ClearRecord();
      }
      m_interface->VEMA_Close(m_hProgMeterIF);
      m_hProgMeterIF = nullptr;
    }
    if (!Pause(1000)) break;
  }
  // The interface is freed on the worker thread that loaded it.
  m_interface.reset();  // VEMA_Free
  trace.Write(L"End\n");
}

// The IDs are copied so the spooler is asked without the lock. In debug mode the spooler is not
// asked, so listed jobs stay until followed.
bool CProgressMeter::IsJobRemaining() {
  std::vector<DWORD> ids;
  bool debug;
  std::wstring printerName;
  {
    CLockHolder lock(m_lock);
    for (const CJobEntry& entry : m_JobArray) ids.push_back(entry.jobId);
    debug = m_debug;
    printerName = m_printerName;
  }
  // The spooler is asked without the lock held; jobs it no longer knows
  // leave the list.
  if (!debug && !ids.empty()) {
    for (DWORD gone : Spooler().FindGoneJobs(printerName, ids)) RemoveJob(gone);
  }
  CLockHolder lock(m_lock);
  m_jobsRemaining = !m_JobArray.empty();
  return m_jobsRemaining;
}

// Reads the job's fixed texts once, then polls until the host drops the job or a stop is asked.
void CProgressMeter::ProgressMeterProc(DWORD jobId) {
  CTraceScope trace(L"CProgressMeter::ProgressMeterProc");
  m_interface->VEMA_StartProgress(m_hProgMeterIF, m_dwJobId);
  wchar_t document[64], source[64], media[64], size[64];
  WORD paperCodes[3] = {};
  bool hasDocument = ReadTextInfo(pm::kInfoDocument, document);
  bool hasCodes = ReadInfo(pm::kInfoPaperCodes, paperCodes, sizeof paperCodes);
  bool hasSource = ReadTextInfo(pm::kInfoPaperSource, source);
  bool hasMedia = ReadTextInfo(pm::kInfoMediaType, media);
  bool hasSize = ReadTextInfo(pm::kInfoPaperSize, size);
  {
    CLockHolder lock(m_lock);
    // Only fields that were read overwrite the record; the others keep what `ClearRecord` left.
    if (hasDocument) memcpy(m_record.szDocument, document, sizeof document);
    if (hasCodes) memcpy(m_record.wPaperCodes, paperCodes, sizeof paperCodes);
    if (hasSource) memcpy(m_record.szPaperSource, source, sizeof source);
    if (hasMedia) memcpy(m_record.szMediaType, media, sizeof media);
    if (hasSize) memcpy(m_record.szPaperSize, size, sizeof size);
  }
  while (!StopAsked() && m_interface->VEMA_TestJob(m_hProgMeterIF, m_dwJobId)) {
    BYTE hostInfo[pm::kHostInfoSize];
    bool hostOk = ReadInfo(pm::kInfoHostInfo, hostInfo, sizeof hostInfo);
    {
      CLockHolder lock(m_lock);
      memcpy(m_record.HostInfo, hostInfo, sizeof hostInfo);
      m_record.dwHostInfoResult = hostOk ? 1 : 0;
    }
    // The poll slows to 1000 ms whenever `SendJobCommand` returns 1, which includes having no
    // command. It stays at 10 ms when a wait did not end cleanly, the status was incomplete, or a
    // pause or resume was refused.
    DWORD wait = 10;
    if (CheckWaitReason(jobId) == 1 && ReceiveJobStatus(jobId)) {
      PostToNotifyWindow(WM_PROGRESSIF_STATUS, jobId);
      if (SendJobCommand(jobId) != 0) wait = 1000;
    }
    if (!Pause(wait)) break;
  }
  // Progress is ended on every way out of the loop, stop included. The record is then marked not
  // valid for `GetCurrentJob`.
  m_interface->VEMA_EndProgress(m_hProgMeterIF, m_dwJobId);
  CLockHolder lock(m_lock);
  m_recordValid = false;
}

// Sheets, progress and job status are all required; without them the record is left untouched and
// false returned. Paper codes and remaining time are optional, and the document is read only while
// the record has none.
bool CProgressMeter::ReceiveJobStatus(DWORD jobId) {
  bool needDocument;
  {
    CLockHolder lock(m_lock);
    needDocument = m_record.szDocument[0] == L'\0';
  }
  wchar_t document[64];
  bool hasDocument = needDocument && ReadTextInfo(pm::kInfoDocument, document);
  WORD paperCodes[3];
  bool hasCodes = ReadInfo(pm::kInfoPaperCodes, paperCodes, sizeof paperCodes);
  DWORD sheets[2], progress[2], remaining = 0, status = 0;
  bool hasSheets = ReadInfo(pm::VEM_JOBINFO_SHEETS, sheets, sizeof sheets);
  bool hasProgress = ReadInfo(pm::VEM_JOBINFO_PROGRESS, progress, sizeof progress);
  bool hasRemaining = ReadInfo(pm::kInfoRemainingTime, &remaining, sizeof remaining);
  bool hasStatus = ReadInfo(pm::VEM_JOBINFO_JOBSTATUS, &status, sizeof status);
  if (!hasSheets || !hasProgress || !hasStatus) return false;

  CLockHolder lock(m_lock);
  if (hasDocument) memcpy(m_record.szDocument, document, sizeof document);
  if (hasCodes) memcpy(m_record.wPaperCodes, paperCodes, sizeof paperCodes);
  memcpy(m_record.dwSheets, sheets, sizeof sheets);
  memcpy(m_record.dwProgress, progress, sizeof progress);
  m_record.dwRemainingTimeValid = hasRemaining ? 1 : 0;
  m_record.dwRemainingTime = hasRemaining ? remaining : 0;
  m_record.dwJobStatus = status;
  m_recordValid = true;
  return true;
}

// Returns 1 when no reason is left to wait for. When the flags cannot be read, it counts as none.
int CProgressMeter::CheckWaitReason(DWORD jobId) {
  DWORD reasons = 0;
  if (!ReadInfo(pm::kInfoWaitFlags, &reasons, sizeof reasons)) reasons = 0;
  if (reasons == 0) {
    CLockHolder lock(m_lock);
    m_dwWaitReason = 0;
    return 1;
  }
  CTraceScope trace(L"CProgressMeter::CheckWaitReason");
  trace.Write(L"Wait Reason : 0x%08lX\n", reasons);
  // The new-reason bit is acknowledged to the host at once and never reaches the window.
  if (reasons & pm::kWaitNew) {
    reasons &= ~pm::kWaitNew;
    SetInfo(pm::kInfoWaitFlags, pm::kWaitNew);
  }
  ULONGLONG mask;
  {
    CLockHolder lock(m_lock);
    mask = m_autoClearMask;
  }
  // Only the mask's low 32 bits apply. With ~0 & ~1 the cast keeps 0xFFFFFFFE, so every other
  // reason is written back at once and only 0x1 can reach the window.
  DWORD autoClear = reasons & static_cast<DWORD>(mask);
  if (autoClear) {
    SetInfo(pm::kInfoWaitFlags, autoClear);
    reasons &= ~autoClear;
  }
  if (reasons) {
    {
      CLockHolder lock(m_lock);
      m_dwWaitReason = reasons;
    }
    PostToNotifyWindow(WM_PROGRESSIF_WAIT, jobId);
    // Once a second: the wait ends with 0 if the host dropped the job. A pending command is
    // forwarded; otherwise the window's changes are read back.
    while (reasons) {
      if (!m_interface->VEMA_TestJob(m_hProgMeterIF, m_dwJobId)) {
        CLockHolder lock(m_lock);
        m_dwWaitReason = 0;
        return 0;
      }
      Pause(1000);
      bool hasCommand;
      {
        CLockHolder lock(m_lock);
        hasCommand = m_command.command != 0;
      }
      if (hasCommand) {
        SendJobCommand(jobId);
      } else {
        DWORD current;
        {
          CLockHolder lock(m_lock);
          current = m_dwWaitReason;
        }
        // Reasons the window has dealt with go back to the host. A change of
        // exactly 0x20 is the window's own and is not reported.
        DWORD cleared = reasons & ~current;
        if (cleared && cleared != 0x20) SetInfo(pm::kInfoWaitFlags, cleared);
        reasons = current;
      }
      if (StopAsked()) return 0;
    }
  }
  CLockHolder lock(m_lock);
  m_dwWaitReason = 0;
  return 1;
}

// The pending command is taken and cleared in one step. A command for another job is discarded,
// not kept.
int CProgressMeter::SendJobCommand(DWORD jobId) {
  CPendingCommand command;
  {
    CLockHolder lock(m_lock);
    command = m_command;
    m_command = CPendingCommand();
  }
  if (command.command == 0) return 1;
  CTraceScope trace(L"CProgressMeter::SendJobCommand");
  trace.Write(L"Job : %lu, Command : %lu, Target : %lu\n", jobId, command.command, command.jobId);
  if (command.jobId != jobId) return 1;  // meant for another job: dropped
  DWORD status = 0;
  switch (command.command) {
    case pm::VEM_COMMAND_PAUSE:
      // Returns 0 when the status cannot be read or the job is already paused. A job marked as not
      // pausable is passed over and returns 1.
      if (!ReadInfo(pm::VEM_JOBINFO_JOBSTATUS, &status, sizeof status)) return 0;
      if (status & pm::kStatusNoPause) return 1;
      if (status & pm::kStatusPaused) return 0;
      SetInfo(pm::VEM_JOBINFO_COMMAND, pm::VEM_COMMAND_PAUSE);
      return 1;
    case pm::VEM_COMMAND_RESUME:
      if (!ReadInfo(pm::VEM_JOBINFO_JOBSTATUS, &status, sizeof status)) return 0;
      if (status & pm::kStatusNoPause) return 1;
      if (!(status & pm::kStatusPaused)) return 0;
      SetInfo(pm::VEM_JOBINFO_COMMAND, pm::VEM_COMMAND_RESUME);
      return 1;
    case pm::VEM_COMMAND_DELETE:
      // The reason is set before the delete command, so the host has it when it acts.
      SetInfo(pm::VEM_JOBINFO_DELREASON, command.reason);
      SetInfo(pm::VEM_JOBINFO_COMMAND, pm::VEM_COMMAND_DELETE);
      return 1;
    default:
      return 1;
  }
}

void CProgressMeter::NotifyReceiveStatus(DWORD jobId) { PostToNotifyWindow(WM_PROGRESSIF_STATUS, jobId); }

// Posting rather than sending keeps the worker from blocking on the window's thread. A destroyed
// window is skipped; `lParam` carries the Windows job ID.
void CProgressMeter::PostToNotifyWindow(UINT message, DWORD jobId) {
  HWND window;
  {
    CLockHolder lock(m_lock);
    window = m_hNoticeWnd;
  }
  if (window && IsWindow(window)) PostMessageW(window, message, 0, static_cast<LPARAM>(jobId));
}

// Uses the open connection's handle and host job, so it is only meaningful while a connection is
// open. The reported size is discarded.
bool CProgressMeter::ReadInfo(DWORD infoId, void* buffer, DWORD size) {
  // The host's reported size is not trusted: the buffer is zeroed first and
  // only its own size is ever used.
  memset(buffer, 0, size);
  DWORD sizeOut = 0;
  return m_interface->VEMA_GetJobInfo(m_hProgMeterIF, m_dwJobId, infoId, buffer, size, &sizeOut) != FALSE;
}

// `field` is zeroed first, so a failed read leaves it empty. At most 63 characters are copied, up
// to the first zero: a 100-character text keeps its first 63.
bool CProgressMeter::ReadTextInfo(DWORD infoId, wchar_t (&field)[64]) {
  wchar_t text[pm::kTextInfoSize / sizeof(wchar_t)];
  memset(field, 0, sizeof field);
  if (!ReadInfo(infoId, text, sizeof text)) return false;
  // The host's text need not end within the value; the field always does.
  for (size_t i = 0; i + 1 < 64 && text[i] != L'\0'; ++i) field[i] = text[i];
  return true;
}

// The value is passed by the address of the local copy. Every caller in this file ignores the
// result.
bool CProgressMeter::SetInfo(DWORD infoId, DWORD value) {
  return m_interface->VEMA_SetJobInfo(m_hProgMeterIF, m_dwJobId, infoId, &value) != FALSE;
}
