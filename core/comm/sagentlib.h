// Binding of a driver's shared-printer agent control library (driver
// settings SAgentType and SAgentControlDll). All four exports must be there,
// else the library is unloaded again and counts as absent.
//
//   CSAgentLibrary agent;
//   int state = 0;
//   if (agent.Load(path) && agent.CheckSAgent(driverName, &state) == 0) ...
#pragma once
#include <windows.h>

#include <string>

#include "foundation/diaglog.h"

#include "core/comm/sagent_contract.h"
#include "foundation/scopedwin.h"

class CSAgentLibrary {
 public:
  CSAgentLibrary() = default;
  ~CSAgentLibrary() { Unload(); }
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

 private:
  bool PrepareCall(CTraceScope& trace, const std::wstring& driverName, std::string& ansi) const;

  CScopedModule m_module;
  PFN_InstallSAgent m_pfnInstallSAgent = nullptr;
  PFN_StartSAgent m_pfnStartSAgent = nullptr;
  PFN_CheckSAgent m_pfnCheckSAgent = nullptr;
  PFN_UninstallSAgent m_pfnUninstallSAgent = nullptr;
};
