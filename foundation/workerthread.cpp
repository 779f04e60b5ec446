#include "workerthread.h"

#include <process.h>

#include <cerrno>
#include <exception>
#include <new>

#include "diaglog.h"

namespace {

// Milliseconds left of a bound that started at `start`.
DWORD Remaining(DWORD timeoutMs, ULONGLONG start) {
  if (timeoutMs == INFINITE) return INFINITE;
  const ULONGLONG spent = GetTickCount64() - start;
  return spent >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - spent);
}

}  // namespace

bool CWorkerThread::IsCallersRun(const CWorkerRun& run) {
  // A thread id is reused once its thread has ended, so an ended run is
  // never the caller's.
  return run.m_threadId == GetCurrentThreadId() && WaitForSingleObject(run.m_thread.Get(), 0) != WAIT_OBJECT_0;
}

// ---- CWorkerRun --------------------------------------------------------------------

bool CWorkerRun::Wait(DWORD ms) const {
  if (m_stop.load()) return false;
  if (m_stopEvent)
    WaitForSingleObject(m_stopEvent.Get(), ms);
  else
    Sleep(ms);
  return !m_stop.load();
}

void CWorkerRun::RequestStop() {
  m_stop.store(true);
  if (m_stopEvent) SetEvent(m_stopEvent.Get());
}

// ---- CWorkerThread -----------------------------------------------------------------

CWorkerThread::CWorkerThread(const wchar_t* name) : m_name(name != nullptr ? name : L"") {}

CWorkerThread::~CWorkerThread() { Stop(INFINITE); }

bool CWorkerThread::Start(Body body) {
  CTraceScope trace(L"CWorkerThread::Start");
  if (!body) return false;
  RunPtr run;
  std::unique_ptr<RunPtr> param;
  try {
    run.reset(new CWorkerRun());
    run->m_body = std::move(body);
    run->m_name = m_name;
    param = std::make_unique<RunPtr>(run);
  } catch (const std::bad_alloc&) {
    trace.Write(L"Error : %ls : no memory for a run\n", m_name.c_str());
    return false;
  }
  run->m_stopEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!run->m_stopEvent) trace.Write(L"%ls : no stop event (%lu), stops are seen within a wait\n", m_name.c_str(), GetLastError());

  CLockHolder lock(m_lock);
  if (IsActive()) {
    trace.Write(L"%ls : a run is active\n", m_name.c_str());
    return false;
  }
  if (m_stopping.load() != 0 && IsWorkerThread()) {
    trace.Write(L"%ls : being stopped; no restart from a run\n", m_name.c_str());
    return false;
  }
  ReapLocked();
  try {
    m_runs.reserve(m_runs.size() + 1);  // so the push below cannot fail once the thread exists
  } catch (const std::bad_alloc&) {
    return false;
  }
  unsigned threadId = 0;
  // Suspended until its handle and id are stored: the body may ask for them
  // (a stop from inside its own callback) before this call returns.
  const uintptr_t thread = _beginthreadex(nullptr, 0, &CWorkerThread::Entry, param.get(), CREATE_SUSPENDED, &threadId);
  if (thread == 0) {
    trace.Write(L"Error : %ls : _beginthreadex %d\n", m_name.c_str(), errno);
    return false;
  }
  run->m_thread.Reset(reinterpret_cast<HANDLE>(thread));
  run->m_threadId = threadId;
  m_runs.push_back(run);
  if (ResumeThread(run->m_thread.Get()) == static_cast<DWORD>(-1)) {
    // A thread that never ran holds nothing yet; it goes without its body.
    trace.Write(L"Error : %ls : ResumeThread %lu\n", m_name.c_str(), GetLastError());
    TerminateThread(run->m_thread.Get(), 1);
    WaitForSingleObject(run->m_thread.Get(), INFINITE);
    m_runs.pop_back();
    return false;
  }
  param.release();  // the thread's now
  trace.Write(L"%ls : thread %lu\n", m_name.c_str(), static_cast<unsigned long>(threadId));
  return true;
}

unsigned __stdcall CWorkerThread::Entry(void* param) {
  std::unique_ptr<RunPtr> holder(static_cast<RunPtr*>(param));
  CWorkerRun& run = **holder;
  // An exception ends the run, never the process.
  try {
    run.m_body(run);
  } catch (const std::exception& e) {
    LogEscapedException(run.m_name.c_str(), e.what());
  } catch (...) {
    LogEscapedException(run.m_name.c_str(), nullptr);
  }
  run.m_finished.store(true);
  return 0;
}

void CWorkerThread::RequestStop() {
  CLockHolder lock(m_lock);
  if (!m_runs.empty()) m_runs.back()->RequestStop();
}

bool CWorkerThread::Stop(DWORD timeoutMs) {
  const ULONGLONG start = GetTickCount64();
  // While this waits, a run's callback may not start the next run: the
  // stop wins.
  m_stopping.fetch_add(1);
  bool ended = false;
  for (;;) {
    RequestStop();
    if (OtherRunCount() == 0) {
      ended = true;
      break;
    }
    const DWORD left = Remaining(timeoutMs, start);
    if (!Join(left) || left == 0) break;
  }
  m_stopping.fetch_sub(1);
  return ended;
}

size_t CWorkerThread::OtherRunCount() const {
  CLockHolder lock(m_lock);
  size_t count = 0;
  for (const RunPtr& run : m_runs)
    if (!IsCallersRun(*run)) ++count;
  return count;
}

bool CWorkerThread::Join(DWORD timeoutMs) {
  const ULONGLONG start = GetTickCount64();
  std::vector<RunPtr> others;
  {
    CLockHolder lock(m_lock);
    for (const RunPtr& run : m_runs)
      if (!IsCallersRun(*run)) others.push_back(run);
  }
  bool ended = true;
  // Each run is held here, so its thread handle stays open while it is
  // waited for even if another thread reaps it meanwhile.
  for (const RunPtr& run : others) {
    if (WaitForSingleObject(run->m_thread.Get(), Remaining(timeoutMs, start)) != WAIT_OBJECT_0) ended = false;
  }
  CLockHolder lock(m_lock);
  ReapLocked();
  if (!ended) {
    CTraceScope trace(L"CWorkerThread::Join");
    trace.Write(L"%ls : a thread is still running after %lu ms\n", m_name.c_str(), static_cast<unsigned long>(timeoutMs));
  }
  return ended;
}

void CWorkerThread::ReapLocked() {
  for (auto it = m_runs.begin(); it != m_runs.end();) {
    if (WaitForSingleObject((*it)->m_thread.Get(), 0) == WAIT_OBJECT_0)
      it = m_runs.erase(it);
    else
      ++it;
  }
}

bool CWorkerThread::IsActive() const {
  CLockHolder lock(m_lock);
  if (m_runs.empty()) return false;
  const CWorkerRun& run = *m_runs.back();
  return !run.m_stop.load() && !run.m_finished.load();
}

bool CWorkerThread::IsWorkerThread() const {
  CLockHolder lock(m_lock);
  for (const RunPtr& run : m_runs)
    if (IsCallersRun(*run)) return true;
  return false;
}

size_t CWorkerThread::ThreadCount() const {
  CLockHolder lock(m_lock);
  return m_runs.size();
}
