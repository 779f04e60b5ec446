// Binding of a driver's shared-printer agent control library (driver
// settings SAgentType and SAgentControlDll). All four exports must be there,
// else the library is unloaded again and counts as absent.
//
//   CSAgentLibrary agent;
//   int state = 0;
//   if (agent.Load(path) && agent.CheckSAgent(driverName, &state) == 0) ...
//
// The agent operations (install, install and start, uninstall) run either
// at once on the caller's thread (RunOperation) or on the binding's worker,
// which posts `message` (wParam the operation, lParam its result) to a
// window when it is done (StartOperation). One operation runs at a time;
// every call into the library is serialised by the binding's lock. The
// binding waits for its worker when it goes.
#pragma once
#include <windows.h>

#include <string>

#include "foundation/diaglog.h"

#include "core/comm/sagent_contract.h"
#include "foundation/scopedwin.h"
#include "foundation/workerthread.h"

// Operation numbers, as the completion message carries them.
enum class CSAgentOperation : int {
  kInstall = 1,          // InstallSAgent
  kInstallAndStart = 2,  // InstallSAgent, then StartSAgent(name, 1) when CheckSAgent reports it stopped
  kUninstall = 3,        // UninstallSAgent
};

class CSAgentLibrary {
 public:
  CSAgentLibrary() = default;
  ~CSAgentLibrary();
  CSAgentLibrary(const CSAgentLibrary&) = delete;
  CSAgentLibrary& operator=(const CSAgentLibrary&) = delete;

  // Loads the file and binds the four exports; false (nothing loaded) when
  // the file does not load or lacks one of them.
  bool Load(const std::wstring& path);
  void Unload();
  bool IsLoaded() const { return m_module.IsValid(); }

  // The library's results; -1 when it is not loaded or the driver name does
  // not convert to the ANSI code page.
  int InstallSAgent(const std::wstring& driverName);
  int StartSAgent(const std::wstring& driverName, int start);
  int CheckSAgent(const std::wstring& driverName, int* state);
  int UninstallSAgent(const std::wstring& driverName);

  // The operation on the caller's thread; the result of its last call.
  int RunOperation(CSAgentOperation operation, const std::wstring& driverName);
  // Waits up to waitMs for an operation under way, then runs this one on
  // the worker; false when the previous one is still running or no worker
  // can be started.
  bool StartOperation(CSAgentOperation operation, const std::wstring& driverName, HWND notify, UINT message,
                      DWORD waitMs);
  // An operation started with StartOperation is still running.
  bool IsOperationRunning() const { return m_worker.IsActive(); }
  // Waits up to waitMs for it; true when none is running.
  bool WaitForOperation(DWORD waitMs) { return m_worker.Join(waitMs); }

 private:
  bool PrepareCall(CTraceScope& trace, const std::wstring& driverName, std::string& ansi) const;

  CScopedModule m_module;
  PFN_InstallSAgent m_pfnInstallSAgent = nullptr;
  PFN_StartSAgent m_pfnStartSAgent = nullptr;
  PFN_CheckSAgent m_pfnCheckSAgent = nullptr;
  PFN_UninstallSAgent m_pfnUninstallSAgent = nullptr;
  CCriticalSection m_callLock;  // held around every call into the library
  // Last member: the worker is stopped before the module goes.
  CWorkerThread m_worker{L"CSAgentLibrary"};
};
