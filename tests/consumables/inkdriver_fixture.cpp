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
  const std::wstring data = m_sources.Write(L"ti_inkinfo_data.ini", SampleDataFile());
  // The spooler takes any file as the main module; no code of it runs here.
  const std::wstring module = m_sources.Write(L"ti_inkinfo_drv.dll", "placeholder driver module\r\n");
  // Settings that lead to the model data file and from there to the
  // resource library (a copy of the sample one under a name of its own).
  const std::wstring script =
      m_sources.Write(L"ti_inkinfo_inst.dat",
                      "[Install]\r\n"
                      "REGPATH=DRV,HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Driver\\Ink Info Test Driver\r\n"
                      "REGENTER=DRV,InstallPath,DRIVERDIR\r\n"
                      "REGENTER=DRV,ModelID,\"SX-100\"\r\n"
                      "REGENTER=DRV,Profile,DRIVERDIR + \"\\ti_inkinfo_models.ini\"\r\n");
  const std::wstring models = m_sources.Write(
      L"ti_inkinfo_models.ini",
      "[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=ti_inkinfo_res.dll\r\n[SX-100]\r\nINKCOLORNUM=4\r\n");
  const std::wstring resources = m_sources.File(L"ti_inkinfo_res.dll");
  CopyFileW((stmtest::ProgramFolder() + L"sxres.dll").c_str(), resources.c_str(), FALSE);
  kitspool::DriverFiles files;
  files.name = kDriverName;
  files.driverPath = module;
  files.dataFile = data;
  files.configFile = module;
  files.dependentFiles = {script, models, resources};
  m_ok = kitspool::InstallDriver(files) == 0 && kitspool::AddPrinter(kInkPrinter, kDriverName, L"LPT1:") == 0;
  if (m_ok) m_dataFile = InstalledDataFile(kInkPrinter);
  m_ok = m_ok && !m_dataFile.empty();
}

// The source files go with m_sources.
CInkDriver::~CInkDriver() {
  kitspool::DeletePrinter(kInkPrinter);
  kitspool::DeleteDriver(kDriverName);
}

void CInkDriver::WriteDataFile(const std::string& text) const { stmtest::WriteFileBytes(m_dataFile, text); }

CInkDriver& InkDriver() {
  static CInkDriver driver;
  return driver;
}

HMODULE SampleStrings() { return stmtest::gui::SampleResources(); }

HMODULE NoStrings() { return GetModuleHandleW(nullptr); }

}  // namespace inktest
