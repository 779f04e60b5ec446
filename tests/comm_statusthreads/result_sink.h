// A message-only window on a thread of its own, with a real message loop,
// that records the result messages a status thread posts to it.
#pragma once
#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace stattest {

struct Result {
  UINT message;
  int result;
  LPARAM lParam;
  DWORD threadId;  // thread that handled it: the window's own
};

class CResultSink {
 public:
  CResultSink();
  ~CResultSink();
  CResultSink(const CResultSink&) = delete;
  CResultSink& operator=(const CResultSink&) = delete;

  HWND Hwnd() const { return m_hwnd; }
  DWORD WindowThreadId() const { return m_threadId; }
  std::vector<Result> Results() const;
  // Waits until `done(results)` holds or `limitMs` passed; returns done().
  bool WaitFor(const std::function<bool(const std::vector<Result>&)>& done, DWORD limitMs) const;
  // Waits for at least `count` results.
  bool WaitCount(size_t count, DWORD limitMs) const;

  // Records a result (the window procedure and callbacks).
  void Add(const Result& result);

 private:
  void Run();

  mutable std::mutex m_lock;
  mutable std::condition_variable m_changed;
  std::vector<Result> m_results;
  HWND m_hwnd = nullptr;
  DWORD m_threadId = 0;
  std::thread m_thread;
};

}  // namespace stattest
