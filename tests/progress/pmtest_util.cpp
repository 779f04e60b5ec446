#include "tests/progress/pmtest_util.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/progress/pmjobrecord.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_paths.h"

namespace pmtest {

// The printer name is ignored. Only ids that MarkGone named come back, so {7, 12} with 12 marked
// gives {12}. The mutex is needed because the meter's worker calls this while the test thread
// marks jobs.
std::vector<DWORD> CFakeSpooler::FindGoneJobs(const std::wstring&, const std::vector<DWORD>& jobIds) {
  std::lock_guard<std::mutex> lock(m_mu);
  std::vector<DWORD> gone;
  for (DWORD id : jobIds)
    if (m_gone.count(id)) gone.push_back(id);
  return gone;
}

std::wstring CFakeSpooler::GetJobDataType(const std::wstring&, DWORD) {
  std::lock_guard<std::mutex> lock(m_mu);
  // The data type and IsEmfDespooling both follow the one flag that SetServerRendered sets, so
  // they can never disagree.
  return m_emf ? L"NT EMF 1.008" : L"RAW";
}

bool CFakeSpooler::IsEmfDespooling(const std::wstring&) {
  std::lock_guard<std::mutex> lock(m_mu);
  return m_emf;
}

void CFakeSpooler::MarkGone(DWORD jobId) {
  std::lock_guard<std::mutex> lock(m_mu);
  m_gone.insert(jobId);
}

void CFakeSpooler::SetServerRendered(bool emf) {
  std::lock_guard<std::mutex> lock(m_mu);
  m_emf = emf;
}

CNotifySink::CNotifySink() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &CNotifySink::Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"PmTestNotifySink";
  RegisterClassW(&wc);  // fails harmlessly when already registered
  // HWND_MESSAGE makes the window message-only, and `this` is passed as the creation parameter
  // that Proc picks up.
  m_window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
  if (!m_window) throw std::runtime_error("no notify window");
}

CNotifySink::~CNotifySink() { DestroyWindow(m_window); }

LRESULT CALLBACK CNotifySink::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The pointer is stored on WM_NCCREATE so that every later message can find the object. Any
  // message that comes before it sees a null user value and falls through to DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<CNotifySink*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && (message == WM_PROGRESSIF_STATUS || message == WM_PROGRESSIF_WAIT)) {
    // lParam is kept as the job id that JobIds returns. Records are only appended while messages
    // are being dispatched, which means inside WaitUntil's pump on this thread.
    self->m_received.emplace_back(message, lParam);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool CNotifySink::WaitUntil(const std::function<bool()>& pred, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (true) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (pred()) return true;
    // Unsigned subtraction keeps the elapsed time correct even when GetTickCount wraps around.
    if (GetTickCount() - start > timeoutMs) return false;
    // Sleeps for at most 20 ms, or less if input arrives. This way pred is rechecked even when the
    // state it tests changes without a message.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

int CNotifySink::Count(UINT message) const {
  int n = 0;
  for (const auto& m : m_received) n += m.first == message;
  return n;
}

bool CNotifySink::WaitForMore(UINT message, int more, DWORD timeoutMs) {
  // The target is fixed before pumping starts: with 4 recorded and more = 3, the call waits until
  // 7 have arrived.
  int target = Count(message) + more;
  return WaitUntil([&] { return Count(message) >= target; }, timeoutMs);
}

std::vector<LPARAM> CNotifySink::JobIds(UINT message) const {
  std::vector<LPARAM> ids;
  for (const auto& m : m_received)
    if (m.first == message) ids.push_back(m.second);
  return ids;
}

std::wstring RemotePrinter() {
  // The counter makes each call's server name new: the first call gives \\PMSERVER1\Sample Inkjet
  // Local, the second \\PMSERVER2\...
  static int counter = 0;
  return L"\\\\PMSERVER" + std::to_wstring(++counter) + L"\\Sample Inkjet Local";
}

int StartMeter(CProgressMeter& meter, const std::wstring& printer, CFakeSpooler& spooler, const CNotifySink& sink) {
  // Initialize runs before the spooler and window are handed over, and its answer is returned
  // whatever the setters do.
  const int result = meter.Initialize(printer.c_str(), L"SXPORT:");
  meter.SetSpoolerForTesting(&spooler);
  meter.SetNotifyWindow(sink.Window());
  return result;
}

CEngine::CEngine(const std::wstring& printer) { EXPECT_EQ(1, StartMeter(meter, printer, spooler, sink)); }

CHostServer::CHostServer(const std::wstring& service) {
  // The process id and tick count keep the event name apart from those of other test processes and
  // of earlier servers.
  std::wstring eventName = L"pmtest-ready-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                           std::to_wstring(GetTickCount());
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
  std::wstring command = L"\"" + stmtest::ProgramFolder() + L"pmhostsrv.exe\" --ready " + eventName + L" --parent " +
                         std::to_wstring(GetCurrentProcessId());
  if (!service.empty()) command += L" --service " + service;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    m_process = pi.hProcess;
    HANDLE both[] = {ready, m_process};
    // Only the ready event signalling first counts as success. If the server exits first (index
    // 1), the 30 s pass, or the wait fails, the server is killed and Running() turns false. If
    // CreateProcessW fails, m_process simply stays null.
    if (WaitForMultipleObjects(2, both, FALSE, 30000) != WAIT_OBJECT_0) Kill();
  }
  CloseHandle(ready);
}

CHostServer::~CHostServer() { Kill(); }

void CHostServer::Kill() {
  if (!m_process) return;
  TerminateProcess(m_process, 0);
  // Waits up to 10 s for the process to exit. Resetting m_process afterwards turns a second Kill,
  // or the one in the destructor, into a no-op.
  WaitForSingleObject(m_process, 10000);
  CloseHandle(m_process);
  m_process = nullptr;
}

}  // namespace pmtest
