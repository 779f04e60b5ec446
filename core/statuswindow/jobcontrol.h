// CJobControl: what the status window does to a print job that must stop.
// The print-job host stops sending it (a delete command through the
// progress meter) and the printer drops what it already received (the job
// reset command "rj"), which is only sent once the printer's status shows it
// works on the same job. A busy network printer gets the reset command
// again; an offline printer's queued spooler jobs are deleted.
//
//   CJobControl jobs(meter);                         // the window's meter
//   jobs.SetNames(printerName, portName);
//   jobs.SetResetChannel(resetChannel);              // borrowed
//   ... the user stops the job:
//   jobs.SendResetCommand(0, status, progressInfo);  // 1: "rj" queued
//   jobs.CancelCurrentJob(progressInfo);
//   ... WM_QVSENDREV of the reset channel, with its oldest reply:
//   if (jobs.OnResetReply(reply)) SetTimer(... CJobControl::kResetRetryMs ...);
//   ... that timer:   jobs.RepeatResetCommand();
//   ... sub button 1614:   jobs.CancelJobsAtOffline();
//
// Window thread only. The meter's record and list are read under the
// meter's lock; the reset command goes through the channel's send queue, and
// the spooler is asked through the meter's spooler.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "core/progress/pmspooler.h"
#include "core/statuswindow/progressinfo.h"

class CPrinterStatus;
class CProgressMeter;
class CQvCmdChnl;
struct CQvSendReply;

// How commands reach the printer, from the reset command channel.
enum class ResetConnection { kLocal, kSharedPrinter, kNetwork };

// The job identity the printer must show before a checked reset: the job
// ID and the host info of the progress meter's record.
struct CResetJob {
  DWORD jobId = 0;
  BYTE nameLength = 0;  // L
  BYTE nameType = 0;    // T
  BYTE nameTable[pm::kHostInfoSize - 2] = {};
  bool valid = false;   // the host info was read
};

// The job name check: for name type 1 the first L bytes of the table and of
// the printer's job name are equal; for any other type both compare as
// zero-terminated texts (neither read past its array). False when L is
// beyond the table.
bool JobNameMatches(const CResetJob& job, const BYTE* printerJobName, size_t printerJobNameSize);

class CJobControl {
 public:
  static constexpr int kMaxResetRetry = 3;      // sends of one reset command to a busy printer
  static constexpr UINT kResetRetryMs = 500;    // pause before the next one
  static constexpr DWORD kCancelReason = 0x10000;
  static constexpr DWORD kOfflineJobsPerPass = 2;

  explicit CJobControl(CProgressMeter& meter) : m_meter(meter) {}
  CJobControl(const CJobControl&) = delete;
  CJobControl& operator=(const CJobControl&) = delete;

  void SetNames(const std::wstring& printerName, const std::wstring& portName);
  void SetResetChannel(CQvCmdChnl* channel) { m_resetChannel = channel; }

  // send = 1 queues the reset command for the job without checks; send = 0
  // only when the printer's status shows the same job (by ID, and by name on
  // network and shared printers). 1 when it was queued, else 0.
  int SendResetCommand(int send, const CPrinterStatus* status, const CProgressInfo& progress);
  // A reply of the reset command channel: true when the reset command
  // should go again after kResetRetryMs (the printer was busy).
  bool OnResetReply(const CQvSendReply& reply);
  // The last reset command once more, for the same job: a busy printer's
  // repeat. 1 queued, 0 when none was sent yet or the channel is gone.
  int RepeatResetCommand();
  int ResetRetry() const { return m_iResetRetry; }

  // Deletes the job the window shows from the print-job host (reason
  // 0x10000). Nothing without a job ID.
  void CancelCurrentJob(const CProgressInfo& progress);
  // Pauses the job the window shows, or resumes it when the host reports
  // it paused.
  void PauseOrResumeJob(const CProgressInfo& progress);

  // Deletes queued spooler jobs of an offline printer: one pass per job the
  // meter follows, each deleting the first (up to) two jobs of the queue.
  void CancelJobsAtOffline();
  // One pass: 1 when the queue listed a job (deleted or not), else 0.
  int CancelJobsOnSpooler(CSpoolPrinter& printer);
  void CancelAllJobs(CSpoolPrinter& printer, const std::vector<CSpoolJob>& jobs);

  // What the reset command channel says about the connection.
  ResetConnection Connection() const;

 private:
  CResetJob CurrentResetJob(const CProgressInfo& progress);
  bool QueueReset(const CResetJob& job);
  const std::wstring& PrinterOrPort() const { return m_printerName.empty() ? m_portName : m_printerName; }

  CProgressMeter& m_meter;
  CQvCmdChnl* m_resetChannel = nullptr;
  std::wstring m_printerName;
  std::wstring m_portName;
  int m_iResetRetry = 0;
  CResetJob m_lastReset;  // the job of the last reset command sent (valid once one went)
};
