// The progress meter engine: follows the Windows print jobs it is given
// through the print-job host's progress meter interface, on one worker
// thread, keeps a record of the job in progress, reports job changes and
// wait reasons to a window by posted messages, and forwards the user's job
// commands (pause, resume, delete) to the host.
//
//   CProgressMeter meter;
//   meter.Initialize(printerName, portName);     // -1, 0 (again) or 1
//   meter.SetNotifyWindow(hwnd);                 // WM_PROGRESSIF_STATUS / _WAIT
//   meter.SetAutoClearMask(~0ull & ~1ull);       // all but the cartridge check
//   meter.AddPMJob(jobId, 1);                    // starts the worker
//   ... on WM_PROGRESSIF_STATUS: meter.GetCurrentJob(&record) ...
//   meter.Destroy();
//
// Everything shared with the worker is read and written under the meter's
// lock; the worker only posts to the window, never sends. The worker ends
// when its job list runs empty, when this meter is destroyed, or when any
// meter of the process is (the process-wide stop flag).
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/progress/pmjobrecord.h"
#include "foundation/scopedwin.h"
#include "foundation/workerthread.h"

class CProgressIF;
class CPMSpooler;

// The wait reason to handle first: 0x1; 0x4000, 0x8000; 0x40, 0x80; 0x100,
// 0x20; 0x10; 0x200, 0x8; 0x400, 0x2; 0x4, 0x2000; then the lowest set bit.
// 0 when none is set.
DWORD SelectWaitReason(DWORD reasons);

class CProgressMeter {
 public:
  // Clears the process-wide stop flag.
  CProgressMeter();
  // Stops the worker (as Destroy) when one was started.
  ~CProgressMeter();
  CProgressMeter(const CProgressMeter&) = delete;
  CProgressMeter& operator=(const CProgressMeter&) = delete;

  // Printer and port, the interface library and level, the RPC service name
  // and the debug flag. -1 the lock is not usable, 0 already initialised, 1 done.
  int Initialize(const wchar_t* printerName, const wchar_t* portName);
  // Sets the process-wide stop flag, stops this meter's worker (whatever a
  // meter constructed meanwhile does to the flag), waits for it and closes it.
  void Destroy();
  // Waits for the worker to end (its job list ran empty, or a stop ended
  // it) and closes it, leaving the stop flag alone for the process's other
  // meters. Returns at once when no worker runs.
  void WaitForWorker();
  // Stops this meter's worker alone and waits for it; the process's other
  // meters go on.
  void StopOwnWorker();

  // False when the job is listed already, or when no worker could be
  // started for it (it is not listed then). Starts a worker when the list
  // was empty and no worker is following jobs.
  bool AddPMJob(DWORD jobId, DWORD option);
  // Pending command for a job: delete with a reason, pause or resume.
  void CancelJob(DWORD jobId, DWORD reason);
  void PauseJob(DWORD jobId);
  void ResumeJob(DWORD jobId);

  // The reason to handle first when any is pending.
  bool GetWaitReason(DWORD* reason);
  // The window has handled these reasons.
  void ClearWaitReason(DWORD reasons);

  int GetJobCount();
  // 0 when the index is out of range.
  DWORD GetJobId(int index);
  // Drops the listed job whose ID is -1, if any.
  void RemoveInvalidJob();

  HWND GetNotifyWindow();
  void SetNotifyWindow(HWND window);
  void SetAutoClearMask(ULONGLONG mask);

  // The current job record; true when it is valid.
  bool GetCurrentJob(CPMJobRecord* record);
  // The record's host info (34 bytes) and its read result.
  void GetJobHostInfo(BYTE hostInfo[pm::kHostInfoSize], DWORD* readResult);

  // What Initialize chose (for the log and the tests).
  const std::wstring& InterfaceName() const { return m_interfaceName; }
  DWORD InterfaceLevel() const { return m_interfaceLevel; }
  const std::wstring& ServiceName() const { return m_serviceName; }

  // The spooler this meter asks; the status window's job control asks it
  // too.
  CPMSpooler& Spooler();
  // Stands in for the spooler; the engine does not own it. Null: the real one.
  void SetSpoolerForTesting(CPMSpooler* spooler);
  // Replaces the interface library and level that Initialize chose.
  void SetInterfaceForTesting(const std::wstring& interfaceName, DWORD level);

  // The process-wide stop flag.
  static bool IsStopping();

 private:
  struct CJobEntry {
    DWORD jobId;
    DWORD option;
  };
  struct CPendingCommand {
    DWORD jobId = 0;
    DWORD command = 0;  // 0 = none
    DWORD reason = 0;
  };

  void ProgressMain(CWorkerRun& run);
  // Loads the interface (level 2, else the default library at level 1);
  // false when neither loads.
  bool LoadInterface(DWORD& level);
  // After the connection broke: loads the interface again for the first
  // listed job; false when nothing is listed or nothing loads.
  bool ReloadInterface(DWORD& level);
  bool IsJobRemaining();
  void ProgressMeterProc(DWORD jobId);
  bool ReceiveJobStatus(DWORD jobId);
  int CheckWaitReason(DWORD jobId);
  int SendJobCommand(DWORD jobId);
  void NotifyReceiveStatus(DWORD jobId);
  void PostToNotifyWindow(UINT message, DWORD jobId);
  // Reads a text info into a record field of 64 characters; false on failure.
  bool ReadTextInfo(DWORD infoId, wchar_t (&field)[64]);
  bool ReadInfo(DWORD infoId, void* buffer, DWORD size);
  bool SetInfo(DWORD infoId, DWORD value);
  bool FindJob(DWORD jobId, DWORD* option);
  void RemoveJob(DWORD jobId);
  void ClearRecord();
  // The process-wide stop flag or this worker's own stop (worker thread).
  bool StopAsked() const;
  // Sleeps up to ms; false when a stop was asked meanwhile (worker thread).
  bool Pause(DWORD ms);

  CCriticalSection m_lock;
  bool m_initialized = false;

  std::vector<CJobEntry> m_JobArray;
  CPMJobRecord m_record;
  bool m_recordValid = false;
  bool m_jobsRemaining = false;
  HWND m_hNoticeWnd = nullptr;
  ULONGLONG m_autoClearMask = 0;
  DWORD m_dwWaitReason = 0;
  CPendingCommand m_command;
  std::wstring m_printerName;
  std::wstring m_portName;
  DWORD m_startJobId = 0;

  // Owned by the worker thread while it runs.
  std::unique_ptr<CProgressIF> m_interface;
  HANDLE m_hProgMeterIF = nullptr;
  DWORD m_dwJobId = 0;

  CWorkerRun* m_run = nullptr;  // the worker's run, read on the worker thread only
  std::wstring m_interfaceName;
  DWORD m_interfaceLevel = 1;
  std::wstring m_serviceName;
  bool m_debug = false;
  CPMSpooler* m_spooler = nullptr;
  std::unique_ptr<CPMSpooler> m_ownSpooler;
  // Last: it goes first, once the worker has ended.
  CWorkerThread m_worker{L"CProgressMeter"};
};
