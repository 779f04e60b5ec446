#include "sfs_fixture.h"

#include <gtest/gtest.h>

#include <cwchar>

#include "foundation/settings.h"
#include "kit/spool/kitspool.h"

namespace sfs {

// 'A' + index gives "SFS Printer A" for 0 through "SFS Printer H" for 7, the last of kPrinterCount
// printers.
std::wstring PrinterName(int index) { return std::wstring(L"SFS Printer ") + static_cast<wchar_t>(L'A' + index); }

namespace {

// ok keeps Install's result so that each test does not retry a failed install; dir is the
// spooler's driver folder once it is known.
struct Installed {
  stmtest::ScratchDir* source = nullptr;
  bool ok = false;
  std::wstring dir;
};
// Null until EnsureDrivers first runs; Cleanup then has nothing to tear down.
Installed* g_installed = nullptr;

// Monitoring entries go before their printers and printers before their drivers. Results are
// ignored, so this also clears a partial install or one that never happened.
void RemoveAll() {
  for (int i = 0; i < kPrinterCount; ++i) {
    DeleteEntriesNamed(kPrinterTargetKey, PrinterName(i));
    kitspool::DeletePrinter(PrinterName(i));
  }
  DeleteEntriesNamed(kPrinterTargetKey, kPrinterN);
  kitspool::DeletePrinter(kPrinterN);
  kitspool::DeleteDriver(kDriver);
  kitspool::DeleteDriver(kDriverN);
}

class Cleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    if (g_installed == nullptr) return;
    RemoveAll();
    delete g_installed->source;
    delete g_installed;
    g_installed = nullptr;
    ResetPrnRecord();
  }
};
// Adding the environment during static initialization registers it before any test runs; gtest
// calls its TearDown after the last test.
[[maybe_unused]] ::testing::Environment* const g_cleanup = ::testing::AddGlobalTestEnvironment(new Cleanup);

bool Install() {
  const stmtest::ScratchDir& src = *g_installed->source;
  const std::wstring bin = ProgramFolder();
  // The built modules are copied under the names that the data and model files below refer to.
  if (!CopyFileW((bin + L"sfsaux.dll").c_str(), src.File(L"sfs_aux.dll").c_str(), FALSE) ||
      !CopyFileW((bin + L"sfsprn.dll").c_str(), src.File(L"sfs_prn.dll").c_str(), FALSE)) {
    return false;
  }
  // Main and configuration modules are placeholders: the spooler only copies them.
  for (const wchar_t* name : {L"sfs_drv.txt", L"sfs_ui.txt", L"sfsn_drv.txt", L"sfs_res.dll"}) src.Write(name, "x");
  src.Write(L"sfs.dat",
            "[User Mode Printer Driver Information]\r\nSADatI=sfs_inst.dat\r\nVEAUDF0164=sfs_aux.dll\r\n");
  src.Write(L"sfs_inst.dat",
            "[Install]\r\n"
            "REGPATH = DRV, \"HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Driver\\SFS Test Driver\"\r\n"
            "REGENTER = DRV, InstallPath, DRIVERDIR\r\n"
            "REGENTER = DRV, Profile, DRIVERDIR + \"\\sfs_models.ini\"\r\n");
  // Besides SFS-1, the models cover a printer module that does not exist, one without the expected
  // export (sfs_aux.dll), and one that is only a placeholder file holding "x".
  src.Write(L"sfs_models.ini",
            "[Language]\r\nEnUs=9,1\r\n[EnUs]\r\nResDll=sfs_res.dll\r\n"
            "[SFS-1]\r\nPrnDll=sfs_prn.dll\r\nBmpDll=sfs_bmp.dll\r\nUTILITY=sfsuty.exe\r\n"
            "SoundNotifyEnable=1\r\nTrayIconEnable=1\r\nTrayIconSelected=2\r\n"
            "ITEMNUM=2\r\nITEM012=1\r\nITEM011=0\r\nITEM009=1\r\n"
            "[SFS-NOMOD]\r\nPrnDll=sfs_absent.dll\r\n"
            "[SFS-NOEXP]\r\nPrnDll=sfs_aux.dll\r\n"
            "[SFS-BAD]\r\nPrnDll=sfs_res.dll\r\n");
  // The script for kDriverN sets no Profile, so that driver has no model data file.
  src.Write(L"sfsn.dat",
            "[User Mode Printer Driver Information]\r\nSADatI=sfsn_inst.dat\r\nVEAUDF0164=sfs_aux.dll\r\n");
  src.Write(L"sfsn_inst.dat",
            "[Install]\r\n"
            "REGPATH = DRV, \"HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Driver\\SFS Test Driver N\"\r\n"
            "REGENTER = DRV, InstallPath, DRIVERDIR\r\n");

  kitspool::DriverFiles a;
  a.name = kDriver;
  a.driverPath = src.File(L"sfs_drv.txt");
  a.dataFile = src.File(L"sfs.dat");
  a.configFile = src.File(L"sfs_ui.txt");
  // The scripts, model file and modules are passed as dependent files so that they reach the
  // installed driver folder.
  for (const wchar_t* name : {L"sfs_inst.dat", L"sfs_models.ini", L"sfs_aux.dll", L"sfs_prn.dll", L"sfs_res.dll"}) {
    a.dependentFiles.push_back(src.File(name));
  }
  kitspool::DriverFiles n;
  n.name = kDriverN;
  n.driverPath = src.File(L"sfsn_drv.txt");
  n.dataFile = src.File(L"sfsn.dat");
  n.configFile = src.File(L"sfsn_drv.txt");
  n.dependentFiles = {src.File(L"sfsn_inst.dat"), src.File(L"sfs_aux.dll")};
  // Stops at the first refusal; EnsureDrivers caches false, and Cleanup still removes whatever was
  // added.
  if (kitspool::InstallDriver(a) != 0 || kitspool::InstallDriver(n) != 0) return false;
  for (int i = 0; i < kPrinterCount; ++i) {
    if (kitspool::AddPrinter(PrinterName(i), kDriver, kPort) != 0) return false;
  }
  if (kitspool::AddPrinter(kPrinterN, kDriverN, kPort) != 0) return false;
  // An empty folder counts as a failed install.
  g_installed->dir = kitspool::InstalledDriverDirectory();
  return !g_installed->dir.empty();
}

}  // namespace

