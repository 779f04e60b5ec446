// A throw-away spooler driver and printer whose driver data file the test
// rewrites at will, so the InkInfo section can be anything.
#pragma once
#include <windows.h>

#include <string>

#include "tests/support/scratch_dir.h"

namespace inktest {

inline constexpr wchar_t kInkPrinter[] = L"Ink Info Test";

class CInkDriver {
 public:
  // Installs the driver with the sample driver's data file, an install
  // script and model data file that name a copy of the sample resource
  // library as the driver's resource library.
  CInkDriver();
  ~CInkDriver();
  CInkDriver(const CInkDriver&) = delete;
  CInkDriver& operator=(const CInkDriver&) = delete;

  bool Ok() const { return m_ok; }
  // The data file as the spooler installed it.
  const std::wstring& DataFile() const { return m_dataFile; }
  // Replaces the installed data file by these lines (UTF-8 / ASCII).
  void WriteDataFile(const std::string& text) const;
  // The sample driver's data file of the source tree (naming this driver's
  // install script).
  static std::string SampleDataFile();

 private:
  stmtest::ScratchDir m_sources{L"inkdrv"};  // what the driver is installed from
  std::wstring m_dataFile;
  bool m_ok = false;
};

// The driver shared by every test of the program, installed on first use.
CInkDriver& InkDriver();

// The sample resource library (real cartridge strings) and a module with no
// string resources at all (the test program).
HMODULE SampleStrings();
HMODULE NoStrings();

}  // namespace inktest
