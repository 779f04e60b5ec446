/*
 * Installs and removes a throw-away printer driver for the tray registration tests, with helpers
 * that read and clear the HKCU state the registration leaves. The constructor installs the driver
 * from install-script lines that name the recorder as agent, plus a model data file named after
 * the driver, and creates the driver's ink order key under HKLM; it then clears any monitoring
 * keys and Run value an earlier run left for the printer. The destructor deletes the command file
 * named by the Run value before the value itself, because the file is found only through that
 * value, then the monitoring keys and the ink order key.
 */
#include "tests/trayreg/trayreg_fixture.h"

#include "foundation/cmdstart.h"
#include "foundation/runentry.h"
#include "tests/support/test_paths.h"

namespace trayregtest {

namespace {

std::string Narrow(const std::wstring& text) { return stmtest::ToAnsi(text); }

// File names of a driver's own files start with this.
std::string Stem(const std::string& driver) {
  // Every character that is not a letter or digit becomes an underscore, so "TrayReg Printer"
  // gives "trg_TrayReg_Printer"; the cast to unsigned char keeps isalnum defined for bytes above
  // 127.
  std::string stem = "trg_";
  for (char c : driver) stem += isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return stem;
}

}  // namespace

std::wstring Recorder() { return stmtest::ProgramFolder() + L"statrun.exe"; }

std::string DriverLines(const std::string& driver, const std::wstring& companion, const std::wstring& agent) {
  const std::string stem = Stem(driver);
  // The Profile line names the same stem-based models file that the constructor writes, so the
  // driver finds its model data; V_SICN takes the agent given, while V_SRUN is always the
  // recorder.
  return "REGENTER=DRV,InstallPath,DRIVERDIR\r\n"
         "REGENTER=DRV,ModelID,\"" + std::string(kModel) + "\"\r\n"
         "REGENTER=DRV,Profile,DRIVERDIR + \"\\" + stem + "_models.ini\"\r\n"
         "REGENTER=DRV,DepExe,\"" + Narrow(companion) + "\"\r\n"
         "REGENTER=DRV,V_SICN,\"" + Narrow(agent) + "\"\r\n"
         "REGENTER=DRV,V_SRUN,\"" + Narrow(Recorder()) + "\"\r\n";
}

std::string ModelFile() {
  // The model section is named kModel, matching the ModelID line of DriverLines.
  return "[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=sxres.dll\r\n"
         "[" + std::string(kModel) + "]\r\nPrnDll=monicore.dll\r\nResDll=sxres.dll\r\nSoundNotifyEnable=1\r\n"
         "TrayIconEnable=1\r\nTrayIconSelected=1\r\nITEMNUM=1\r\nITEM012=1\r\n";
}

std::vector<std::wstring> EntriesNamed(const std::wstring& printer) {
  std::vector<std::wstring> paths;
  CRegistryKey target;
  if (!target.Open(HKEY_CURRENT_USER, kPrinterTargetKey)) return paths;
  // Subkeys are enumerated by index until the first empty name; Name is compared without regard to
  // case.
  for (DWORD i = 0;; ++i) {
    const std::wstring sub = target.SubKeyName(i);
    if (sub.empty()) break;
    const std::wstring path = std::wstring(kPrinterTargetKey) + L"\\" + sub;
    CRegistryKey entry;
    if (entry.Open(HKEY_CURRENT_USER, path.c_str()) && _wcsicmp(entry.ReadString(L"Name").c_str(), printer.c_str()) == 0)
      paths.push_back(path);
  }
  return paths;
}

void DeleteEntries(const std::wstring& printer) {
  // All matching paths are collected before any is deleted, so deleting does not shift the indices
  // of an ongoing enumeration.
  for (const std::wstring& path : EntriesNamed(printer)) RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
}

std::wstring RunValue(const std::wstring& name) { return ReadRunValue(HKEY_CURRENT_USER, kRunKeyPath, name); }

void DeleteRunValue(const std::wstring& name) {
  CRegistryKey run;
  // A missing Run key or value is ignored.
  if (run.Open(HKEY_CURRENT_USER, kRunKeyPath, kRegFullAccess)) run.DeleteValue(name.c_str());
}

CRegTestDriver::CRegTestDriver(const std::string& name, const std::wstring& companion) {
  const std::string stem = Stem(name);
  // LPT1: here matches what Port() returns; the model file is installed beside the driver under
  // the name the Profile line gives.
  m_driver = std::make_unique<stmtest::ScopedTestDriver>(name, DriverLines(name, companion, Recorder()), L"LPT1:",
                                                         "VEAUDF0164=drvaux.dll\r\n",
                                                         std::vector<std::pair<std::string, std::string>>{
                                                             {stem + "_models.ini", ModelFile()}});
  // The key name joins the driver's name with " IO_URL"; the result of Create is not checked.
  m_inkOrderKey = L"Software\\VELMO\\" + m_driver->Driver() + L" IO_URL";
  CRegistryKey key;
  key.Create(HKEY_LOCAL_MACHINE, m_inkOrderKey.c_str());
  // Leftovers from an earlier run are cleared, so each test starts with no monitoring key or Run
  // value for the printer.
  DeleteEntries(Printer());
  DeleteRunValue(Printer());
}

CRegTestDriver::~CRegTestDriver() {
  // A command file the Run value still names goes with it.
  DelOldIconRegFile(HKEY_CURRENT_USER, kRunKeyPath, Printer(), Recorder());
  // The value goes only after the file it names is deleted, since that file cannot be found once
  // the value is gone.
  DeleteRunValue(Printer());
  DeleteEntries(Printer());
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_inkOrderKey.c_str());
}

}  // namespace trayregtest
