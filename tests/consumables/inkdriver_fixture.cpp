#include "tests/consumables/inkdriver_fixture.h"

#include <winspool.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "kit/spool/kitspool.h"
#include "tests/support/gui_harness.h"

namespace inktest {

namespace {

constexpr wchar_t kDriverName[] = L"Ink Info Test Driver";

void WriteBytes(const std::wstring& path, const std::string& text) {
  std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
  out << text;
}

std::wstring InstalledDataFile(const std::wstring& printerName) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<wchar_t*>(printerName.c_str()), &printer, nullptr)) return {};
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 1);
  std::wstring path;
  if (needed && GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) {
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    if (info->pDataFile) path = info->pDataFile;
  }
  ClosePrinter(printer);
  return path;
}

}  // namespace

std::string CInkDriver::SampleDataFile() {
  std::ifstream in((std::wstring(STM_SOURCE_DIR) + L"/kit/driver/sxdriver.ini").c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

CInkDriver::CInkDriver() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring dir = std::wstring(temp) + L"stm_test_drivers";
  CreateDirectoryW(dir.c_str(), nullptr);
  m_sources[0] = dir + L"\\ti_inkinfo_data.ini";
  m_sources[1] = dir + L"\\ti_inkinfo_drv.dll";
  WriteBytes(m_sources[0], SampleDataFile());
  // The spooler takes any file as the main module; no code of it runs here.
  WriteBytes(m_sources[1], "placeholder driver module\r\n");
  kitspool::DriverFiles files;
  files.name = kDriverName;
  files.driverPath = m_sources[1];
  files.dataFile = m_sources[0];
  files.configFile = m_sources[1];
  m_ok = kitspool::InstallDriver(files) == 0 && kitspool::AddPrinter(kInkPrinter, kDriverName, L"LPT1:") == 0;
  if (m_ok) m_dataFile = InstalledDataFile(kInkPrinter);
  m_ok = m_ok && !m_dataFile.empty();
}

CInkDriver::~CInkDriver() {
  kitspool::DeletePrinter(kInkPrinter);
  kitspool::DeleteDriver(kDriverName);
  for (const std::wstring& file : m_sources) DeleteFileW(file.c_str());
}

void CInkDriver::WriteDataFile(const std::string& text) const { WriteBytes(m_dataFile, text); }

CInkDriver& InkDriver() {
  static CInkDriver driver;
  return driver;
}

HMODULE SampleStrings() { return stmtest::gui::SampleResources(); }

HMODULE NoStrings() { return GetModuleHandleW(nullptr); }

}  // namespace inktest
