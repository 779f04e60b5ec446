#include "core/statuswindow/watchdog.h"

#include <process.h>

#include "foundation/diaglog.h"

namespace {

constexpr wchar_t kEventPrefix[] = L"WatchDogPeriodEvent_";
std::atomic<HWND> g_watchDogWindow{nullptr};

}  // namespace

CWatchDog::~CWatchDog() { Shutdown(); }

std::wstring CWatchDog::EventName(const wchar_t* name) {
  std::wstring text = kEventPrefix;
  if (name != nullptr) text += name;
  for (wchar_t& c : text)
    if (c == L'\\') c = L'/';
  return text;
}

void CWatchDog::IncrementCounter() {
  m_counter.fetch_add(1);
  if (m_hEvent != nullptr) SetEvent(m_hEvent);
}

void CWatchDog::ResetCounter() {
  m_counter.store(0);
  if (m_hEvent != nullptr) SetEvent(m_hEvent);
}

bool CWatchDog::Wakeup(const wchar_t* name, EmergencyProcFn proc) {
  CTraceScope trace(L"CWatchDog::Wakeup");
  if (m_hThread != nullptr) return true;
  std::wstring eventName = EventName(name);
  trace.Write(L"Event = %s\n", eventName.c_str());
  // Without its event the thread still works, a second at a time.
  m_hEvent = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
  if (m_hEvent == nullptr) trace.Write(L"Error : CreateEvent %lu\n", GetLastError());
  m_proc.store(proc);
  m_running.store(1);
  uintptr_t thread = _beginthreadex(nullptr, 0, &CWatchDog::ThreadMain, this, 0, nullptr);
  if (thread == 0) {
    trace.Write(L"Error : thread not started\n");
    m_running.store(0);
    if (m_hEvent != nullptr) CloseHandle(m_hEvent);
    m_hEvent = nullptr;
    m_proc.store(nullptr);
    return false;
  }
  m_hThread = reinterpret_cast<HANDLE>(thread);
  return true;
}

void CWatchDog::Shutdown() {
  if (m_hThread != nullptr) {
    CTraceScope trace(L"CWatchDog::Shutdown");
    m_running.store(0);
    if (m_hEvent != nullptr) SetEvent(m_hEvent);
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  if (m_hEvent != nullptr) CloseHandle(m_hEvent);
  m_hEvent = nullptr;
  m_running.store(0);
  m_period.store(kDefaultPeriodSecond);
  m_sleepSeconds = 0;
  m_counter.store(0);
  m_proc.store(nullptr);
}

unsigned __stdcall CWatchDog::ThreadMain(void* self) {
  static_cast<CWatchDog*>(self)->WatchDogMain();
  return 0;
}

void CWatchDog::SleepPeriod(unsigned period) {
  m_sleepSeconds = 0;
  while (m_running.load() != 0 && m_sleepSeconds < period) {
    Sleep(1000);
    ++m_sleepSeconds;
  }
}

void CWatchDog::WatchDogMain() {
  while (m_running.load() != 0) {
    int counter = m_counter.load();
    // A period of 0 would turn the loop into a busy one.
    unsigned period = m_period.load() == 0 ? 1 : m_period.load();
    if (m_hEvent != nullptr) {
      ResetEvent(m_hEvent);
      // A result between the look at the counter and the reset loses its
      // signal, not its count: the period then ends by time-out and the
      // changed counter still says a result came.
      DWORD ms = period > INFINITE / 1000 ? INFINITE - 1 : period * 1000;
      WaitForSingleObject(m_hEvent, ms);
    } else {
      SleepPeriod(period);
    }
    if (m_running.load() == 0) break;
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
