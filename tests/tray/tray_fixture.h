// Throw-away printers for the tray agent, on drivers whose settings point at
// this build's agent and at the kit's recording stand-ins, and helpers to
// start agents on the test desktop and to see what its taskbar shows.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/gui_harness.h"
#include "tests/support/test_driver.h"
#include "tests/support/tray_agent.h"

namespace traytest {

inline constexpr char kModel[] = "SX-100";

struct DriverSetup {
  // Lines of the model section besides PrnDll, ResDll, BmpDll and UTILITY;
  // TrayIconEnable=1 unless given here.
  std::string modelLines{};
  std::string resDll = "sxres.dll";
  // Further install script lines (alias MENU for the driver's Menu key).
  std::string installLines{};
  // The driver's tray menu: utility calls 920-922, ink order 923, driver
  // update 924, "Separators" 4, as the sample driver has it.
  bool sampleMenu = false;
  // Profile names no file: the printer has no model data file.
  bool noModelFile = false;
  // The tray agent program the driver names (V_SICN); this build's by default.
  std::wstring agentProgram{};
  // The front-end setting (V_SRUN) as an install script expression; this
  // build's statrun.exe by default.
  std::string frontEnd{};
};

// A driver of its own and a printer of the same name on port LPT1:.
class CTrayDriver {
 public:
  CTrayDriver(const std::string& name, const DriverSetup& setup = DriverSetup());
  ~CTrayDriver();
  bool Ok() const { return m_driver->Ok(); }
  const std::wstring& Printer() const { return m_driver->Printer(); }
  const std::wstring& Driver() const { return m_driver->Driver(); }
  std::wstring Port() const { return L"LPT1:"; }
  std::wstring Model() const { return std::wstring(kModel, kModel + sizeof kModel - 1); }

  // The printer's monitoring key; empty when there is none.
  std::wstring MonitoringKey() const;
  // A value of that key; missing (or no key): 0xDEADBEEF.
  DWORD KeyValue(const wchar_t* name) const;
  void SetKeyValue(const wchar_t* name, DWORD value) const;
  // The printer's logon entry; empty when missing.
  std::wstring RunValue() const;
  // Writes the logon entry as the preferences do; returns its data.
  std::wstring Register() const;
  // A command file for a direct start (with /R when remove); its full path.
  std::wstring CommandFile(bool remove = false) const;
  // The printer's spooler data STMSetting.
  void SetStmSetting(DWORD value) const;

 private:
  std::unique_ptr<stmtest::ScopedTestDriver> m_driver;
};

// A key below HKEY_LOCAL_MACHINE for the life of the object (the driver
// installation's ink order key, say).
class CScopedMachineKey {
 public:
  explicit CScopedMachineKey(const std::wstring& path);
  ~CScopedMachineKey();
  CScopedMachineKey(const CScopedMachineKey&) = delete;
  CScopedMachineKey& operator=(const CScopedMachineKey&) = delete;

 private:
  std::wstring m_path;
};

// Starts this build's agent on the test desktop with a command file.
bool StartAgent(stmtest::CTrayAgentProcess& agent, const std::wstring& commandFile, bool suspended = false);

// The agent program of the build and the kit stand-ins, by file name.
std::wstring BuildFile(const wchar_t* name);

// The icons 700 + index of a library of the build, 16 x 16.
HICON LoadTrayIcon(const wchar_t* library, int index);

// Which of the icons the test desktop's taskbar shows at its right end:
// the index into icons, or -1 when none of them is there. The taskbar's
// picture goes to shot when given.
int ShownTrayIcon(const std::vector<HICON>& icons, stmtest::gui::CCapture* shot = nullptr);

// How many times the taskbar of the test desktop shows the icon.
int CountShownTrayIcons(HICON icon);

// The agent's window once the agent is up: its window exists and the
// taskbar shows one of the bitmap library's icons. Null after 20 s.
HWND WaitReady(const stmtest::CTrayAgentProcess& agent);

// A window of the process with that class ("#32770" for a message box) on
// the calling thread's desktop; null when none.
HWND WindowOfProcess(DWORD pid, const wchar_t* className);

}  // namespace traytest
