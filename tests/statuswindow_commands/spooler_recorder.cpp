/*
 * A fake print spooler for tests. Each open is logged in m_opens. OpenQueue fails when the
 * requested access has a nonzero refusal error; otherwise it returns a CQueue that reads and edits
 * the owner's queue under the owner's mutex. Tests set up the queue and refusals first, then read
 * the logs back through the locked getters.
 */
#include "tests/statuswindow_commands/spooler_recorder.h"

#include <algorithm>

namespace cmdtest {

class CRecordingSpooler::CQueue : public CSpoolPrinter {
 public:
  explicit CQueue(CRecordingSpooler& owner) : m_owner(owner) {}

  // Lists at most `count` jobs from the front of the queue, with 1-based positions: queue {4, 9}
  // and count 1 give job 4 at position 1.
  bool ListJobs(DWORD count, std::vector<CSpoolJob>& jobs) override {
    std::lock_guard<std::mutex> lock(m_owner.m_lock);
    jobs.clear();
    for (size_t i = 0; i < m_owner.m_queue.size() && i < count; ++i) {
      CSpoolJob job;
      job.jobId = m_owner.m_queue[i];
      job.document = L"Document " + std::to_wstring(job.jobId);
      job.position = static_cast<DWORD>(i + 1);
      jobs.push_back(job);
    }
    return true;
  }

  bool DeleteJob(const CSpoolJob& job, DWORD* error) override {
    std::lock_guard<std::mutex> lock(m_owner.m_lock);
    // A refused job stays in m_queue.
    m_owner.m_deleted.push_back(job.jobId);
    if (auto refused = m_owner.m_refusedDeletes.find(job.jobId); refused != m_owner.m_refusedDeletes.end()) {
      if (error != nullptr) *error = refused->second;
      return false;
    }
    auto& queue = m_owner.m_queue;
    // Removes every copy of the id; an id not in the queue still returns true.
    queue.erase(std::remove(queue.begin(), queue.end(), job.jobId), queue.end());
    return true;
  }

 private:
  // A reference, so a CQueue must not outlive its spooler.
  CRecordingSpooler& m_owner;
};

void CRecordingSpooler::SetQueue(const std::vector<DWORD>& jobIds) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_queue = jobIds;
}

void CRecordingSpooler::RefuseOpen(DWORD access, DWORD error) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_refusedOpens[access] = error;
}

void CRecordingSpooler::RefuseDelete(DWORD jobId, DWORD error) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_refusedDeletes[jobId] = error;
}

std::vector<CRecordingSpooler::COpen> CRecordingSpooler::Opens() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_opens;
}

std::vector<DWORD> CRecordingSpooler::Deleted() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_deleted;
}

std::vector<DWORD> CRecordingSpooler::Queue() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_queue;
}

std::unique_ptr<CSpoolPrinter> CRecordingSpooler::OpenQueue(const std::wstring& printerName, DWORD access,
                                                             DWORD* error) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Logged before the refusal check, so refused opens are recorded too.
  m_opens.push_back({printerName, access});
  if (auto refused = m_refusedOpens.find(access); refused != m_refusedOpens.end() && refused->second != 0) {
    if (error != nullptr) *error = refused->second;
    return nullptr;
  }
  return std::make_unique<CQueue>(*this);
}

}  // namespace cmdtest
