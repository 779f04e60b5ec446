// What the progress meter asks the print spooler: whether the jobs it follows
// still exist, and what it needs to choose the transport to a print server's
// job host. An interface so tests can stand in for the spooler where Wine's
// keeps job information per process (see docs/wine-gaps.md).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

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
};

// The real spooler.
class CWinPMSpooler : public CPMSpooler {
 public:
  std::vector<DWORD> FindGoneJobs(const std::wstring& printerName, const std::vector<DWORD>& jobIds) override;
  std::wstring GetJobDataType(const std::wstring& printerName, DWORD jobId) override;
  bool IsEmfDespooling(const std::wstring& printerName) override;
  std::wstring ComputerName() override;
};
