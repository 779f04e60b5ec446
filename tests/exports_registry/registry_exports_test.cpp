// The exports that keep a printer's monitoring key, called on monicore.dll of
// this build. The test driver's printer module (PrnDll) is a copy of that same
// monicore.dll, so creating an entry runs the real PrSetRegDefaultValue a
// second time, from the driver's folder, as it does for an installed driver.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/settings.h"
#include "kit/spool/kitspool.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_paths.h"
#include "tests/support/tray_driver.h"

namespace {

// The two drivers differ only in their install data: kDriver's install file adds a Profile value
// pointing at ser_models.ini in the driver's folder, while kDriverN's install file writes
// InstallPath alone.
constexpr wchar_t kDriver[] = L"SER Test Driver";
constexpr wchar_t kDriverN[] = L"SER Test Driver N";  // no model data file
constexpr wchar_t kPrinter[] = L"SER Printer A";
constexpr wchar_t kPrinterN[] = L"SER Printer N";
constexpr wchar_t kPort[] = L"LPT1:";
constexpr wchar_t kModel[] = L"SER-1";
// Sentinel that Value returns when a key or value cannot be read, so expecting kMissing asserts
// that a value is absent. It must differ from every DWORD the tests expect to be written.
constexpr DWORD kMissing = 0xDEADBEEF;

using SetRegDefaultValueFn = LONG(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
using ReleaseRegistryFn = LONG(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);

using stmtest::ProgramFolder;

// Returns every monitoring key found under the printer's name. The tests expect exactly one after
// an entry is created and none after the failing cases.
std::vector<std::wstring> EntriesNamed(const std::wstring& name) { return stmtest::MonitoringKeysNamed(name); }
void DeleteEntries(const std::wstring& name) { stmtest::DeleteMonitoringKeys(name); }

// Opens the path under HKEY_CURRENT_USER. A missing key and a missing value both yield kMissing,
// so a caller cannot tell the two apart.
DWORD Value(const std::wstring& path, const wchar_t* name) {
  CRegistryKey key;
  return key.Open(HKEY_CURRENT_USER, path.c_str()) ? key.ReadDword(name, kMissing) : kMissing;
}

class RegistryExports : public ::testing::Test {
 protected:
  // Builds a driver package in a scratch folder, installs both drivers, and adds both printers on
  // the same port. ser_prn.dll is a copy of monicore.dll and ser_aux.dll is a copy of drvaux.dll,
  // so PrnDll and VEAUDF0164 in the data files name real modules.
  static void SetUpTestSuite() {
    s_src = new stmtest::ScratchDir(L"ser");
    const std::wstring bin = ProgramFolder();
    ASSERT_TRUE(CopyFileW((bin + L"monicore.dll").c_str(), Src(L"ser_prn.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((bin + L"drvaux.dll").c_str(), Src(L"ser_aux.dll").c_str(), FALSE));
    // Driver, UI and the N driver's file are one-byte placeholders; nothing in these tests loads
    // them.
    for (const wchar_t* name : {L"ser_drv.txt", L"ser_ui.txt", L"sern_drv.txt"}) Write(name, "x");
    Write(L"ser.dat",
          "[User Mode Printer Driver Information]\r\nSADatI=ser_inst.dat\r\nVEAUDF0164=ser_aux.dll\r\n");
    // The Profile line is what makes kDriver's model data file ser_models.ini reachable from the
    // installed driver's folder. sern_inst.dat below has no such line.
    Write(L"ser_inst.dat",
          "[Install]\r\n"
          "REGPATH = DRV, \"HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Driver\\SER Test Driver\"\r\n"
          "REGENTER = DRV, InstallPath, DRIVERDIR\r\n"
          "REGENTER = DRV, Profile, DRIVERDIR + \"\\ser_models.ini\"\r\n");
    // ITEMNUM=2 while three ITEM lines follow. The first test expects Notify\012 and Notify\011 to
    // be 1 and Notify\009 to be missing, so only the first ITEMNUM items listed are written.
    Write(L"ser_models.ini",
          "[SER-1]\r\nPrnDll=ser_prn.dll\r\nSoundNotifyEnable=1\r\nTrayIconEnable=1\r\n"
          "TrayIconSelected=2\r\nITEMNUM=2\r\nITEM012=1\r\nITEM011=1\r\nITEM009=1\r\n");
    Write(L"sern.dat",
          "[User Mode Printer Driver Information]\r\nSADatI=sern_inst.dat\r\nVEAUDF0164=ser_aux.dll\r\n");
    Write(L"sern_inst.dat",
          "[Install]\r\n"
          "REGPATH = DRV, \"HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Driver\\SER Test Driver N\"\r\n"
          "REGENTER = DRV, InstallPath, DRIVERDIR\r\n");

    kitspool::DriverFiles a;
    a.name = kDriver;
    a.driverPath = Src(L"ser_drv.txt");
    a.dataFile = Src(L"ser.dat");
    a.configFile = Src(L"ser_ui.txt");
    for (const wchar_t* name : {L"ser_inst.dat", L"ser_models.ini", L"ser_prn.dll", L"ser_aux.dll"})
      a.dependentFiles.push_back(Src(name));
    kitspool::DriverFiles n;
    n.name = kDriverN;
    n.driverPath = Src(L"sern_drv.txt");
    n.dataFile = Src(L"sern.dat");
    // The N driver reuses its driver file as its configuration file.
    n.configFile = Src(L"sern_drv.txt");
    n.dependentFiles = {Src(L"sern_inst.dat"), Src(L"ser_aux.dll")};
    ASSERT_EQ(kitspool::InstallDriver(a), 0u);
    ASSERT_EQ(kitspool::InstallDriver(n), 0u);
    ASSERT_EQ(kitspool::AddPrinter(kPrinter, kDriver, kPort), 0u);
    ASSERT_EQ(kitspool::AddPrinter(kPrinterN, kDriverN, kPort), 0u);
    // Captured after installation, with a trailing backslash, so Loaded can append a file name and
    // look up the spooler's installed copies rather than the scratch files.
    s_driverDir = kitspool::InstalledDriverDirectory() + L"\\";
  }

  // Teardown runs in dependency order: monitoring keys first, then printers, then drivers, because
  // a driver still used by a printer cannot be deleted.
  static void TearDownTestSuite() {
    DeleteEntries(kPrinter);
    DeleteEntries(kPrinterN);
    kitspool::DeletePrinter(kPrinter);
    kitspool::DeletePrinter(kPrinterN);
    kitspool::DeleteDriver(kDriver);
    kitspool::DeleteDriver(kDriverN);
    delete s_src;
    s_src = nullptr;
  }

  // monicore.dll of this build, loaded and unloaded around each test, so
  // each test starts with a fresh printer information record.
  void SetUp() override {
    // Keys are cleared before loading, so each test starts with no entry even if an earlier test
    // failed midway.
    DeleteEntries(kPrinter);
    DeleteEntries(kPrinterN);
    // The altered search path makes the modules this library depends on resolve from the program
    // folder that holds it.
    m_module = LoadLibraryExW((ProgramFolder() + L"monicore.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(m_module, nullptr);
    SetRegDefaultValue = reinterpret_cast<SetRegDefaultValueFn>(GetProcAddress(m_module, "PrSetRegDefaultValue"));
    ReleaseRegistry = reinterpret_cast<ReleaseRegistryFn>(GetProcAddress(m_module, "PrReleaseRegistry"));
    ASSERT_NE(SetRegDefaultValue, nullptr);
    ASSERT_NE(ReleaseRegistry, nullptr);
  }
  void TearDown() override {
    // A test may already have freed the module and set it to null, so the guard avoids freeing it
    // twice.
    if (m_module != nullptr) FreeLibrary(m_module);
    DeleteEntries(kPrinter);
    DeleteEntries(kPrinterN);
  }

  static std::wstring Src(const std::wstring& name) { return s_src->File(name); }
  static std::wstring Write(const std::wstring& name, const std::string& bytes) { return s_src->Write(name, bytes); }
  // True only if this process has that exact installed file mapped, for example because the export
  // still holds it.
  static bool Loaded(const wchar_t* driverFile) { return GetModuleHandleW((s_driverDir + driverFile).c_str()) != nullptr; }

  // The static inline members are shared by the suite-level setup and teardown and by every test.
  static inline stmtest::ScratchDir* s_src = nullptr;
  static inline std::wstring s_driverDir;
  HMODULE m_module = nullptr;
  SetRegDefaultValueFn SetRegDefaultValue = nullptr;
  ReleaseRegistryFn ReleaseRegistry = nullptr;
};

TEST_F(RegistryExports, NewEntryGetsItsDefaultsFromThePrinterModule) {
  // PrReleaseRegistry writes nothing itself: the defaults below come from the
  // printer module that creating the entry called.
  ASSERT_EQ(ReleaseRegistry(kPrinter, kDriver, kPort, kModel), 0);
  const std::vector<std::wstring> entries = EntriesNamed(kPrinter);
  ASSERT_EQ(entries.size(), 1u);
  const std::wstring& entry = entries[0];
  const std::wstring notify = entry + L"\\Notify";
  struct Expect {
    std::wstring key;
    const wchar_t* name;
    DWORD value;
  } values[] = {{entry, L"Setting", 0},          {entry, L"Timer", 10},           {entry, L"SoundNotifyEnable", 1},
                {entry, L"TrayIconEnable", 1},   {entry, L"TrayIconSelected", 2}, {notify, L"012", 1},
                {notify, L"011", 1},             {notify, L"009", kMissing}};
  // Streaming the value name shows which row failed. Setting 0 and Timer 10 are not in
  // ser_models.ini.
  for (const Expect& e : values) EXPECT_EQ(Value(e.key, e.name), e.value) << e.name;
  EXPECT_FALSE(Loaded(L"ser_prn.dll"));  // unloaded once the defaults are written
  EXPECT_TRUE(Loaded(L"ser_aux.dll"));   // the record keeps its access module bound...

  // Unloading monicore releases ser_aux.dll. Clearing m_module keeps TearDown from freeing it
  // again.
  FreeLibrary(m_module);
  m_module = nullptr;
  EXPECT_FALSE(Loaded(L"ser_aux.dll"));  // ...until monicore is unloaded
}

TEST_F(RegistryExports, DefaultsAreWrittenAgainButUserNotifySwitchesStay) {
  ASSERT_EQ(SetRegDefaultValue(kPrinter, kDriver, kPort, kModel, nullptr), 0);
  ASSERT_EQ(EntriesNamed(kPrinter).size(), 1u);
  const std::wstring entry = EntriesNamed(kPrinter)[0];
  {
    // The inner scope closes both keys before the export writes to the same entry again.
    CRegistryKey key, notify;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, entry.c_str(), kRegFullAccess));
    ASSERT_TRUE(notify.Open(key.Handle(), L"Notify", kRegFullAccess));
    // Simulates user edits: a top-level default is turned off, one notify switch is turned off,
    // and another is deleted.
    key.WriteDword(L"SoundNotifyEnable", 0);
    notify.WriteDword(L"012", 0);
    notify.DeleteValue(L"011");
  }
  // The second call leaves one entry, not two. It restores the top-level SoundNotifyEnable to 1
  // and keeps the user's 012 at 0. The deleted 011 comes back as 1, because a missing switch is
  // written again.
  EXPECT_EQ(SetRegDefaultValue(kPrinter, kDriver, kPort, kModel, nullptr), 0);
  EXPECT_EQ(EntriesNamed(kPrinter), std::vector<std::wstring>{entry});
  EXPECT_EQ(Value(entry, L"SoundNotifyEnable"), 1u);
  EXPECT_EQ(Value(entry + L"\\Notify", L"012"), 0u);
  EXPECT_EQ(Value(entry + L"\\Notify", L"011"), 1u);

  // A model data file given by the caller is the one read.
  const std::wstring other =
      Write(L"other.ini", "[SER-1]\r\nSoundNotifyEnable=0\r\nTrayIconSelected=1\r\nITEMNUM=1\r\nITEM014=1\r\n");
  // other.ini has no TrayIconEnable line, and 0 is expected afterwards, so a value absent from the
  // caller's file is written as 0 rather than kept.
  EXPECT_EQ(SetRegDefaultValue(kPrinter, kDriver, kPort, kModel, other.c_str()), 0);
  EXPECT_EQ(Value(entry, L"SoundNotifyEnable"), 0u);
  EXPECT_EQ(Value(entry, L"TrayIconEnable"), 0u);
  EXPECT_EQ(Value(entry, L"TrayIconSelected"), 1u);
  EXPECT_EQ(Value(entry + L"\\Notify", L"014"), 1u);
}

// A driver process that loaded monicore from the driver's folder gets the same
// module back as printer module: the export then runs inside itself, on the
// same printer information record.
TEST_F(RegistryExports, PrinterModuleThatIsThisVeryModule) {
  // Swaps in the installed copy from the driver's folder. That copy is the same file that
  // ser_models.ini names as PrnDll.
  FreeLibrary(m_module);
  m_module = LoadLibraryExW((s_driverDir + L"ser_prn.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(m_module, nullptr);
  SetRegDefaultValue = reinterpret_cast<SetRegDefaultValueFn>(GetProcAddress(m_module, "PrSetRegDefaultValue"));
  ASSERT_NE(SetRegDefaultValue, nullptr);

  // The nested call writes the defaults of the driver's own model data file;
  // the outer call then writes those of the file its caller gave.
  const std::wstring other = Write(L"other.ini",
                                   "[SER-1]\r\nPrnDll=ser_prn.dll\r\nSoundNotifyEnable=0\r\nTrayIconSelected=1\r\n"
                                   "ITEMNUM=1\r\nITEM014=1\r\n");
  EXPECT_EQ(SetRegDefaultValue(kPrinter, kDriver, kPort, kModel, other.c_str()), 0);
  const std::vector<std::wstring> entries = EntriesNamed(kPrinter);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Value(entries[0], L"SoundNotifyEnable"), 0u);
  EXPECT_EQ(Value(entries[0], L"TrayIconSelected"), 1u);
  // 012 appears only in ser_models.ini and 014 appears only in other.ini, so both files were read
  // in one call.
  EXPECT_EQ(Value(entries[0] + L"\\Notify", L"012"), 1u);  // from the nested call
  EXPECT_EQ(Value(entries[0] + L"\\Notify", L"014"), 1u);
  // True here because m_module itself is that installed copy; TearDown frees it.
  EXPECT_TRUE(Loaded(L"ser_prn.dll"));  // still held by the test
}

TEST_F(RegistryExports, PrintersThatCannotBeServedFail) {
  // A printer name of 260 characters, used as one of the failing cases.
  const std::wstring longName(260, L'n');
  struct Case {
    const wchar_t* printer;
    const wchar_t* driver;
    const wchar_t* port;
    const wchar_t* model;
    // The expected return values of each export for the case; in these tests 1 means the call
    // failed.
    LONG setDefaults, release;
  } cases[] = {
      {kPrinter, L"SER No Such Driver", kPort, kModel, 1, 1},  // first: nothing bound yet
      {kPrinter, kDriver, L"", kModel, 1, 1},
      {kPrinter, kDriver, nullptr, kModel, 1, 1},
      {nullptr, kDriver, kPort, kModel, 1, 1},
      {kPrinter, kDriver, kPort, L"", 1, 1},
      {longName.c_str(), kDriver, kPort, kModel, 1, 1},
      {kPrinterN, kDriverN, kPort, L"SER-N", 1, 0},  // served, but no model data file: no entry
  };
  // Both exports get identical arguments in each case. The printer may be null, so the message
  // substitutes a placeholder.
  for (const Case& c : cases) {
    EXPECT_EQ(SetRegDefaultValue(c.printer, c.driver, c.port, c.model, nullptr), c.setDefaults)
        << (c.printer ? c.printer : L"(null)") << " " << c.driver;
    EXPECT_EQ(ReleaseRegistry(c.printer, c.driver, c.port, c.model), c.release)
        << (c.printer ? c.printer : L"(null)") << " " << c.driver;
  }
  // No case leaves an entry behind, not even the last one, where the release export returns 0.
  EXPECT_TRUE(EntriesNamed(kPrinter).empty());
  EXPECT_TRUE(EntriesNamed(kPrinterN).empty());
}

TEST_F(RegistryExports, SamplePrinterGetsTheSampleModelDefaults) {
  const wchar_t printer[] = L"Sample Inkjet Local";
  HANDLE h = nullptr;
  // The test runs only where the sample printer is installed, and is skipped otherwise.
  if (!OpenPrinterW(const_cast<wchar_t*>(printer), &h, nullptr)) GTEST_SKIP() << "sample printers not installed";
  ClosePrinter(h);
  // Recorded so that cleanup deletes the entry only if this test created it, leaving an existing
  // user entry in place.
  const bool hadEntry = !EntriesNamed(printer).empty();

  EXPECT_EQ(SetRegDefaultValue(printer, L"Sample Inkjet Driver", L"USB001", L"SX-100", nullptr), 0);
  const std::vector<std::wstring> entries = EntriesNamed(printer);
  ASSERT_EQ(entries.size(), 1u);
  const std::wstring notify = entries[0] + L"\\Notify";
  EXPECT_EQ(Value(entries[0], L"SoundNotifyEnable"), 1u);
  EXPECT_EQ(Value(entries[0], L"TrayIconEnable"), 1u);
  EXPECT_EQ(Value(entries[0], L"TrayIconSelected"), 0u);
  for (const wchar_t* item : {L"012", L"011", L"014", L"009"}) EXPECT_EQ(Value(notify, item), 1u) << item;
  // The sample model sets notify switch 501 to 0, unlike the four switches above.
  EXPECT_EQ(Value(notify, L"501"), 0u);
  if (!hadEntry) RegDeleteTreeW(HKEY_CURRENT_USER, entries[0].c_str());
}

}  // namespace
