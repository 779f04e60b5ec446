// CWatchDog: a small thread owned by the status window that counts status
// results and, when a whole period passes without one, calls an emergency
// procedure so the window can re-evaluate the printer from what it can still
// get.
//
//   m_watchDog.SetPeriodSecond(45);
//   m_watchDog.Wakeup(printerName, EmergencyProc);   // EmergencyProc: void()
//   ... every status result: m_watchDog.IncrementCounter();
//   m_watchDog.Shutdown();                          // first thing when ending
//
// The procedure runs on the watchdog thread. It must not touch the window's
// members there: it posts WM_WATCHDOG_EMERGENCY to the window (for instance
// through WatchDogPostEmergency below) and the window does the work on its
// own thread. Shutdown waits for the thread, so it must not be called from
// the procedure.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>

#include "foundation/scopedwin.h"
#include "foundation/workerthread.h"

// Posted to the status window when the watchdog finds no status result in a
// whole period; the window handles it as an emergency status update.
constexpr UINT WM_WATCHDOG_EMERGENCY = WM_USER + 45;

class CWatchDog {
 public:
  using EmergencyProcFn = void (*)();
  static constexpr unsigned kDefaultPeriodSecond = 180;
  static constexpr unsigned kStatusWindowPeriodSecond = 45;

  CWatchDog() = default;
  ~CWatchDog();
  CWatchDog(const CWatchDog&) = delete;
  CWatchDog& operator=(const CWatchDog&) = delete;

  void SetPeriodSecond(unsigned seconds) { m_period.store(seconds); }
  unsigned PeriodSecond() const { return m_period.load(); }

  // One status result (success or error): count it and wake the thread.
  void IncrementCounter();
  // Counter back to 0 and the thread woken, as a fresh start of watching.
  void ResetCounter();
  int Counter() const { return m_counter.load(); }

  // Starts watching when no thread exists: creates the wake-up event for
  // `name` (the printer name, or its port name when the printer has none)
  // and the thread. A second call while the thread exists does nothing.
  // False when the thread cannot be started.
  bool Wakeup(const wchar_t* name, EmergencyProcFn proc);
  // Stops the thread (waiting for it) and returns every member to its
  // constructed state: no thread, counter 0, no procedure, period 180.
  void Shutdown();

  bool IsRunning() const { return m_worker.IsActive(); }
  // The event's name: "WatchDogPeriodEvent_" + name, backslashes turned into
  // forward slashes (a backslash would name a kernel object namespace).
  static std::wstring EventName(const wchar_t* name);

 private:
  enum class PeriodEnd { kElapsed, kSignalled, kStopped };

  void WatchDogMain(CWorkerRun& run);
  // Waits one period, or until a result signals the event or the watchdog
  // is being shut down.
  PeriodEnd WaitPeriod(CWorkerRun& run, unsigned period);

  CScopedHandle m_hEvent;  // none when the named event could not be made
  std::atomic<unsigned> m_period{kDefaultPeriodSecond};
  std::atomic<int> m_counter{0};
  std::atomic<EmergencyProcFn> m_proc{nullptr};
  CWorkerThread m_worker{L"CWatchDog"};
};

// The window that WatchDogPostEmergency posts to; the status window sets it
// while it lives and clears it (null) when it ends.
void SetWatchDogWindow(HWND window);
HWND WatchDogWindow();
// An emergency procedure: posts WM_WATCHDOG_EMERGENCY to the window set
// above, when there is one.
void WatchDogPostEmergency();
