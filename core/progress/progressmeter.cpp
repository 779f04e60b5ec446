/*
 * Follows print jobs on a worker thread. Initialize reads the driver's settings to choose the
 * interface library, its level and a service name. AddPMJob lists a job and starts the worker
 * running ProgressMain when the list was empty. Other threads post commands and read the record,
 * the wait reasons and the job list under m_lock. Stopping works both process-wide, through a flag
 * and a manual-reset event that Destroy sets and every constructor clears, and per worker. Pause
 * waits on both, so a sleeping worker wakes at once.
 */
#include "core/progress/progressmeter.h"

#include <atomic>

#include "core/progress/pminterface.h"
#include "core/progress/pmspooler.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/machinekey.h"
#include "foundation/settings.h"

namespace {

// The process-wide stop flag, with an event so that sleeping workers wake
// as soon as it is set.
std::atomic<bool> g_stopping{false};

// The event is manual-reset and starts unsignaled. It is created once, on first use, and is null
// if creation failed; callers then fall back.
HANDLE StopEvent() {
  static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

// Because the event is manual-reset, every waiting worker sees it until it is cleared.
void SetStopFlag(bool stop) {
  g_stopping = stop;
  if (HANDLE event = StopEvent()) stop ? SetEvent(event) : ResetEvent(event);
}

}  // namespace

// Picks one bit by a fixed priority order. For 0x6, 0x2 is listed before 0x4, so 0x2 is returned.
// For 0x3, 0x1 is returned.
DWORD SelectWaitReason(DWORD reasons) {
  static constexpr DWORD kOrder[] = {0x1, 0x4000, 0x8000, 0x40, 0x80, 0x100, 0x20,
                                     0x10, 0x200, 0x8, 0x400, 0x2, 0x4, 0x2000};
  for (DWORD bit : kOrder)
    if (reasons & bit) return bit;
  // ~r+1 is r negated in two's complement, so r & -r keeps the lowest set bit. For 0x30000, which
  // is not in the list, the result is 0x10000.
  return reasons & (~reasons + 1);  // lowest set bit, 0 when none
}

bool CProgressMeter::IsStopping() { return g_stopping; }

bool CProgressMeter::StopAsked() const { return IsStopping() || (m_run != nullptr && m_run->IsStopRequested()); }

// Waits up to ms or until either stop event is signaled. Returns true when the worker should go
// on.
bool CProgressMeter::Pause(DWORD ms) {
  const HANDLE global = StopEvent();
  const HANDLE own = m_run != nullptr ? m_run->StopEvent() : nullptr;
  if (global != nullptr && own != nullptr) {
    const HANDLE handles[] = {global, own};
    WaitForMultipleObjects(2, handles, FALSE, ms);
  } else if (global != nullptr || own != nullptr) {
    WaitForSingleObject(global != nullptr ? global : own, ms);
  } else {
    Sleep(ms);
  }
  return !StopAsked();
}

// The test default may be null. The real spooler is always built, so Spooler() has a fallback.
// Clearing the process-wide stop flag here means that constructing a meter undoes an earlier
// Destroy for all meters.
CProgressMeter::CProgressMeter()
    : m_spooler(pmspooler_testing::DefaultSpooler()), m_ownSpooler(std::make_unique<CWinPMSpooler>()) {
  m_interfaceName = pm::kDefaultLibrary;
  m_interfaceLevel = pm::kLevelDefault;
  SetStopFlag(false);
}

// Stops only when a worker thread exists.
CProgressMeter::~CProgressMeter() {
  if (m_worker.ThreadCount() != 0) Destroy();
}

CPMSpooler& CProgressMeter::Spooler() { return m_spooler ? *m_spooler : *m_ownSpooler; }

void CProgressMeter::SetSpoolerForTesting(CPMSpooler* spooler) { m_spooler = spooler; }

void CProgressMeter::SetInterfaceForTesting(const std::wstring& interfaceName, DWORD level) {
  CLockHolder lock(m_lock);
  m_interfaceName = interfaceName;
  m_interfaceLevel = level;
}

// Returns -1 when the lock is not set up, 0 when already initialized, and 1 after reading the
// settings. The driver lookups run outside the lock. The library name comes from the driver string
// first, then from the driver data file's ini entry. An empty name selects the default library and
// level.
int CProgressMeter::Initialize(const wchar_t* printerName, const wchar_t* portName) {
  CTraceScope trace(L"CProgressMeter::Initialize");
  if (!m_lock.IsInitialized()) return -1;
  {
    CLockHolder lock(m_lock);
    if (m_initialized) return 0;
    m_printerName = printerName ? printerName : L"";
    m_portName = portName ? portName : L"";
  }
  std::wstring driver = GetPrinterDriverName(m_printerName);
  std::wstring name = GetDriverString(L"ProgressDllName", driver, m_printerName);
  if (name.empty()) {
    CDriverFiles files;
    if (GetDriverFilesByPrinter(m_printerName, files))
      name = ReadIniText(files.dataFile, kDriverInfoSection, L"ProgressMeterI");
  }
  std::wstring service = GetDriverString(L"STMSRV_INTERNALNAME", driver, m_printerName);
  bool debug = false;
  CMachineKey key;
  if (key.Open(kDebugKey)) debug = key.ReadDword(L"EnableProgress", 0) != 0;

  CLockHolder lock(m_lock);
  if (!name.empty()) {
    m_interfaceName = name;
    m_interfaceLevel = pm::kLevelDriver;
  } else {
    m_interfaceName = pm::kDefaultLibrary;
    m_interfaceLevel = pm::kLevelDefault;
  }
  m_serviceName = service;
  m_debug = debug;
  m_initialized = true;
  trace.Write(L"Interface : %ls (level %lu), Service : %ls, Debug : %d\n", m_interfaceName.c_str(),
              m_interfaceLevel, m_serviceName.c_str(), m_debug ? 1 : 0);
  return 1;
}

void CProgressMeter::WaitForWorker() {
  CTraceScope trace(L"CProgressMeter::WaitForWorker");
  m_worker.Join(INFINITE);
}

// Setting the flag stops the workers of every meter in the process.
void CProgressMeter::Destroy() {
  CTraceScope trace(L"CProgressMeter::Destroy");
  SetStopFlag(true);
  // Its own stop as well: a meter constructed meanwhile clears the flag.
  StopOwnWorker();
}

void CProgressMeter::StopOwnWorker() {
  CTraceScope trace(L"CProgressMeter::StopOwnWorker");
  m_worker.Stop(INFINITE);
}

// A job already listed is rejected. The worker is started only when the list was empty and
// m_jobsRemaining is false. Before starting, the previous worker is joined.
bool CProgressMeter::AddPMJob(DWORD jobId, DWORD option) {
  CTraceScope trace(L"CProgressMeter::AddPMJob");
  trace.Write(L"Job : %lu, Option : %lu\n", jobId, option);
  if (!m_lock.IsInitialized()) return false;
  bool startWorker = false;
  {
    CLockHolder lock(m_lock);
    if (FindJob(jobId, nullptr)) return false;
    startWorker = m_JobArray.empty() && !m_jobsRemaining;
    m_JobArray.push_back({jobId, option});
  }
  if (!startWorker) return true;
  // A worker that found its list empty may still be winding down.
  m_worker.Join(INFINITE);
  {
    CLockHolder lock(m_lock);
    m_startJobId = jobId;
  }
  if (m_worker.Start([this](CWorkerRun& run) { ProgressMain(run); })) return true;
  // Nobody would follow the job: it leaves the list again, so whoever waits
  // for the list to empty does not wait for ever.
  trace.Write(L"Error : worker not started\n");
  RemoveJob(jobId);
  return false;
}

// There is a single command slot, so a later cancel, pause or resume overwrites one not yet taken.
void CProgressMeter::CancelJob(DWORD jobId, DWORD reason) {
  CLockHolder lock(m_lock);
  m_command = {jobId, pm::VEM_COMMAND_DELETE, reason};
}

void CProgressMeter::PauseJob(DWORD jobId) {
  CLockHolder lock(m_lock);
  m_command = {jobId, pm::VEM_COMMAND_PAUSE, 0};
}

void CProgressMeter::ResumeJob(DWORD jobId) {
  CLockHolder lock(m_lock);
  m_command = {jobId, pm::VEM_COMMAND_RESUME, 0};
}

// Reports one bit chosen by SelectWaitReason and leaves all bits set; ClearWaitReason removes
// them.
bool CProgressMeter::GetWaitReason(DWORD* reason) {
  CLockHolder lock(m_lock);
  if (m_dwWaitReason == 0) return false;
  if (reason) *reason = SelectWaitReason(m_dwWaitReason);
  return true;
}

void CProgressMeter::ClearWaitReason(DWORD reasons) {
  CLockHolder lock(m_lock);
  m_dwWaitReason &= ~reasons;
}

int CProgressMeter::GetJobCount() {
  CLockHolder lock(m_lock);
  return static_cast<int>(m_JobArray.size());
}

// An index out of range yields 0.
DWORD CProgressMeter::GetJobId(int index) {
  CLockHolder lock(m_lock);
  if (index < 0 || static_cast<size_t>(index) >= m_JobArray.size()) return 0;
  return m_JobArray[index].jobId;
}

// Removes the entry whose id is 0xFFFFFFFF.
void CProgressMeter::RemoveInvalidJob() { RemoveJob(static_cast<DWORD>(-1)); }

HWND CProgressMeter::GetNotifyWindow() {
  CLockHolder lock(m_lock);
  return m_hNoticeWnd;
}

void CProgressMeter::SetNotifyWindow(HWND window) {
  CLockHolder lock(m_lock);
  m_hNoticeWnd = window;
}

void CProgressMeter::SetAutoClearMask(ULONGLONG mask) {
  CLockHolder lock(m_lock);
  m_autoClearMask = mask;
}

bool CProgressMeter::GetCurrentJob(CPMJobRecord* record) {
  CLockHolder lock(m_lock);
  if (record) *record = m_record;
  return m_recordValid;
}

// Copies pm::kHostInfoSize bytes of host info and the read result from the current record.
void CProgressMeter::GetJobHostInfo(BYTE hostInfo[pm::kHostInfoSize], DWORD* readResult) {
  CLockHolder lock(m_lock);
  if (hostInfo) memcpy(hostInfo, m_record.HostInfo, pm::kHostInfoSize);
  if (readResult) *readResult = m_record.dwHostInfoResult;
}

// Callers hold the lock.
bool CProgressMeter::FindJob(DWORD jobId, DWORD* option) {
  // Stops at the first match.
  for (const CJobEntry& entry : m_JobArray) {
    if (entry.jobId == jobId) {
      if (option) *option = entry.option;
      return true;
    }
  }
  return false;
}

// Takes the lock itself, so callers must not hold it. Only the first match is removed; AddPMJob
// keeps ids unique.
void CProgressMeter::RemoveJob(DWORD jobId) {
  CLockHolder lock(m_lock);
  for (auto it = m_JobArray.begin(); it != m_JobArray.end(); ++it) {
    if (it->jobId == jobId) {
      m_JobArray.erase(it);
      return;
    }
  }
}

// Callers hold the lock.
void CProgressMeter::ClearRecord() {
  // Resets the record to its default value and marks it invalid, so GetCurrentJob returns false.
  m_record = CPMJobRecord();
  m_recordValid = false;
}
