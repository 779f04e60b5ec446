// One worker thread for an object that works in the background. The status
// threads, the command channel, the watchdog and the progress meter each run
// their loop on one of these instead of a thread of their own making.
//
//   class CPoller {
//    public:
//     ~CPoller() { m_worker.Stop(INFINITE); }   // before the members the loop uses go
//     bool Start() { return m_worker.Start([this](CWorkerRun& run) { Loop(run); }); }
//     void End() { m_worker.Stop(INFINITE); }  // from any thread, the worker's own too
//    private:
//     void Loop(CWorkerRun& run) {
//       while (run.Wait(1000)) { ... }         // false as soon as a stop is asked
//     }
//     CWorkerThread m_worker{L"CPoller"};
//   };
//
// Each Start makes a run: a thread started suspended until its handle and id
// are stored, with a stop flag and stop event of its own. A stop may be asked
// from any thread, from inside the run's own callback too, and a callback
// may start the next run at once: the old thread then sees its own stop and
// only returns, so two runs never work side by side on the owner's state.
// Join waits, with a bound, for every run but the calling thread's own, and
// closes each thread once it has ended. An exception that leaves the body is
// logged and ends the run; it never ends the process.
//
// The owner keeps the helper until no run is left (Stop(INFINITE) in its
// destructor): a run's body uses the owner. The helper must not be destroyed
// on one of its own threads.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scopedwin.h"

class CWorkerRun {
 public:
  CWorkerRun(const CWorkerRun&) = delete;
  CWorkerRun& operator=(const CWorkerRun&) = delete;

  bool IsStopRequested() const { return m_stop.load(); }
  // Sleeps up to ms; true when the time passed, false as soon as a stop is
  // asked (also when it was asked before the call).
  bool Wait(DWORD ms) const;
  // Signalled when a stop is asked, for callers that wait on more than one
  // object at once.
  HANDLE StopEvent() const { return m_stopEvent.Get(); }

  // The run's work is done: the owner may start the next run at once, even
  // though this thread is still on its way out. A run whose body returns is
  // finished too.
  void Finish() { m_finished.store(true); }
  bool IsFinished() const { return m_finished.load(); }

 private:
  friend class CWorkerThread;
  CWorkerRun() = default;
  void RequestStop();

  std::function<void(CWorkerRun&)> m_body;
  std::wstring m_name;
  CScopedHandle m_stopEvent;  // manual reset; none when it could not be made
  CScopedThread m_thread;
  DWORD m_threadId = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_finished{false};
};

class CWorkerThread {
 public:
  using Body = std::function<void(CWorkerRun&)>;

  // The name appears in the log lines of the runs.
  explicit CWorkerThread(const wchar_t* name);
  // Asks every run to stop and waits for them without a bound.
  ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // Starts a run of the body. False while a run is active (started, neither
  // stopped nor finished), on a run's thread while a Stop is under way, or
  // when no thread can be made.
  bool Start(Body body);
  // Asks the active run to stop; returns at once. Any thread.
  void RequestStop();
  // RequestStop, then Join. While it waits, a callback cannot start the
  // next run (Start refuses on the runs' threads), so the stop wins over a
  // restart under way. True when no run is left but the caller's own.
  bool Stop(DWORD timeoutMs);
  // Waits up to timeoutMs (INFINITE: no bound) for the threads of every run
  // except the calling thread's own; closes those that ended. True when none
  // of them is left.
  bool Join(DWORD timeoutMs);

  // A run is started and neither asked to stop nor finished.
  bool IsActive() const;
  // The calling thread is the thread of one of this helper's runs.
  bool IsWorkerThread() const;
  // Threads not closed yet (the caller's own included).
  size_t ThreadCount() const;

 private:
  using RunPtr = std::shared_ptr<CWorkerRun>;
  static unsigned __stdcall Entry(void* param);
  static bool IsCallersRun(const CWorkerRun& run);
  size_t OtherRunCount() const;
  // Drops runs whose threads have ended. Callers hold m_lock.
  void ReapLocked();

  std::wstring m_name;
  mutable CCriticalSection m_lock;  // guards m_runs; never held while waiting
  std::vector<RunPtr> m_runs;       // the last one is the current run
  std::atomic<int> m_stopping{0};   // Stop calls under way
};
