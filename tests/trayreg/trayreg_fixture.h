// A throw-away driver for the tray icon registration: its tray agent and
// front-end are the kit's recording stand-in (statrun.exe of this build), so
// every start is recorded; its companion program (DepExe) is the running
// test program; its model data file lies in the spooler's driver directory
// beside the kit's resource library and printer module.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "tests/support/program_journal.h"
#include "tests/support/test_driver.h"

namespace trayregtest {

inline constexpr char kModel[] = "TRG-1";

// Install script lines of a tray test driver; the companion program and the
// agent program as given (full paths).
std::string DriverLines(const std::string& driver, const std::wstring& companion, const std::wstring& agent);

// Model data file of the tray test drivers (TrayIconEnable 1, TrayIconSelected 1).
std::string ModelFile();

// Monitoring keys below VELTarget whose Name is the printer.
std::vector<std::wstring> EntriesNamed(const std::wstring& printer);
void DeleteEntries(const std::wstring& printer);
// The HKCU Run value of that name; empty when missing.
std::wstring RunValue(const std::wstring& name);
void DeleteRunValue(const std::wstring& name);

// The driver and its printer, with the ink order key of the driver (so the
// registration does not wait for it), removed with everything the
// registration left for the printer.
class CRegTestDriver {
 public:
  CRegTestDriver(const std::string& name, const std::wstring& companion);
  ~CRegTestDriver();
  bool Ok() const { return m_driver->Ok(); }
  const std::wstring& Printer() const { return m_driver->Printer(); }
  const std::wstring& Driver() const { return m_driver->Driver(); }
  std::wstring Port() const { return L"LPT1:"; }
  std::wstring Model() const { return std::wstring(kModel, kModel + sizeof kModel - 1); }

 private:
  std::unique_ptr<stmtest::ScopedTestDriver> m_driver;
  std::wstring m_inkOrderKey;
};

// The recording stand-in's path in the build.
std::wstring Recorder();

}  // namespace trayregtest
