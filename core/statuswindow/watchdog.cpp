#include "core/statuswindow/watchdog.h"

#include "foundation/diaglog.h"
#include "foundation/objectname.h"

namespace {

constexpr wchar_t kEventPrefix[] = L"WatchDogPeriodEvent_";
std::atomic<HWND> g_watchDogWindow{nullptr};

}  // namespace

CWatchDog::~CWatchDog() { Shutdown(); }

std::wstring CWatchDog::EventName(const wchar_t* name) {
  return KernelObjectName(kEventPrefix, name != nullptr ? name : L"");
}

void CWatchDog::IncrementCounter() {
  m_counter.fetch_add(1);
  if (m_hEvent) SetEvent(m_hEvent.Get());
}

void CWatchDog::ResetCounter() {
  m_counter.store(0);
  if (m_hEvent) SetEvent(m_hEvent.Get());
}

bool CWatchDog::Wakeup(const wchar_t* name, EmergencyProcFn proc) {
  CTraceScope trace(L"CWatchDog::Wakeup");
  if (m_worker.IsActive()) return true;
  std::wstring eventName = EventName(name);
  trace.Write(L"Event = %s\n", eventName.c_str());
  // Without its event the thread still works, by time-out alone.
  m_hEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
  if (!m_hEvent) trace.Write(L"Error : CreateEvent %lu\n", GetLastError());
  m_proc.store(proc);
  if (!m_worker.Start([this](CWorkerRun& run) { WatchDogMain(run); })) {
    trace.Write(L"Error : thread not started\n");
    m_hEvent.Reset();
    m_proc.store(nullptr);
    return false;
  }
  return true;
}

void CWatchDog::Shutdown() {
  if (m_worker.ThreadCount() != 0) {
    CTraceScope trace(L"CWatchDog::Shutdown");
    m_worker.Stop(INFINITE);
  }
  m_hEvent.Reset();
  m_period.store(kDefaultPeriodSecond);
  m_counter.store(0);
  m_proc.store(nullptr);
}

CWatchDog::PeriodEnd CWatchDog::WaitPeriod(CWorkerRun& run, unsigned period) {
  const DWORD ms = period > (INFINITE - 1) / 1000 ? INFINITE - 1 : period * 1000;
  if (!m_hEvent) return run.Wait(ms) ? PeriodEnd::kElapsed : PeriodEnd::kStopped;
  ResetEvent(m_hEvent.Get());
  const HANDLE stop = run.StopEvent();
  DWORD woken = WAIT_TIMEOUT;
  if (stop == nullptr) {
    woken = WaitForSingleObject(m_hEvent.Get(), ms) == WAIT_OBJECT_0 ? WAIT_OBJECT_0 + 1 : WAIT_TIMEOUT;
  } else {
    const HANDLE handles[] = {stop, m_hEvent.Get()};
    woken = WaitForMultipleObjects(2, handles, FALSE, ms);
  }
  if (run.IsStopRequested()) return PeriodEnd::kStopped;
  return woken == WAIT_OBJECT_0 + 1 ? PeriodEnd::kSignalled : PeriodEnd::kElapsed;
}

void CWatchDog::WatchDogMain(CWorkerRun& run) {
  for (;;) {
    const int counter = m_counter.load();
    // A period of 0 would turn the loop into a busy one.
    const unsigned period = m_period.load() == 0 ? 1 : m_period.load();
    const PeriodEnd end = WaitPeriod(run, period);
    if (end == PeriodEnd::kStopped) break;
    // A result signalled: a new period starts. Only a whole period without
    // a signal counts, and then only when the counter did not move either
    // (a result between the look at the counter and the reset of the event
    // loses its signal, not its count). Judging a signalled wake by the
    // counter would raise a false alarm when the result's count was taken
    // before the look and its signal came after the reset.
    if (end == PeriodEnd::kSignalled) continue;
    EmergencyProcFn proc = m_proc.load();
    if (m_counter.load() == counter && proc != nullptr) {
      CTraceScope trace(L"CWatchDog::WatchDogMain");
      trace.Write(L"No status result for %u seconds\n", period);
      proc();
    }
  }
}

void SetWatchDogWindow(HWND window) { g_watchDogWindow.store(window); }

HWND WatchDogWindow() { return g_watchDogWindow.load(); }

void WatchDogPostEmergency() {
  HWND window = g_watchDogWindow.load();
  if (window != nullptr) PostMessageW(window, WM_WATCHDOG_EMERGENCY, 0, 0);
}
