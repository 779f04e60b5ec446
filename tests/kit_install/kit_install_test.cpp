// The sample driver installed into the Wine spooler by kitinstall.exe: the
// printers, where the spooler put the driver's files, the settings as the
// monitor reads them, the replacement of a file in use, and the driver access
// module's ordinals. The program runs the kitinstall.exe of its own build
// twice first, so it also checks that a second run goes through cleanly.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/datreader.h"
#include "foundation/modelfiles.h"
#include "kit/drvaux/drvaux.h"
#include "tests/support/test_paths.h"

namespace {

const wchar_t kDriver[] = L"Sample Inkjet Driver";
const wchar_t kUmpdi[] = L"User Mode Printer Driver Information";

std::wstring DirOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool FileExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The build's bin folder, without the trailing backslash.
std::wstring ProgramDir() { return DirOf(stmtest::ProgramFolder()); }

DWORD RunKitInstall(const std::wstring& dir = ProgramDir()) {
  std::wstring cmd = L"\"" + dir + L"\\kitinstall.exe\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return GetLastError() | 0x80000000u;
  WaitForSingleObject(pi.hProcess, 120000);
  DWORD code = 0xFFFFFFFFu;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

// Level-2 printer or level-3 driver information as one owned block.
template <class Info>
struct SpoolInfo {
  std::vector<BYTE> buf;
  const Info* operator->() const { return reinterpret_cast<const Info*>(buf.data()); }
  explicit operator bool() const { return !buf.empty(); }
};

SpoolInfo<PRINTER_INFO_2W> GetPrinter2(const wchar_t* printer) {
  SpoolInfo<PRINTER_INFO_2W> r;
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printer), &h, nullptr)) return r;
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  r.buf.resize(needed);
  if (needed == 0 || !GetPrinterW(h, 2, r.buf.data(), needed, &needed)) r.buf.clear();
  ClosePrinter(h);
  return r;
}

SpoolInfo<DRIVER_INFO_3W> GetDriver3(const wchar_t* printer) {
  SpoolInfo<DRIVER_INFO_3W> r;
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printer), &h, nullptr)) return r;
  DWORD needed = 0;
  GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed);
  r.buf.resize(needed);
  if (needed == 0 || !GetPrinterDriverW(h, nullptr, 3, r.buf.data(), needed, &needed))
    r.buf.clear();
  ClosePrinter(h);
  return r;
}

