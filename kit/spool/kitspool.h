// Installs and removes printer drivers and printers in the local spooler, for
// the kit's installer and for tests that need a throw-away driver.
//
//   kitspool::DriverFiles files;
//   files.name = L"Test Driver A";
//   files.driverPath = L"C:\\src\\tda_drv.dll";      // full source paths
//   files.dataFile = L"C:\\src\\tda.dat";
//   files.configFile = L"C:\\src\\tda_ui.dll";
//   files.dependentFiles = {L"C:\\src\\tda_inst.dat"};
//   if (kitspool::InstallDriver(files) == 0 &&
//       kitspool::AddPrinter(L"Test Printer A", files.name, L"LPT1:") == 0) ...
//
// Every call answers 0 or the Win32 error code, and every call is idempotent:
// installing again replaces the driver and its files, adding a printer again
// replaces the printer, deleting what is not there succeeds.
//
// All drivers of an environment share one spooler directory, so each driver
// needs file names of its own.
#pragma once
#include <windows.h>
// winspool.h maps AddPrinter to AddPrinterW; every user sees the same mapping,
// so the name below resolves alike in every translation unit.
#include <winspool.h>

#include <string>
#include <vector>

namespace kitspool {

inline constexpr wchar_t kEnvironmentX64[] = L"Windows x64";

struct DriverFiles {
  std::wstring name;
  std::wstring environment = kEnvironmentX64;
  // Full paths of the source files; they are copied into the spooler's
  // driver directory and the driver refers to the copies.
  std::wstring driverPath;
  std::wstring dataFile;
  std::wstring configFile;
  std::wstring helpFile;  // optional
  std::vector<std::wstring> dependentFiles;
};

// Directory that receives the files of installed drivers ("...\3"), without
// a trailing backslash; empty when the spooler does not answer.
std::wstring InstalledDriverDirectory(const std::wstring& environment = kEnvironmentX64);

DWORD InstallDriver(const DriverFiles& files);
// Removes the driver and every file of it that no other driver still uses.
DWORD DeleteDriver(const std::wstring& name, const std::wstring& environment = kEnvironmentX64);

// Adds a local printer on the given port (Wine accepts "LPT1:", "FILE:",
// "COM1:" and names of no existing port alike).
DWORD AddPrinter(const std::wstring& printerName, const std::wstring& driverName,
                 const std::wstring& portName);
DWORD DeletePrinter(const std::wstring& printerName);

}  // namespace kitspool
