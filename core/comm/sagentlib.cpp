/*
 * Binds a driver's agent control library and forwards each agent call to it. Load resolves all
 * four exports by name or unloads again. Each call checks the binding and converts the driver name
 * through PrepareCall, then calls the export under m_callLock and traces its result. RunOperation
 * chains those calls for one operation, and StartOperation runs RunOperation on the worker thread,
 * posting the operation and its result to the window when done. The destructor stops the worker
 * before unloading, so no operation outlives the module.
 */
#include "core/comm/sagentlib.h"

#include "core/comm/qvname.h"
#include "foundation/safeload.h"
#include "foundation/diaglog.h"

CSAgentLibrary::~CSAgentLibrary() {
  // Waits without limit, because a running operation still calls through the pointers that Unload
  // clears next.
  m_worker.Stop(INFINITE);
  Unload();
}

bool CSAgentLibrary::Load(const std::wstring& path) {
  CTraceScope trace(L"CSAgentLibrary::Load");
  // Drops any earlier module and its pointers first, so a failed load leaves the binding unloaded.
  Unload();
  m_module.Reset(LoadModuleSafely(path));
  if (!m_module.IsValid()) {
    trace.Write(L"Error : LoadLibrary %ls %lu\n", path.c_str(), static_cast<unsigned long>(GetLastError()));
    return false;
  }
  HMODULE hModule = m_module.Get();
  m_pfnInstallSAgent = reinterpret_cast<PFN_InstallSAgent>(GetProcAddress(hModule, "InstallSAgent"));
  m_pfnStartSAgent = reinterpret_cast<PFN_StartSAgent>(GetProcAddress(hModule, "StartSAgent"));
  m_pfnCheckSAgent = reinterpret_cast<PFN_CheckSAgent>(GetProcAddress(hModule, "CheckSAgent"));
  m_pfnUninstallSAgent = reinterpret_cast<PFN_UninstallSAgent>(GetProcAddress(hModule, "UninstallSAgent"));
  // All four or nothing: a partial set is unloaded, so IsLoaded never holds with a null export
  // pointer.
  if (!m_pfnInstallSAgent || !m_pfnStartSAgent || !m_pfnCheckSAgent || !m_pfnUninstallSAgent) {
    trace.Write(L"Error : %ls lacks an agent control export\n", path.c_str());
    Unload();
    return false;
  }
  return true;
}

void CSAgentLibrary::Unload() {
  CTraceScope trace(L"CSAgentLibrary::Unload");
  m_pfnInstallSAgent = nullptr;
  m_pfnStartSAgent = nullptr;
  m_pfnCheckSAgent = nullptr;
  m_pfnUninstallSAgent = nullptr;
  m_module.Reset();
}

// The library must be loaded and the driver name convert to the ANSI code
// page (an empty name passes as empty text).
bool CSAgentLibrary::PrepareCall(CTraceScope& trace, const std::wstring& driverName, std::string& ansi) const {
  ansi.clear();
  if (!IsLoaded()) {
    trace.Write(L"Error : agent control library not loaded\n");
    return false;
  }
  return driverName.empty() || QvNameToAnsi(driverName.c_str(), ansi);
}

int CSAgentLibrary::InstallSAgent(const std::wstring& driverName) {
  CTraceScope trace(L"CSAgentLibrary::InstallSAgent");
  std::string ansi;
  if (!PrepareCall(trace, driverName, ansi)) return -1;
  // Held until the return, so the call and its trace line run while no other call into the library
  // can.
  CLockHolder lock(m_callLock);
  const int result = m_pfnInstallSAgent(ansi.c_str());
  trace.Write(L"InstallSAgent : %d\n", result);
  return result;
}

int CSAgentLibrary::StartSAgent(const std::wstring& driverName, int start) {
  CTraceScope trace(L"CSAgentLibrary::StartSAgent");
  std::string ansi;
  if (!PrepareCall(trace, driverName, ansi)) return -1;
  CLockHolder lock(m_callLock);
  const int result = m_pfnStartSAgent(ansi.c_str(), start);
  trace.Write(L"StartSAgent : %d\n", result);
  return result;
}

int CSAgentLibrary::CheckSAgent(const std::wstring& driverName, int* state) {
  CTraceScope trace(L"CSAgentLibrary::CheckSAgent");
  std::string ansi;
  if (!PrepareCall(trace, driverName, ansi)) return -1;
  CLockHolder lock(m_callLock);
  const int result = m_pfnCheckSAgent(ansi.c_str(), state);
  trace.Write(L"CheckSAgent : %d\n", result);
  return result;
}

int CSAgentLibrary::UninstallSAgent(const std::wstring& driverName) {
  CTraceScope trace(L"CSAgentLibrary::UninstallSAgent");
  std::string ansi;
  if (!PrepareCall(trace, driverName, ansi)) return -1;
  CLockHolder lock(m_callLock);
  const int result = m_pfnUninstallSAgent(ansi.c_str());
  trace.Write(L"UninstallSAgent : %d\n", result);
  return result;
}

int CSAgentLibrary::RunOperation(CSAgentOperation operation, const std::wstring& driverName) {
  CTraceScope trace(L"CSAgentLibrary::RunOperation");
  trace.Write(L"operation %d\n", static_cast<int>(operation));
  switch (operation) {
    case CSAgentOperation::kInstall:
      return InstallSAgent(driverName);
    case CSAgentOperation::kInstallAndStart: {
      int result = InstallSAgent(driverName);
      // State starts at -1 so a failed check never reads as stopped. Only a check result of 0 with
      // state 0 starts the agent and returns the start's result; otherwise the install's result
      // comes back (state 1, for example, keeps it).
      int state = -1;
      if (CheckSAgent(driverName, &state) == 0 && state == 0) result = StartSAgent(driverName, 1);
      return result;
    }
    case CSAgentOperation::kUninstall:
      return UninstallSAgent(driverName);
  }
  // An operation number outside the enum gives -1.
  return -1;
}

bool CSAgentLibrary::StartOperation(CSAgentOperation operation, const std::wstring& driverName, HWND notify,
                                    UINT message, DWORD waitMs) {
  CTraceScope trace(L"CSAgentLibrary::StartOperation");
  // Join succeeds at once when no earlier operation ran, else waits up to waitMs for it.
  if (!m_worker.Join(waitMs)) {
    trace.Write(L"Error : the previous operation is still running\n");
    return false;
  }
  // driverName is copied into the lambda so the worker keeps its own copy; this is captured, which
  // the destructor's Stop keeps valid.
  return m_worker.Start([this, operation, driverName, notify, message](CWorkerRun&) {
    const int result = RunOperation(operation, driverName);
    PostMessageW(notify, message, static_cast<WPARAM>(operation), static_cast<LPARAM>(result));
  });
}
