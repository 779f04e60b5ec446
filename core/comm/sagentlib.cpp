#include "core/comm/sagentlib.h"

#include "core/comm/qvname.h"
#include "foundation/safeload.h"
#include "foundation/diaglog.h"

bool CSAgentLibrary::Load(const std::wstring& path) {
  CTraceScope trace(L"CSAgentLibrary::Load");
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
  return m_pfnInstallSAgent(ansi.c_str());
}

int CSAgentLibrary::StartSAgent(const std::wstring& driverName, int start) {
  CTraceScope trace(L"CSAgentLibrary::StartSAgent");
  std::string ansi;
  if (!PrepareCall(trace, driverName, ansi)) return -1;
  return m_pfnStartSAgent(ansi.c_str(), start);
}

int CSAgentLibrary::CheckSAgent(const std::wstring& driverName, int* state) {
  CTraceScope trace(L"CSAgentLibrary::CheckSAgent");
  std::string ansi;
  if (!PrepareCall(trace, driverName, ansi)) return -1;
  return m_pfnCheckSAgent(ansi.c_str(), state);
}

int CSAgentLibrary::UninstallSAgent(const std::wstring& driverName) {
  CTraceScope trace(L"CSAgentLibrary::UninstallSAgent");
  std::string ansi;
  if (!PrepareCall(trace, driverName, ansi)) return -1;
  return m_pfnUninstallSAgent(ansi.c_str());
}
