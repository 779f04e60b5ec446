// Helpers for the progress meter tests: the kit host's scenario and log
// files, a stand-in spooler, a window that collects the engine's posted
// messages, and the kit's RPC server as a child process.
#pragma once
#include <windows.h>

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress/pmspooler.h"
#include "core/progress/progressmeter.h"
#include "tests/support/job_host.h"
#include "tests/support/vprinter_fixture.h"

namespace pmtest {

// The host's scenario and log for the lifetime of the object.
using CHostFiles = stmtest::CJobHostFiles;

// The spooler as a test wants it: jobs are known until marked gone.
class CFakeSpooler : public CPMSpooler {
 public:
  std::vector<DWORD> FindGoneJobs(const std::wstring&, const std::vector<DWORD>& jobIds) override;
  std::wstring GetJobDataType(const std::wstring&, DWORD) override;
  bool IsEmfDespooling(const std::wstring&) override;
  std::wstring ComputerName() override { return L"PMTESTHOST"; }
  // The meter never opens a queue.
  std::unique_ptr<CSpoolPrinter> OpenQueue(const std::wstring&, DWORD, DWORD* error) override {
    if (error != nullptr) *error = ERROR_INVALID_PRINTER_NAME;
    return nullptr;
  }

  void MarkGone(DWORD jobId);
  void SetServerRendered(bool emf);  // EMF data type and EMF despooling

 private:
  std::mutex m_mu;
  std::set<DWORD> m_gone;
  bool m_emf = false;
};

// A message-only window that records WM_PROGRESSIF_STATUS / _WAIT.
class CNotifySink {
 public:
  CNotifySink();
  ~CNotifySink();
  HWND Window() const { return m_window; }
  // Pumps messages until pred() holds or the time is up.
  bool WaitUntil(const std::function<bool()>& pred, DWORD timeoutMs = 15000);
  // Number of messages of that kind received so far.
  int Count(UINT message) const;
  // Waits until `more` further messages of that kind arrived.
  bool WaitForMore(UINT message, int more, DWORD timeoutMs = 15000);
  std::vector<LPARAM> JobIds(UINT message) const;

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  HWND m_window = nullptr;
  std::vector<std::pair<UINT, LPARAM>> m_received;
};

// Initializes the meter for the printer on port "SXPORT:" and hands it the
// stand-in spooler and the sink's window; what Initialize answered.
int StartMeter(CProgressMeter& meter, const std::wstring& printer, CFakeSpooler& spooler, const CNotifySink& sink);

// An engine with a stand-in spooler and a sink of its own, started for the
// printer (a test failure when it does not initialize).
struct CEngine {
  explicit CEngine(const std::wstring& printer = L"Sample Inkjet Local");
  CFakeSpooler spooler;
  CNotifySink sink;
  CProgressMeter meter;
};

// The kit's pmhostsrv.exe, listening until killed or destroyed.
class CHostServer {
 public:
  explicit CHostServer(const std::wstring& service = L"");
  ~CHostServer();
  bool Running() const { return m_process != nullptr; }
  void Kill();

 private:
  HANDLE m_process = nullptr;
};

// A connection to "Sample Inkjet Local" on a made-up print server, named
// differently on every call. Under Wine every server name reaches the local
// pipe, and the RPC runtime would hand a new binding to the same address an
// idle connection whose server has since ended (docs/wine-gaps.md).
std::wstring RemotePrinter();

}  // namespace pmtest
