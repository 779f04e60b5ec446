// A throw-away printer driver with an install script of the test's own, and
// a printer of the same name, for tests that need particular driver
// settings. Removed again when the object goes.
//
//   stmtest::ScopedTestDriver driver("Binding Gen2", "REGENTER=DRV,\"QVAPI32\",\"QVAPI2.DLL\"\r\n");
//   ASSERT_TRUE(driver.Ok());
//   ... driver.Printer() / driver.Driver() / driver.AnsiPrinter() ...
//
// The install script's [Install] section starts with
//   REGPATH=DRV,HKEY_LOCAL_MACHINE\Software\VELMO\Tesk\Driver\<name>
// so the lines given use the alias DRV for the driver's settings key.
// Further lines of the driver data file's "User Mode Printer Driver
// Information" section, and further files of the package (copied into the
// spooler's driver directory, DRIVERDIR in the script), may be given:
//
//   stmtest::ScopedTestDriver driver("Tray Test", lines, L"LPT1:", "VEAUDF0164=drvaux.dll\r\n",
//                                    {{"tt_models.ini", modelText}});
// The main module is a placeholder unless a real one is named (the sample
// driver's sxdrv.dll, say, whose document settings and printing
// preferences the spooler then uses):
//
//   stmtest::ScopedTestDriver driver("Props Test", lines, L"LPT1:", "", {}, stmtest::ProgramFolder() + L"sxdrv.dll");
//
// A help file name gives the driver a help file of its own (an empty file
// of that name).
// Header-only: a test that uses it links kitspool.
#pragma once
#include <windows.h>

#include <cctype>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/spool/kitspool.h"
#include "tests/support/vprinter_fixture.h"

namespace stmtest {

class ScopedTestDriver {
 public:
  ScopedTestDriver(const std::string& name, const std::string& installLines,
                   const std::wstring& portName = L"LPT1:", const std::string& dataLines = std::string(),
                   const std::vector<std::pair<std::string, std::string>>& extraFiles = {},
                   const std::wstring& driverModule = std::wstring(),
                   const std::string& helpFile = std::string()) {
    m_name.assign(name.begin(), name.end());
    // All drivers share one spooler directory: every file name is the
    // driver's own.
    std::string stem = "td_";
    for (char c : name) stem += (isalnum(static_cast<unsigned char>(c)) ? c : '_');
    std::wstring dir = Directory();
    std::wstring wstem(stem.begin(), stem.end());
    std::string instName = stem + "_inst.dat";
    m_files[0] = dir + L"\\" + wstem + L"_data.ini";
    m_files[1] = dir + L"\\" + std::wstring(instName.begin(), instName.end());
    m_files[2] = dir + L"\\" + wstem + L"_drv.dll";
    WriteText(m_files[0], "[User Mode Printer Driver Information]\r\nSADatI=" + instName + "\r\n" + dataLines);
    WriteText(m_files[1], "[Install]\r\nREGPATH=DRV,HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Driver\\" + name +
                              "\r\n" + installLines + "\r\n");
    // The spooler takes any file as the main module; no code of it runs
    // here unless a real module is given.
    if (driverModule.empty() || !CopyFileW(driverModule.c_str(), m_files[2].c_str(), FALSE))
      WriteText(m_files[2], "placeholder driver module\r\n");
    kitspool::DriverFiles files;
    files.name = m_name;
    files.driverPath = m_files[2];
    files.dataFile = m_files[0];
    files.configFile = m_files[2];
    files.dependentFiles = {m_files[1]};
    if (!helpFile.empty()) {
      m_extra.push_back(dir + L"\\" + std::wstring(helpFile.begin(), helpFile.end()));
      WriteText(m_extra.back(), "");
      files.helpFile = m_extra.back();
    }
    for (const auto& [fileName, text] : extraFiles) {
      m_extra.push_back(dir + L"\\" + std::wstring(fileName.begin(), fileName.end()));
      WriteText(m_extra.back(), text);
      files.dependentFiles.push_back(m_extra.back());
    }
    m_ok = kitspool::InstallDriver(files) == 0 && kitspool::AddPrinter(m_name, m_name, portName) == 0;
  }
  ~ScopedTestDriver() {
    kitspool::DeletePrinter(m_name);
    kitspool::DeleteDriver(m_name);
    for (const std::wstring& file : m_files) DeleteFileW(file.c_str());
    for (const std::wstring& file : m_extra) DeleteFileW(file.c_str());
  }
  ScopedTestDriver(const ScopedTestDriver&) = delete;
  ScopedTestDriver& operator=(const ScopedTestDriver&) = delete;

  bool Ok() const { return m_ok; }
  const std::wstring& Printer() const { return m_name; }
  const std::wstring& Driver() const { return m_name; }
  std::string AnsiPrinter() const { return ToAnsi(m_name); }

 private:
  static std::wstring Directory() {
    wchar_t path[MAX_PATH];
    GetTempPathW(MAX_PATH, path);
    std::wstring dir = std::wstring(path) + L"stm_test_drivers";
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
  }
  static void WriteText(const std::wstring& path, const std::string& text) {
    std::ofstream out(path.c_str(), std::ios::binary);
    out << text;
  }

  std::wstring m_name;
  std::wstring m_files[3];
  std::vector<std::wstring> m_extra;
  bool m_ok = false;
};

}  // namespace stmtest