std::string ReadFileBytes(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Narrow(const wchar_t* s) { return std::string(s, s + wcslen(s)); }

std::wstring ProfileString(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  wchar_t buf[260] = L"";
  GetPrivateProfileStringW(section, key, L"", buf, 260, file.c_str());
  return buf;
}

// Installs once for the whole program, whichever tests are selected.
class KitInstallRuns : public ::testing::Environment {
 public:
  void SetUp() override {
    s_firstRun = RunKitInstall();
    s_secondRun = RunKitInstall();
  }
  static DWORD s_firstRun, s_secondRun;
};
DWORD KitInstallRuns::s_firstRun = 0;
DWORD KitInstallRuns::s_secondRun = 0;
const auto* const g_install = ::testing::AddGlobalTestEnvironment(new KitInstallRuns);

TEST(KitInstall, RunsTwiceWithoutFailing) {
  EXPECT_EQ(0u, KitInstallRuns::s_firstRun);
  EXPECT_EQ(0u, KitInstallRuns::s_secondRun);
}

TEST(KitInstall, PrintersUseTheSampleDriver) {
  struct Case {
    const wchar_t* printer;
    const wchar_t* port;
  };
  const Case cases[] = {
      {L"Sample Inkjet Local", L"USB001"},
      {L"Sample Inkjet Network", L"IP_192.0.2.10"},
      {L"Sample Inkjet Mismatch", L"USB002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.printer));
    auto info = GetPrinter2(c.printer);
    ASSERT_TRUE(info);
    EXPECT_STREQ(kDriver, info->pDriverName);
    EXPECT_STREQ(c.port, info->pPortName);
  }
}

TEST(KitInstall, DriverFilesLieWhereTheSpoolerSays) {
  auto drv = GetDriver3(L"Sample Inkjet Local");
  ASSERT_TRUE(drv);
  EXPECT_STREQ(kDriver, drv->pName);
  const std::wstring dir = DirOf(drv->pDriverPath);
  ASSERT_FALSE(dir.empty());

  // The data file is the driver data file; it names the install data file and
  // the driver access module, both in the same directory.
  const std::wstring dataFile = drv->pDataFile;
  EXPECT_EQ(dir, DirOf(dataFile));
  ASSERT_TRUE(FileExists(dataFile));
  const std::wstring sadati = ProfileString(dataFile, kUmpdi, L"SADatI");
  ASSERT_FALSE(sadati.empty());
  EXPECT_TRUE(FileExists(dir + L"\\" + sadati));
  EXPECT_TRUE(FileExists(dir + L"\\" + ProfileString(dataFile, kUmpdi, L"VEAUDF0164")));

  // Model data file, printer module and, when built, the virtual printer in
  // both the driver directory (InstallPath) and the system directory.
  for (const wchar_t* name : {L"sxmodels.ini", L"monicore.dll"})
    EXPECT_TRUE(FileExists(dir + L"\\" + name)) << Narrow(name);
  wchar_t sysDir[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(sysDir, MAX_PATH), 0u);
  for (const wchar_t* name : {L"QVAPI.DLL", L"QVAPI4.DLL", L"vprinter.ini"}) {
    if (!FileExists(ProgramDir() + L"\\" + name)) continue;
    EXPECT_TRUE(FileExists(dir + L"\\" + name)) << Narrow(name);
    EXPECT_TRUE(FileExists(std::wstring(sysDir) + L"\\" + name)) << Narrow(name);
  }
}

// The installed sample read the way the monitor reads it: the install script
// through the driver's data file, the model data file through Profile.
TEST(KitInstall, SettingsReadBackThroughTheDriverFiles) {
  const std::wstring printer = L"Sample Inkjet Local";
  auto drv = GetDriver3(printer.c_str());
  ASSERT_TRUE(drv);
  const std::wstring dir = DirOf(drv->pDriverPath);
  const std::wstring key = std::wstring(L"Software\\VELMO\\Tesk\\Driver\\") + kDriver;

  struct Text {
    std::wstring keyPath, name, expected;
  };
  const Text texts[] = {
      {key, L"QVAPI32", L"QVAPI.DLL"},
      {key, L"InstallPath", dir},
      {key, L"ModelID", L"SX-100"},
      {key, L"Profile", dir + L"\\sxmodels.ini"},
      {key, L"LocalMonitoringTimer", L"5,10"},  // the second of two lines
      {key, L"NetworkMonitoringTimer", L"30,60"},
      {key, L"STMSRV_NAME", dir + L"\\statsvc.exe"},  // WINNT, not WIN9X
      {key, L"V_SRUN", dir + L"\\statrun.exe"},
      {key, L"V_SICN", dir + L"\\traylet.exe"},
      {key, L"SAgentControlDll", dir + L"\\sxagent.dll"},  // BUILD64
      {key, L"ADDNETWORK_NAME", L"Sample \"Network\" Setup"},
      {key, L"INKMONITOR_NAME", dir + L"\\sxinkmon.exe"},
      {key + L"\\InkOrder", L"InkTankType", L"SXI-10"},
      {key + L"\\Menu", L"920", dir + L"\\sxuty.dll /U1"},
      {key + L"\\Menu", L"924", L"%s\\sxupdate.exe /CHECK"},
      {L"Software\\VELMO\\Tesk\\Profile", L"SX-200", dir + L"\\sxmodels.ini"},
  };
  for (const Text& t : texts)
    EXPECT_EQ(t.expected, GetPrivateRegString(t.keyPath, t.name, printer)) << Narrow(t.name.c_str());

  struct Number {
    const wchar_t* name;
    DWORD expected;
  };
  for (const Number& n : {Number{L"QVAPI_VERSION", 1}, Number{L"Timer", 10},
                          Number{L"SAgentType", 0}})
    EXPECT_EQ(n.expected, GetPrivateRegDword(key, n.name, printer)) << Narrow(n.name);

  EXPECT_EQ(dir + L"\\sxmodels.ini", GetModelDataFile(kDriver, L"SX-100", printer));
  EXPECT_EQ(dir + L"\\monicore.dll", GetPrinterModulePath(kDriver, L"SX-100", printer));
}

// The spooler keeps an installed file that a running program holds loaded
// while reporting success; the installer must still replace it.
TEST(KitInstall, ReplacesADriverFileThatIsLoaded) {
  auto drv = GetDriver3(L"Sample Inkjet Local");
  ASSERT_TRUE(drv);
  const std::wstring installed = DirOf(drv->pDriverPath) + L"\\drvaux.dll";
  HMODULE held = LoadLibraryW(installed.c_str());
  ASSERT_NE(nullptr, held);

  // A copy of the build's kit whose drvaux.dll differs by one trailing byte.
  namespace fs = std::filesystem;
  const fs::path bin = ProgramDir();
  const fs::path kit = fs::temp_directory_path() / ("kitinstall_test_" + std::to_string(GetCurrentProcessId()));
  fs::remove_all(kit);
  fs::create_directories(kit / "sampledriver");
  for (const char* f : {"kitinstall.exe", "sxdrv.dll", "drvaux.dll", "monicore.dll",
                        "sampledriver/sxdriver.ini", "sampledriver/sxinstall.dat",
                        "sampledriver/sxmodels.ini"})
    fs::copy_file(bin / f, kit / f);
  std::ofstream(kit / "drvaux.dll", std::ios::binary | std::ios::app) << 'X';

  EXPECT_EQ(0u, RunKitInstall(kit.wstring()));
  EXPECT_EQ(ReadFileBytes((kit / "drvaux.dll").wstring()), ReadFileBytes(installed));
  // And back to the build's own file, the changed one now being loaded.
  FreeLibrary(held);
  held = LoadLibraryW(installed.c_str());
  EXPECT_EQ(0u, RunKitInstall());
  EXPECT_EQ(ReadFileBytes((bin / "drvaux.dll").wstring()), ReadFileBytes(installed));

  if (held) FreeLibrary(held);
  std::error_code ignored;
  fs::remove_all(kit, ignored);
}

// Ordinals 4, 11 and 7 of the installed driver access module read what the
// test wrote to the machine-wide registry; every other ordinal answers 12.
class DrvAux : public ::testing::Test {
 protected:
  void SetUp() override {
    auto drv = GetDriver3(L"Sample Inkjet Local");
    ASSERT_TRUE(drv);
    m_module = LoadLibraryW((DirOf(drv->pDriverPath) + L"\\drvaux.dll").c_str());
    ASSERT_NE(nullptr, m_module);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const wchar_t text[] = L"read through drvaux";
    RegSetValueExW(key, L"Probe", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text));
    RegCloseKey(key);
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey);
    if (m_module) FreeLibrary(m_module);
  }
  FARPROC Ordinal(int n) { return GetProcAddress(m_module, MAKEINTRESOURCEA(n)); }

  static constexpr const wchar_t* kKey = L"Software\\VELMO\\KitInstallTest";
  HMODULE m_module = nullptr;
};

