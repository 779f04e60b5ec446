// What the progress meter asks the print spooler: whether the jobs it follows
// still exist, and what it needs to choose the transport to a print server's
// job host; and what the status window's job control does to the queue
// (deleting the jobs of an offline printer). An interface so tests can stand
// in for the spooler where Wine's keeps job information per process and
// deletes nothing (see docs/wine-gaps.md).
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// A job of a printer's queue as the level-1 enumeration reported it, its
// texts held here, so the record can be handed back to the spooler as it was.
struct CSpoolJob {
  DWORD jobId = 0;
  std::wstring printerName;
  std::wstring machineName;
  std::wstring userName;
  std::wstring document;
  std::wstring dataType;
  std::wstring statusText;
  DWORD status = 0;
  DWORD priority = 0;
  DWORD position = 0;
  DWORD totalPages = 0;
  DWORD pagesPrinted = 0;
  SYSTEMTIME submitted = {};
};

// A printer opened for its queue; closed with the object.
class CSpoolPrinter {
 public:
  virtual ~CSpoolPrinter() = default;
  // EnumJobsW from position 0, at most `count` jobs, level 1 (size query
  // first). False when the spooler fails it; an empty queue is true with no
  // jobs.
  virtual bool ListJobs(DWORD count, std::vector<CSpoolJob>& jobs) = 0;
  // SetJobW with the job's own level-1 record and JOB_CONTROL_DELETE; false
  // with the system's error in *error when the spooler refuses.
  virtual bool DeleteJob(const CSpoolJob& job, DWORD* error) = 0;
};

class CPMSpooler {
 public:
  virtual ~CPMSpooler() = default;
  // The listed jobs that the spooler no longer knows (a level-1 size query
  // answering size 0 or ERROR_INVALID_PARAMETER). Nothing when the printer
  // cannot be opened.
  virtual std::vector<DWORD> FindGoneJobs(const std::wstring& printerName, const std::vector<DWORD>& jobIds) = 0;
  // Data type of a job (level-2 information); empty when unknown.
  virtual std::wstring GetJobDataType(const std::wstring& printerName, DWORD jobId) = 0;
  // True when the print server renders EMF itself: printer data
  // "EMFDespoolingSetting" a non-zero REG_DWORD, or a system older than
  // version 6.
  virtual bool IsEmfDespooling(const std::wstring& printerName) = 0;
  // Name of this computer, to tell a local print server from a remote one.
  virtual std::wstring ComputerName() = 0;
  // OpenPrinterW with the access rights; null with the system's error in
  // *error when it fails.
  virtual std::unique_ptr<CSpoolPrinter> OpenQueue(const std::wstring& printerName, DWORD access,
                                                     DWORD* error) = 0;
};

// The real spooler.
class CWinPMSpooler : public CPMSpooler {
 public:
  std::vector<DWORD> FindGoneJobs(const std::wstring& printerName, const std::vector<DWORD>& jobIds) override;
  std::wstring GetJobDataType(const std::wstring& printerName, DWORD jobId) override;
  bool IsEmfDespooling(const std::wstring& printerName) override;
  std::wstring ComputerName() override;
  std::unique_ptr<CSpoolPrinter> OpenQueue(const std::wstring& printerName, DWORD access, DWORD* error) override;
};

// Hooks for the tests; the product never calls them.
namespace pmspooler_testing {
// The spooler that progress meters made from now on ask (null: the real
// one), so a test reaches the meter of a window it cannot get at otherwise.
void SetDefaultSpooler(CPMSpooler* spooler);
CPMSpooler* DefaultSpooler();
}  // namespace pmspooler_testing
