// A spooler for the job control tests: a queue of jobs the test lays out,
// opens that can be refused, deletions that can fail, and a record of what
// was asked. Wine's spooler keeps jobs inside the process that made them
// and deletes nothing (docs/wine-gaps.md), so the real one cannot show what
// the status window deletes.
//
//   CRecordingSpooler spooler;
//   spooler.SetQueue({1, 2, 3});
//   meter.SetSpoolerForTesting(&spooler);   // or pmspooler_testing::SetDefaultSpooler
//   ... the status window deletes the jobs of an offline printer ...
//   EXPECT_EQ((std::vector<DWORD>{1, 2}), spooler.Deleted());
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/progress/pmspooler.h"

namespace cmdtest {

class CRecordingSpooler : public CPMSpooler {
 public:
  struct COpen {
    std::wstring printer;
    DWORD access;
  };

  // The queue, first job first; a deleted job leaves it.
  void SetQueue(const std::vector<DWORD>& jobIds);
  // Opens with these rights fail with the error (0: they succeed).
  void RefuseOpen(DWORD access, DWORD error);
  // Deleting the job fails with the error and leaves it queued.
  void RefuseDelete(DWORD jobId, DWORD error);

  std::vector<COpen> Opens() const;
  // Every deletion asked, in order, including refused ones.
  std::vector<DWORD> Deleted() const;
  std::vector<DWORD> Queue() const;

  // The progress meter's questions: every job exists, nothing is EMF.
  std::vector<DWORD> FindGoneJobs(const std::wstring&, const std::vector<DWORD>&) override { return {}; }
  std::wstring GetJobDataType(const std::wstring&, DWORD) override { return L"RAW"; }
  bool IsEmfDespooling(const std::wstring&) override { return false; }
  std::wstring ComputerName() override { return L"CMDTESTHOST"; }
  std::unique_ptr<CSpoolPrinter> OpenQueue(const std::wstring& printerName, DWORD access, DWORD* error) override;

 private:
  class CQueue;

  mutable std::mutex m_lock;
  std::vector<DWORD> m_queue;
  std::map<DWORD, DWORD> m_refusedOpens;
  std::map<DWORD, DWORD> m_refusedDeletes;
  std::vector<COpen> m_opens;
  std::vector<DWORD> m_deleted;
};

}  // namespace cmdtest