TEST_F(DrvAux, RegistryOrdinalsReadAValue) {
  auto open = reinterpret_cast<PFN_DrvAuxOpenKey>(Ordinal(4));
  auto query = reinterpret_cast<PFN_DrvAuxQueryValue>(Ordinal(11));
  auto close = reinterpret_cast<PFN_DrvAuxCloseKey>(Ordinal(7));
  ASSERT_TRUE(open && query && close);

  HKEY key = nullptr;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND,
            open(HKEY_LOCAL_MACHINE, L"Software\\VELMO\\KitInstallTest\\Missing", 0, KEY_READ, &key));
  ASSERT_EQ(ERROR_SUCCESS, open(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key));
  DWORD type = 0, size = 0;
  ASSERT_EQ(ERROR_SUCCESS, query(key, L"Probe", nullptr, &type, nullptr, &size));
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  std::vector<wchar_t> text(size / sizeof(wchar_t) + 1);
  ASSERT_EQ(ERROR_SUCCESS,
            query(key, L"Probe", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size));
  EXPECT_STREQ(L"read through drvaux", text.data());
  EXPECT_EQ(ERROR_SUCCESS, close(key));
}

TEST_F(DrvAux, OtherOrdinalsAnswerAbsent) {
  for (int n = 1; n <= 20; ++n) {
    if (n == 4 || n == 7 || n == 11) continue;
    auto fn = reinterpret_cast<PFN_DrvAuxAbsent>(Ordinal(n));
    ASSERT_NE(nullptr, fn) << "ordinal " << n;
    EXPECT_EQ(kDrvAuxAbsent, fn()) << "ordinal " << n;
  }
  EXPECT_EQ(nullptr, Ordinal(21));
}

}  // namespace
