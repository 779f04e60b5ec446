#include "tests/consumables/inkdriver_fixture.h"

#include <winspool.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "kit/spool/kitspool.h"
#include "tests/support/gui_harness.h"
#include "tests/support/scratch_dir.h"

namespace inktest {

namespace {

constexpr wchar_t kDriverName[] = L"Ink Info Test Driver";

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
  // The install script of this driver has a name of its own.
  std::string data = text.str();
  const std::string script = "SADatI=sxinstall.dat";
  size_t at = data.find(script);
  if (at != std::string::npos) data.replace(at, script.size(), "SADatI=ti_inkinfo_inst.dat");
  return data;
}

CInkDriver::CInkDriver() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring dir = std::wstring(temp) + L"stm_test_drivers";
  CreateDirectoryW(dir.c_str(), nullptr);
  m_sources[0] = dir + L"\\ti_inkinfo_data.ini";
  m_sources[1] = dir + L"\\ti_inkinfo_drv.dll";
  m_sources[2] = dir + L"\\ti_inkinfo_inst.dat";
  m_sources[3] = dir + L"\\ti_inkinfo_models.ini";
  m_sources[4] = dir + L"\\ti_inkinfo_res.dll";
  stmtest::WriteFileBytes(m_sources[0], SampleDataFile());
  // The spooler takes any file as the main module; no code of it runs here.
  stmtest::WriteFileBytes(m_sources[1], "placeholder driver module\r\n");
  // Settings that lead to the model data file and from there to the
  // resource library (a copy of the sample one under a name of its own).
  stmtest::WriteFileBytes(m_sources[2],
                          "[Install]\r\n"
                          "REGPATH=DRV,HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Driver\\Ink Info Test Driver\r\n"
                          "REGENTER=DRV,InstallPath,DRIVERDIR\r\n"
                          "REGENTER=DRV,ModelID,\"SX-100\"\r\n"
                          "REGENTER=DRV,Profile,DRIVERDIR + \"\\ti_inkinfo_models.ini\"\r\n");
  stmtest::WriteFileBytes(m_sources[3],
                          "[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=ti_inkinfo_res.dll\r\n"
                          "[SX-100]\r\nINKCOLORNUM=4\r\n");
  CopyFileW((stmtest::ProgramFolder() + L"sxres.dll").c_str(), m_sources[4].c_str(), FALSE);
  kitspool::DriverFiles files;
  files.name = kDriverName;
  files.driverPath = m_sources[1];
  files.dataFile = m_sources[0];
  files.configFile = m_sources[1];
  files.dependentFiles = {m_sources[2], m_sources[3], m_sources[4]};
  m_ok = kitspool::InstallDriver(files) == 0 && kitspool::AddPrinter(kInkPrinter, kDriverName, L"LPT1:") == 0;
  if (m_ok) m_dataFile = InstalledDataFile(kInkPrinter);
  m_ok = m_ok && !m_dataFile.empty();
}

CInkDriver::~CInkDriver() {
  kitspool::DeletePrinter(kInkPrinter);
  kitspool::DeleteDriver(kDriverName);
  for (const std::wstring& file : m_sources) DeleteFileW(file.c_str());
}

void CInkDriver::WriteDataFile(const std::string& text) const { stmtest::WriteFileBytes(m_dataFile, text); }

CInkDriver& InkDriver() {
  static CInkDriver driver;
  return driver;
}

HMODULE SampleStrings() { return stmtest::gui::SampleResources(); }

HMODULE NoStrings() { return GetModuleHandleW(nullptr); }

}  // namespace inktest
