/*
 * Creates a throw-away driver and printer through ScopedTestDriver from three generated inputs:
 * install-script lines for the driver's registry settings, a model INI file, and extra data-file
 * lines. It then reads and writes the printer's monitoring key, logon entry, command file and
 * spooler data. On destruction it removes the logon entries naming its agent program and the
 * printer's monitoring keys. The free helpers find or delete monitoring keys by their Name value
 * and manage a scoped HKEY_LOCAL_MACHINE key.
 */
#include "tests/support/tray_driver.h"

#include <winspool.h>

#include <cctype>

#include "core/trayreg/trayreg.h"
#include "foundation/cmdfile.h"
#include "foundation/cmdline.h"
#include "foundation/datreader.h"
#include "foundation/modelfiles.h"
#include "foundation/monitorkey.h"
#include "foundation/runentry.h"
#include "foundation/settings.h"
#include "tests/support/test_paths.h"
#include "tests/support/vprinter_fixture.h"

namespace stmtest {

namespace {

std::string Narrow(const std::wstring& text) { return ToAnsi(text); }

// Every character that is not a letter or digit becomes '_'. For example, "Tray Menu Printer"
// gives "trt_Tray_Menu_Printer", the base of the model INI file name.
std::string Stem(const std::string& driver) {
  std::string stem = "trt_";
  for (char c : driver) stem += isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return stem;
}

std::string InstallLines(const std::string& name, const TrayDriverSetup& setup) {
  const std::string bin = Narrow(ProgramFolder());
  const std::string agent = Narrow(setup.agentProgram.empty() ? BuildFile(L"traylet.exe") : setup.agentProgram);
  // The map file name carries this process's id, so test programs running at once do not share a
  // map file. Each program or library defaults to the build's bin folder.
  std::string lines =
      "REGPATH=MENU,HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Driver\\" + name + "\\Menu\r\n"
      "REGENTER=DRV,InstallPath,DRIVERDIR\r\n"
      "REGENTER=DRV,ModelID,\"" + std::string(kModel) + "\"\r\n"
      "REGENTER=DRV,MapFileName,\"TrayTestMap_" + std::to_string(GetCurrentProcessId()) + "\"\r\n"
      "REGENTER=DRV,V_SICN,\"" + agent + "\"\r\n"
      "REGENTER=DRV,V_SRUN," + (setup.frontEnd.empty() ? "\"" + bin + "statrun.exe\"" : setup.frontEnd) + "\r\n"
      "REGENTER=DRV,DepExe,\"" + (setup.companion.empty() ? bin + "sxinkord.exe" : Narrow(setup.companion)) + "\"\r\n"
      "REGENTER=DRV,DriverUpdateName,\"" + bin + "sxupdate.exe\"\r\n"
      "REGENTER=DRV,SMRT_PURVEX,\"" +
      (setup.shopLibrary.empty() ? bin + "sxshoprec.dll" : setup.shopLibrary == "-" ? bin + "sxnoshop.dll" : setup.shopLibrary) +
      "\"\r\n";
  // noModelFile points Profile at a _none.ini file, which the constructor never writes; only the
  // _models.ini file is handed to ScopedTestDriver.
  lines += setup.noModelFile ? "REGENTER=DRV,Profile,DRIVERDIR + \"\\" + Stem(name) + "_none.ini\"\r\n"
                             : "REGENTER=DRV,Profile,DRIVERDIR + \"\\" + Stem(name) + "_models.ini\"\r\n";
  if (setup.sampleMenu) {
    // Entry 924 keeps "%s" literally in its value, while the other entries name the bin folder in
    // full.
    lines += "REGENTER=MENU,\"920\",\"" + bin + "sxuty.dll /U1\"\r\n"
             "REGENTER=MENU,\"921\",\"" + bin + "sxuty.dll /U2\"\r\n"
             "REGENTER=MENU,\"922\",\"" + bin + "sxuty.dll /U3\"\r\n"
             "REGENTER=MENU,\"923\",\"" + bin + "sxinkord.exe /MENU\"\r\n"
             "REGENTER=MENU,\"924\",\"%s\\sxupdate.exe /CHECK\"\r\n"
             "REGENTER=MENU,Separators,\"4\"\r\n";
  }
  // The caller's install lines come last, after every generated line.
  return lines + setup.installLines;
}

std::string ModelFile(const TrayDriverSetup& setup) {
  std::string model = "[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=" + setup.resDll + "\r\n" + setup.languageLines +
                      "\r\n[" + std::string(kModel) + "]\r\nPrnDll=monicore.dll\r\nResDll=" + setup.resDll +
                      "\r\n" + (setup.bmpDll.empty() ? "" : "BmpDll=" + setup.bmpDll + "\r\n") +
                      "UTILITY=sxuty\r\n" + setup.modelLines;
  // Each default is appended only when its name appears nowhere in modelLines. "TrayIconEnable=0"
  // therefore replaces the default, but so would any line that merely contains the text.
  if (setup.modelLines.find("SoundNotifyEnable") == std::string::npos) model += "\r\nSoundNotifyEnable=1\r\n";
  if (setup.modelLines.find("TrayIconEnable") == std::string::npos) model += "\r\nTrayIconEnable=1\r\n";
  if (setup.modelLines.find("ITEMNUM") == std::string::npos) model += "\r\nITEMNUM=0\r\n";
  return model;
}

}  // namespace

std::wstring BuildFile(const wchar_t* name) { return ProgramFolder() + name; }

// m_agent is resolved the same way as V_SICN in InstallLines, so the destructor removes entries
// for the same program the driver names.
CTrayDriver::CTrayDriver(const std::string& name, const TrayDriverSetup& setup)
    : m_port(setup.port), m_agent(setup.agentProgram.empty() ? BuildFile(L"traylet.exe") : setup.agentProgram) {
  m_driver = std::make_unique<ScopedTestDriver>(
      name, InstallLines(name, setup), m_port, "VEAUDF0164=drvaux.dll\r\n" + setup.dataLines,
      std::vector<std::pair<std::string, std::string>>{{Stem(name) + "_models.ini", ModelFile(setup)}},
      setup.driverModule, setup.helpFile);
  // If the install failed, m_installDir and m_dataFile stay empty.
  if (!m_driver->Ok()) return;
  m_installDir = GetInstallDirectory(Driver(), Printer());
  m_dataFile = GetModelDataFile(Driver(), Model(), Printer());
}

CTrayDriver::~CTrayDriver() {
  // Both the old icon registry entry and the Run value are removed before the monitoring keys.
  DelOldIconRegFile(HKEY_CURRENT_USER, kRunKeyPath, Printer(), m_agent);
  DeleteTrayRunValue(Printer(), m_agent);
  DeleteMonitoringKeys(Printer());
}

std::wstring CTrayDriver::MonitoringKey() const {
  wchar_t path[260] = {};
  // The path is returned only when the lookup reports kTargetFound; any other result gives an
  // empty string.
  return GetTargetPrnKey(Printer().c_str(), false, path, 260) == kTargetFound ? path : L"";
}

DWORD CTrayDriver::KeyValue(const wchar_t* name) const {
  CRegistryKey key;
  const std::wstring path = MonitoringKey();
  // 0xDEADBEEF stands for both a missing key and a missing value, so callers cannot tell these
  // apart.
  return !path.empty() && key.Open(HKEY_CURRENT_USER, path.c_str()) ? key.ReadDword(name, 0xDEADBEEF) : 0xDEADBEEF;
}

void CTrayDriver::SetKeyValue(const wchar_t* name, DWORD value) const {
  wchar_t path[260] = {};
  bool created = false;
  const CPrinterIdentity who{Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str(), nullptr};
  // The created flag is ignored. The value is written only if the returned path then opens with
  // full access.
  GetPrinterMonitorKey(who, path, 260, &created);
  CRegistryKey key;
  if (key.Open(HKEY_CURRENT_USER, path, kRegFullAccess)) key.WriteDword(name, value);
}

std::wstring CTrayDriver::RunValue() const { return ReadRunValue(HKEY_CURRENT_USER, kRunKeyPath, Printer()); }

std::wstring CTrayDriver::Register() const {
  // The entry is written first and then read back from the Run key, so the result is what actually
  // landed in the registry.
  RegStartupEntry(1, Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str());
  return RunValue();
}

std::wstring CTrayDriver::CommandFile(bool remove) const {
  CCmdLineInfo info;
  info.m_fRemove = remove ? 1 : 0;
  // An empty path means the command file could not be written.
  if (!info.WriteCmdFile(Printer().c_str(), Port().c_str(), Model().c_str())) return std::wstring();
  return CmdJoinPath(info.m_szTempDir, info.m_szOutFile);
}

void CTrayDriver::SetStmSetting(DWORD value) const {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  // If the printer cannot be opened with full access, the value is silently left unset.
  if (!OpenPrinterW(const_cast<wchar_t*>(Printer().c_str()), &printer, &access)) return;
  SetPrinterDataW(printer, const_cast<wchar_t*>(L"STMSetting"), REG_DWORD, reinterpret_cast<BYTE*>(&value),
                  sizeof value);
  ClosePrinter(printer);
}

CScopedMachineKey::CScopedMachineKey(const std::wstring& path) : m_path(path) {
  CRegistryKey key;
  // The destructor deletes the whole tree, including any subkeys or values a test added below this
  // key.
  key.Create(HKEY_LOCAL_MACHINE, path.c_str());
}

CScopedMachineKey::~CScopedMachineKey() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_path.c_str()); }

std::vector<std::wstring> MonitoringKeysNamed(const std::wstring& printer, const wchar_t* targetKey) {
  if (targetKey == nullptr) targetKey = kPrinterTargetKey;
  std::vector<std::wstring> paths;
  CRegistryKey target;
  if (!target.Open(HKEY_CURRENT_USER, targetKey)) return paths;
  // Subkeys are visited by index until SubKeyName returns an empty name. A subkey matches when its
  // Name value equals the printer, ignoring letter case.
  for (DWORD i = 0;; ++i) {
    const std::wstring sub = target.SubKeyName(i);
    if (sub.empty()) break;
    const std::wstring path = std::wstring(targetKey) + L"\\" + sub;
    CRegistryKey entry;
    if (entry.Open(HKEY_CURRENT_USER, path.c_str()) && _wcsicmp(entry.ReadString(L"Name").c_str(), printer.c_str()) == 0)
      paths.push_back(path);
  }
  return paths;
}

void DeleteMonitoringKeys(const std::wstring& printer, const wchar_t* targetKey) {
  // All paths are collected before any deletion, so removing keys cannot shift the enumeration
  // indices mid-walk.
  for (const std::wstring& path : MonitoringKeysNamed(printer, targetKey)) RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
}

}  // namespace stmtest