bool EnsureDrivers() {
  // Later calls return the cached result without reinstalling, even after a failure.
  if (g_installed != nullptr) return g_installed->ok;
  g_installed = new Installed;
  g_installed->source = new stmtest::ScratchDir(kScratchPrefix);
  RemoveAll();  // leftovers of an interrupted run
  g_installed->ok = Install();
  return g_installed->ok;
}

std::wstring DriverDir() { return g_installed != nullptr ? g_installed->dir : std::wstring(); }

// Calls defaults to 0, so a module that was never called reads as zero calls; the other reads use
// the header's default.
DWORD PrnCalls() { return ReadDword(kPrnRecordKey, L"Calls", 0); }
std::wstring PrnArg(const wchar_t* name) { return ReadText(kPrnRecordKey, name); }
DWORD PrnDataFileGiven() { return ReadDword(kPrnRecordKey, L"DataFileGiven"); }

// The ASSERT macros return only from this void helper, not from the calling test.
void SetPrnResult(DWORD result) {
  CRegistryKey key;
  ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kPrnRecordKey));
  ASSERT_TRUE(key.WriteDword(L"Result", result));
}

// Removes the record key with its values first, then tries the shared parent, which goes only when
// it is empty.
void ResetPrnRecord() {
  DeleteKey(kPrnRecordKey);
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\VELMO\\TeskTest");  // only when empty
}

std::wstring EntryPath(const wchar_t* targetKey, unsigned index) {
  wchar_t sub[32];
  // %016u pads with zeros to 16 digits, so index 3 gives "P0000000000000003"; 32 characters fit
  // the widest unsigned.
  swprintf(sub, 32, L"P%016u", index);
  return std::wstring(targetKey) + L"\\" + sub;
}

// Probes upward from `from` and returns the first index without a key; gaps below `from` are not
// considered.
unsigned LowestFreeIndex(const wchar_t* targetKey, unsigned from) {
  unsigned index = from;
  while (KeyExists(EntryPath(targetKey, index))) ++index;
  return index;
}

// Create also opens an existing key, so existing values of an entry are overwritten; a failed
// Create is only reported, and the path is still returned.
std::wstring MakeEntry(const wchar_t* targetKey, unsigned index, const wchar_t* name) {
  const std::wstring path = EntryPath(targetKey, index);
  CRegistryKey key;
  EXPECT_TRUE(key.Create(HKEY_CURRENT_USER, path.c_str()));
  if (name != nullptr) key.WriteString(L"Name", name);
  key.WriteDword(L"Setting", 0);
  return path;
}

bool KeyExists(const std::wstring& path) {
  CRegistryKey key;
  return key.Open(HKEY_CURRENT_USER, path.c_str());
}

void DeleteKey(const std::wstring& path) { RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()); }

// Returns missing both when the key is absent and when ReadDword falls back.
DWORD ReadDword(const std::wstring& path, const wchar_t* name, DWORD missing) {
  CRegistryKey key;
  if (!key.Open(HKEY_CURRENT_USER, path.c_str())) return missing;
  return key.ReadDword(name, missing);
}

std::wstring ReadText(const std::wstring& path, const wchar_t* name) {
  CRegistryKey key;
  if (!key.Open(HKEY_CURRENT_USER, path.c_str())) return {};
  return key.ReadString(name);
}

}  // namespace sfs
