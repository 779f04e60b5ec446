// Throw-away printers for the tray agent and its registration: each on a
// driver of its own whose settings point at this build's agent (traylet.exe)
// and at the kit's recording stand-ins (front-end, driver programs, utility
// and shop library), with a model data file in the spooler's driver
// directory beside the kit's resource and bitmap libraries.
//
//   stmtest::TrayDriverSetup setup;
//   setup.sampleMenu = true;
//   stmtest::CTrayDriver driver("Tray Menu Printer", setup);
//   ASSERT_TRUE(driver.Ok());
//   std::wstring entry = driver.Register();   // its logon entry
//
// Going, the driver takes the printer's logon entry, its command file and
// its monitoring keys along.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_driver.h"

namespace stmtest {

inline constexpr char kModel[] = "SX-100";

struct TrayDriverSetup {
  // Lines of the model section besides PrnDll, ResDll, BmpDll and UTILITY;
  // SoundNotifyEnable=1, TrayIconEnable=1 and ITEMNUM=0 unless given here.
  std::string modelLines{};
  // Lines of the language section besides ResDll (WAVRES=..., say).
  std::string languageLines{};
  std::string resDll = "sxres.dll";
  // The bitmap library (BmpDll); empty: the model names none.
  std::string bmpDll = "sxbmp.dll";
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
  // The driver's companion program (DepExe); this build's sxinkord.exe by
  // default.
  std::wstring companion{};
  // The smart ordering library (SMRT_PURVEX); this build's sxshoprec.dll by
  // default, a file that does not exist when "-".
  std::string shopLibrary{};
  // Further lines of the driver data file after its "User Mode Printer
  // Driver Information" lines (further sections too).
  std::string dataLines{};
  // The driver's main module (ScopedTestDriver); a placeholder by default.
  std::wstring driverModule{};
  // A help file of the driver's own (an empty file of this name); none when
  // empty.
  std::string helpFile{};
  // The printer's port (a file name makes the spooler write jobs there).
  std::wstring port = L"LPT1:";
};

// A driver of its own and a printer of the same name (on port LPT1: unless
// the setup names another).
class CTrayDriver {
 public:
  CTrayDriver(const std::string& name, const TrayDriverSetup& setup = TrayDriverSetup());
  ~CTrayDriver();
  bool Ok() const { return m_driver->Ok(); }
  const std::wstring& Printer() const { return m_driver->Printer(); }
  const std::wstring& Driver() const { return m_driver->Driver(); }
  const std::wstring& Port() const { return m_port; }
  std::wstring Model() const { return std::wstring(kModel, kModel + sizeof kModel - 1); }
  // The printer's model data file and the sample resource library beside
  // it, as the front-end passes them; empty until the driver is installed.
  const std::wstring& DataFile() const { return m_dataFile; }
  std::wstring ResourceLibrary() const { return m_installDir + L"sxres.dll"; }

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
  std::unique_ptr<ScopedTestDriver> m_driver;
  std::wstring m_port;
  std::wstring m_agent;       // the program its logon entries start
  std::wstring m_installDir;  // the driver directory, with a trailing backslash
  std::wstring m_dataFile;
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

// Monitoring keys below VELTarget (or the target key given) whose Name is
// the printer's or port's (letter case aside).
std::vector<std::wstring> MonitoringKeysNamed(const std::wstring& printer, const wchar_t* targetKey = nullptr);
void DeleteMonitoringKeys(const std::wstring& printer, const wchar_t* targetKey = nullptr);

// A file of the build's bin folder.
std::wstring BuildFile(const wchar_t* name);

}  // namespace stmtest
