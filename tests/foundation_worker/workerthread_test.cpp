// The worker-thread helper: each run on a thread of its own, a stop that wakes
// the run at once, a restart from inside the run's own callback that leaves
// no second thread working, a bounded join, finished runs that may be
// followed at once, and exceptions that end only the run.
#include "foundation/workerthread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>

#include "foundation/scopedwin.h"

namespace {

constexpr DWORD kWaitMs = 15000;  // only a fault makes a test wait this long

class CEvent {
 public:
  CEvent() : m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  void Set() { SetEvent(m_event.Get()); }
  bool WaitSet(DWORD ms = kWaitMs) const { return WaitForSingleObject(m_event.Get(), ms) == WAIT_OBJECT_0; }
  HANDLE Get() const { return m_event.Get(); }

 private:
  CScopedHandle m_event;
};

TEST(WorkerThread, RunsOnItsOwnThreadAndAStopWakesItAtOnce) {
  CWorkerThread worker(L"test");
  CEvent waiting;
  std::atomic<DWORD> threadId{0};
  std::atomic<bool> knewItself{false};
  std::atomic<bool> waitAnswer{true};
  ASSERT_TRUE(worker.Start([&](CWorkerRun& run) {
    threadId = GetCurrentThreadId();
    knewItself = worker.IsWorkerThread();  // the id was stored before the thread ran
    waiting.Set();
    waitAnswer = run.Wait(600000);
  }));
  ASSERT_TRUE(waiting.WaitSet());
  EXPECT_TRUE(worker.IsActive());
  EXPECT_FALSE(worker.IsWorkerThread());
  EXPECT_NE(GetCurrentThreadId(), threadId.load());
  EXPECT_TRUE(knewItself.load());

  EXPECT_TRUE(worker.Stop(kWaitMs)) << "the ten-minute wait ends with the stop";
  EXPECT_FALSE(waitAnswer.load());
  EXPECT_FALSE(worker.IsActive());
  EXPECT_EQ(0u, worker.ThreadCount());
}

TEST(WorkerThread, ASecondStartWhileActiveIsRefusedAndAFinishedRunMayBeFollowedAtOnce) {
  CWorkerThread worker(L"test");
  CEvent finished, release;
  ASSERT_TRUE(worker.Start([&](CWorkerRun& run) {
    run.Finish();  // the one result is out; the thread has more to do on its way out
    finished.Set();
    WaitForSingleObject(release.Get(), kWaitMs);
  }));
  ASSERT_TRUE(finished.WaitSet());
  EXPECT_FALSE(worker.IsActive());

  CEvent second;
  ASSERT_TRUE(worker.Start([&](CWorkerRun& run) {
    second.Set();
    run.Wait(600000);
  }));
  ASSERT_TRUE(second.WaitSet());
  EXPECT_EQ(2u, worker.ThreadCount()) << "the finished run's thread is still returning";
  EXPECT_FALSE(worker.Start([](CWorkerRun&) {})) << "a run is active";

  release.Set();
  EXPECT_TRUE(worker.Stop(kWaitMs));
  EXPECT_EQ(0u, worker.ThreadCount());
}

// A callback on the worker thread stops its own run and starts the next one,
// as a window's result handler or a channel's callback may. The old thread
// sees its own stop and does no further pass; the new one works alone; the
// old thread's handle is closed once it has ended.
TEST(WorkerThread, StopAndRestartFromInsideTheOwnCallback) {
  CWorkerThread worker(L"test");
  std::atomic<int> firstPasses{0}, secondPasses{0};
  std::atomic<bool> firstSawStop{false};
  std::atomic<bool> restarted{false};
  CEvent firstEnded, secondWorking;
  auto second = [&](CWorkerRun& run) {
    do {
      if (++secondPasses == 3) secondWorking.Set();
    } while (run.Wait(1));
  };
  ASSERT_TRUE(worker.Start([&](CWorkerRun& run) {
    do {
      ++firstPasses;
      // The "callback": stop from inside (nothing to wait for but itself),
      // then start again.
      worker.Stop(INFINITE);
      firstSawStop = run.IsStopRequested();
      restarted = worker.Start(second);
    } while (run.Wait(0));
    firstEnded.Set();
  }));
  ASSERT_TRUE(firstEnded.WaitSet());
  ASSERT_TRUE(secondWorking.WaitSet());
  EXPECT_TRUE(restarted.load());
  EXPECT_TRUE(firstSawStop.load());
  EXPECT_EQ(1, firstPasses.load()) << "the old run did no second pass beside the new one";
  EXPECT_TRUE(worker.IsActive());

  EXPECT_TRUE(worker.Stop(kWaitMs));
  EXPECT_EQ(0u, worker.ThreadCount()) << "both threads joined and closed";
}

// Every run starts the next one from its own callback; a stop from outside
// meanwhile still ends them all.
TEST(WorkerThread, AStopFromOutsideWinsOverRestartsFromInside) {
  CWorkerThread worker(L"test");
  std::atomic<int> passes{0};
  CEvent busy;
  std::function<void(CWorkerRun&)> body = [&](CWorkerRun&) {
    if (++passes == 20) busy.Set();
    worker.RequestStop();
    worker.Start(body);
  };
  ASSERT_TRUE(worker.Start(body));
  ASSERT_TRUE(busy.WaitSet());
  EXPECT_TRUE(worker.Stop(kWaitMs));
  EXPECT_FALSE(worker.IsActive());
  EXPECT_EQ(0u, worker.ThreadCount());
}

TEST(WorkerThread, AJoinGivesUpAfterItsBoundAndALaterOneFinishes) {
  CWorkerThread worker(L"test");
  CEvent inside, release;
  ASSERT_TRUE(worker.Start([&](CWorkerRun&) {
    inside.Set();
    WaitForSingleObject(release.Get(), kWaitMs);  // a call that does not look at the stop
  }));
  ASSERT_TRUE(inside.WaitSet());
  EXPECT_FALSE(worker.Stop(100));
  EXPECT_FALSE(worker.IsActive()) << "asked to stop, though its thread still runs";
  EXPECT_EQ(1u, worker.ThreadCount());

  release.Set();
  EXPECT_TRUE(worker.Join(kWaitMs));
  EXPECT_EQ(0u, worker.ThreadCount());
}

TEST(WorkerThread, AnExceptionEndsTheRunAndNothingElse) {
  CWorkerThread worker(L"test");
  ASSERT_TRUE(worker.Start([](CWorkerRun&) { throw std::bad_alloc(); }));
  EXPECT_TRUE(worker.Join(kWaitMs));
  EXPECT_FALSE(worker.IsActive());

  ASSERT_TRUE(worker.Start([](CWorkerRun&) { throw 7; }));
  EXPECT_TRUE(worker.Join(kWaitMs));

  CEvent ran;
  ASSERT_TRUE(worker.Start([&](CWorkerRun&) { ran.Set(); }));
  EXPECT_TRUE(ran.WaitSet());
  EXPECT_TRUE(worker.Join(kWaitMs));
}

TEST(WorkerThread, TheDestructorStopsAndWaitsForTheRun) {
  std::atomic<bool> ended{false};
  CEvent waiting;
  {
    CWorkerThread worker(L"test");
    ASSERT_TRUE(worker.Start([&](CWorkerRun& run) {
      waiting.Set();
      run.Wait(600000);
      ended = true;
    }));
    ASSERT_TRUE(waiting.WaitSet());
  }
  EXPECT_TRUE(ended.load());
}

TEST(WorkerThread, AnEmptyBodyIsNotStarted) {
  CWorkerThread worker(L"test");
  EXPECT_FALSE(worker.Start(nullptr));
  EXPECT_FALSE(worker.IsActive());
  EXPECT_TRUE(worker.Stop(0));
}

}  // namespace
