// kitspool against the spooler: installing again replaces, deleting cleans up,
// and what is not there deletes without complaint.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "kit/spool/kitspool.h"
#include "tests/support/scratch_dir.h"

namespace {

// Both tests use these fixed names; RefusesIncompleteRequests never installs kDriver and uses only
// its name.
constexpr wchar_t kDriver[] = L"FDT Spool Test Driver";
constexpr wchar_t kPrinter[] = L"FDT Spool Test Printer";

using stmtest::ReadFileBytes;

std::wstring PortOf(const wchar_t* printerName) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<wchar_t*>(printerName), &printer, nullptr)) return L"<none>";
  BYTE buffer[4096];
  DWORD needed = 0;
  std::wstring port = L"<error>";
  if (GetPrinterW(printer, 2, buffer, sizeof buffer, &needed)) {
    // pPortName points into the local buffer, so it is copied into the wstring before the buffer
    // goes out of scope.
    port = reinterpret_cast<PRINTER_INFO_2W*>(buffer)->pPortName;
  }
  ClosePrinter(printer);
  return port;
}

TEST(KitSpool, ReinstallReplacesAndDeleteRemovesFiles) {
  const stmtest::ScratchDir src(L"fdts");
  kitspool::DriverFiles files;
  files.name = kDriver;
  files.driverPath = src.Write(L"fdts_drv.dll", "driver");
  files.dataFile = src.Write(L"fdts.dat", "first");
  // The config file is the same DLL as the driver file, so InstallDriver sees one file named twice
  // and must still return 0.
  files.configFile = files.driverPath;
  files.dependentFiles = {src.Write(L"fdts_dep.ini", "dependent")};
  // The reads below look in the spooler's driver folder, not in src, so they prove each file was
  // copied there.
  const std::wstring dir = kitspool::InstalledDriverDirectory();
  ASSERT_FALSE(dir.empty());

  ASSERT_EQ(kitspool::InstallDriver(files), 0u);
  EXPECT_EQ(ReadFileBytes(dir + L"\\fdts.dat"), "first");
  EXPECT_EQ(ReadFileBytes(dir + L"\\fdts_dep.ini"), "dependent");  // dependents are copied too

  // Only the source data file changes; the second InstallDriver must overwrite the installed copy,
  // turning "first" into "second".
  src.Write(L"fdts.dat", "second");
  ASSERT_EQ(kitspool::InstallDriver(files), 0u);
  EXPECT_EQ(ReadFileBytes(dir + L"\\fdts.dat"), "second");

  ASSERT_EQ(kitspool::AddPrinter(kPrinter, kDriver, L"LPT1:"), 0u);
  // PortOf then shows the second AddPrinter replaced the printer rather than keeping LPT1:.
  ASSERT_EQ(kitspool::AddPrinter(kPrinter, kDriver, L"FILE:"), 0u);  // replaced
  EXPECT_EQ(PortOf(kPrinter), L"FILE:");

  EXPECT_EQ(kitspool::DeletePrinter(kPrinter), 0u);
  EXPECT_EQ(PortOf(kPrinter), L"<none>");
  EXPECT_EQ(kitspool::DeletePrinter(kPrinter), 0u);
  // DeleteDriver runs only after the printer that used the driver is gone; every installed file
  // must then be gone from the driver folder.
  EXPECT_EQ(kitspool::DeleteDriver(kDriver), 0u);
  for (const wchar_t* name : {L"fdts_drv.dll", L"fdts.dat", L"fdts_dep.ini"}) {
    EXPECT_FALSE(stmtest::FileExists(dir + L"\\" + name)) << "left in the driver folder";
  }
  EXPECT_EQ(kitspool::DeleteDriver(kDriver), 0u);

  for (const std::wstring& f : {files.driverPath, files.dataFile, files.dependentFiles[0]}) {
    DeleteFileW(f.c_str());
  }
}

TEST(KitSpool, RefusesIncompleteRequests) {
  kitspool::DriverFiles files;
  files.name = kDriver;
  // Only the name is set and every path is empty, so this is refused with ERROR_INVALID_PARAMETER;
  // an empty driver name below is refused the same way, while a driver that is not installed gives
  // some nonzero code that is not pinned down.
  EXPECT_EQ(kitspool::InstallDriver(files), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(kitspool::AddPrinter(kPrinter, L"", L"LPT1:"), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_NE(kitspool::AddPrinter(kPrinter, L"FDT No Such Driver", L"LPT1:"), 0u);
}

}  // namespace
