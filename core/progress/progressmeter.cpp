#include "core/progress/progressmeter.h"

#include <process.h>

#include <atomic>

#include "core/progress/pminterface.h"
#include "core/progress/pmspooler.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/machinekey.h"

namespace {

// The process-wide stop flag, with an event so that sleeping workers wake
// as soon as it is set.
std::atomic<bool> g_stopping{false};

HANDLE StopEvent() {
  static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

void SetStopFlag(bool stop) {
  g_stopping = stop;
  if (HANDLE event = StopEvent()) stop ? SetEvent(event) : ResetEvent(event);
}

class CAutoLock {
 public:
  explicit CAutoLock(CRITICAL_SECTION& lock) : m_lock(lock) { EnterCriticalSection(&m_lock); }
  ~CAutoLock() { LeaveCriticalSection(&m_lock); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CRITICAL_SECTION& m_lock;
};

}  // namespace

DWORD SelectWaitReason(DWORD reasons) {
  static constexpr DWORD kOrder[] = {0x1, 0x4000, 0x8000, 0x40, 0x80, 0x100, 0x20,
                                     0x10, 0x200, 0x8, 0x400, 0x2, 0x4, 0x2000};
  for (DWORD bit : kOrder)
    if (reasons & bit) return bit;
  return reasons & (~reasons + 1);  // lowest set bit, 0 when none
}

bool CProgressMeter::IsStopping() { return g_stopping; }

bool CProgressMeter::Pause(DWORD ms) {
  if (HANDLE event = StopEvent())
    WaitForSingleObject(event, ms);
  else
    Sleep(ms);
  return !IsStopping();
}

CProgressMeter::CProgressMeter() : m_ownSpooler(std::make_unique<CWinPMSpooler>()) {
  m_lockReady = InitializeCriticalSectionAndSpinCount(&m_lock, 0) != FALSE;
  m_interfaceName = pm::kDefaultLibrary;
  m_interfaceLevel = pm::kLevelDefault;
  SetStopFlag(false);
}

CProgressMeter::~CProgressMeter() {
  if (m_hThread) Destroy();
  if (m_lockReady) DeleteCriticalSection(&m_lock);
}

CPMSpooler& CProgressMeter::Spooler() { return m_spooler ? *m_spooler : *m_ownSpooler; }

void CProgressMeter::SetSpoolerForTesting(CPMSpooler* spooler) { m_spooler = spooler; }

void CProgressMeter::SetInterfaceForTesting(const std::wstring& interfaceName, DWORD level) {
  CAutoLock lock(m_lock);
  m_interfaceName = interfaceName;
  m_interfaceLevel = level;
}

int CProgressMeter::Initialize(const wchar_t* printerName, const wchar_t* portName) {
  CTraceScope trace(L"CProgressMeter::Initialize");
  if (!m_lockReady) return -1;
  {
    CAutoLock lock(m_lock);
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
  if (key.Open(L"Software\\Velmo\\Tesk\\Debug")) debug = key.ReadDword(L"EnableProgress", 0) != 0;

  CAutoLock lock(m_lock);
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
  if (m_hThread) {
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
}

void CProgressMeter::Destroy() {
  CTraceScope trace(L"CProgressMeter::Destroy");
  SetStopFlag(true);
  WaitForWorker();
}

bool CProgressMeter::AddPMJob(DWORD jobId, DWORD option) {
  CTraceScope trace(L"CProgressMeter::AddPMJob");
  trace.Write(L"Job : %lu, Option : %lu\n", jobId, option);
  if (!m_lockReady) return false;
  bool startWorker = false;
  {
    CAutoLock lock(m_lock);
    if (FindJob(jobId, nullptr)) return false;
    startWorker = m_JobArray.empty() && !m_jobsRemaining;
    m_JobArray.push_back({jobId, option});
  }
  if (startWorker) {
    // A worker that found its list empty may still be winding down.
    if (m_hThread) {
      WaitForSingleObject(m_hThread, INFINITE);
      CloseHandle(m_hThread);
      m_hThread = nullptr;
    }
    {
      CAutoLock lock(m_lock);
      m_startJobId = jobId;
    }
    m_hThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CProgressMeter::ThreadEntry, this, 0, nullptr));
    if (!m_hThread) trace.Write(L"Error : worker not started : %lu\n", GetLastError());
  }
  return true;
}

void CProgressMeter::CancelJob(DWORD jobId, DWORD reason) {
  CAutoLock lock(m_lock);
  m_command = {jobId, pm::VEM_COMMAND_DELETE, reason};
}

void CProgressMeter::PauseJob(DWORD jobId) {
  CAutoLock lock(m_lock);
  m_command = {jobId, pm::VEM_COMMAND_PAUSE, 0};
}

void CProgressMeter::ResumeJob(DWORD jobId) {
  CAutoLock lock(m_lock);
  m_command = {jobId, pm::VEM_COMMAND_RESUME, 0};
}

bool CProgressMeter::GetWaitReason(DWORD* reason) {
  CAutoLock lock(m_lock);
  if (m_dwWaitReason == 0) return false;
  if (reason) *reason = SelectWaitReason(m_dwWaitReason);
  return true;
}

void CProgressMeter::ClearWaitReason(DWORD reasons) {
  CAutoLock lock(m_lock);
  m_dwWaitReason &= ~reasons;
}

int CProgressMeter::GetJobCount() {
  CAutoLock lock(m_lock);
  return static_cast<int>(m_JobArray.size());
}

DWORD CProgressMeter::GetJobId(int index) {
  CAutoLock lock(m_lock);
  if (index < 0 || static_cast<size_t>(index) >= m_JobArray.size()) return 0;
  return m_JobArray[index].jobId;
}

void CProgressMeter::RemoveInvalidJob() { RemoveJob(static_cast<DWORD>(-1)); }

HWND CProgressMeter::GetNotifyWindow() {
  CAutoLock lock(m_lock);
  return m_hNoticeWnd;
}

void CProgressMeter::SetNotifyWindow(HWND window) {
  CAutoLock lock(m_lock);
  m_hNoticeWnd = window;
}

void CProgressMeter::SetAutoClearMask(ULONGLONG mask) {
  CAutoLock lock(m_lock);
  m_autoClearMask = mask;
}

bool CProgressMeter::GetCurrentJob(CPMJobRecord* record) {
  CAutoLock lock(m_lock);
  if (record) *record = m_record;
  return m_recordValid;
}

void CProgressMeter::GetJobHostInfo(BYTE hostInfo[pm::kHostInfoSize], DWORD* readResult) {
  CAutoLock lock(m_lock);
  if (hostInfo) memcpy(hostInfo, m_record.HostInfo, pm::kHostInfoSize);
  if (readResult) *readResult = m_record.dwHostInfoResult;
}

// Callers hold the lock.
bool CProgressMeter::FindJob(DWORD jobId, DWORD* option) {
  for (const CJobEntry& entry : m_JobArray) {
    if (entry.jobId == jobId) {
      if (option) *option = entry.option;
      return true;
    }
  }
  return false;
}

void CProgressMeter::RemoveJob(DWORD jobId) {
  CAutoLock lock(m_lock);
  for (auto it = m_JobArray.begin(); it != m_JobArray.end(); ++it) {
    if (it->jobId == jobId) {
      m_JobArray.erase(it);
      return;
    }
  }
}

// Callers hold the lock.
void CProgressMeter::ClearRecord() {
  m_record = CPMJobRecord();
  m_recordValid = false;
}
