// Driver files, driver settings and the driver access module, against test
// drivers and a printer installed into the spooler for this program.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/datreader.h"
#include "foundation/drvaux.h"
#include "foundation/drvfiles.h"
#include "foundation/modelfiles.h"
#include "kit/spool/kitspool.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_paths.h"

namespace {

constexpr wchar_t kDriverA[] = L"FDT Test Driver A";
constexpr wchar_t kDriverB[] = L"FDT Test Driver B";
constexpr wchar_t kPrinterA[] = L"FDT Test Printer A";
// Key paths of the DRV REGPATH lines in the two install scripts below, without their
// HKEY_LOCAL_MACHINE root; the setting lookups answer these from the script.
constexpr wchar_t kKeyA[] = L"Software\\VELMO\\Tesk\\Driver\\FDT Test Driver A";
constexpr wchar_t kKeyB[] = L"Software\\VELMO\\Tesk\\Driver\\FDT Test Driver B";
// The answer of the DWORD lookups when there is no number: all 32 bits set.
const DWORD kNone = static_cast<DWORD>(-1);

using stmtest::ProgramFolder;
using stmtest::ScratchDir;

// Scratch folders of these tests start with "fdt".
constexpr wchar_t kScratch[] = L"fdt";

// 300 characters, more than the 259 that FitsFixedText accepts, so GetPrivateRegString returns it
// whole while the fixed-buffer lookups refuse it.
const std::string kLongText(300, 'L');

// Driver A: every setting; printer A on LPT1:. Driver B: a profile that is
// missing (the profile table answers), no library generation, an install
// path that does not exist, an access module without ordinal 20.
class DriverFixture : public ::testing::Test {
 protected:
  // The source files must exist before InstallDriver copies them, and s_dir can only be read once
  // a driver is installed, so the steps run in this order.
  static void SetUpTestSuite() {
    s_src = new ScratchDir(kScratch);
    const ScratchDir& src = *s_src;
    const std::wstring bin = ProgramFolder();
    // The access modules are real libraries built beside the test program; every other driver file
    // is a one-byte placeholder, since only its name and presence matter here.
    ASSERT_TRUE(CopyFileW((bin + L"fdtaux_ok.dll").c_str(), src.File(L"fdtaux_ok.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((bin + L"fdtaux_missing.dll").c_str(),
                          src.File(L"fdtaux_missing.dll").c_str(), FALSE));
    for (const wchar_t* name : {L"fdta_drv.dll", L"fdta_ui.dll", L"fdta_res_ja.dll",
                                L"fdta_res_en.dll", L"fdta_help.txt", L"fdtb_drv.dll"}) {
      src.Write(name, "x");
    }
    // SADatI names the install script and VEAUDF0164 the access module that DrvAuxBindByPrinter
    // loads for driver A.
    src.Write(L"fdta.dat",
              "[User Mode Printer Driver Information]\r\n"
              "SADatI=fdta_inst.dat\r\nVEAUDF0164=fdtaux_ok.dll\r\n");
    // One script covers quoted and unquoted text, a hex number, DRIVERDIR expressions, two Build
    // lines told apart by BUILD64 and BUILD32, an overlong text, a file that exists and one that
    // does not, and a PROFILE entry that loses to the DRV Profile because that file exists.
    src.Write(L"fdta_inst.dat",
              "; test driver A\r\n[Install]\r\n"
              "REGPATH = DRV, \"HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Driver\\FDT Test Driver A\"\r\n"
              "REGPATH = PROFILE, HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Profile\r\n"
              "REGENTER = DRV, QVAPI32, \"QVAPI3.DLL\"\r\n"
              "REGENTER = DRV, QVAPI_VERSION, 0x3\r\n"
              "REGENTER = DRV, InstallPath, DRIVERDIR\r\n"
              "REGENTER = DRV, ModelID, \"FDT-1\"\r\n"
              "REGENTER = DRV, Profile, DRIVERDIR + \"\\fdta_models.ini\"\r\n"
              "REGENTER = DRV, Build, \"x64\", BUILD64\r\n"
              "REGENTER = DRV, Build, \"x86\", BUILD32\r\n"
              "REGENTER = DRV, TooLong, \"" + kLongText + "\"\r\n"
              "REGENTER = DRV, Help, DRIVERDIR + \"\\fdta_help.txt\"\r\n"
              "REGENTER = DRV, Gone, DRIVERDIR + \"\\fdta_absent.txt\"\r\n"
              "REGENTER = PROFILE, \"FDT-1\", \"C:\\elsewhere.ini\"\r\n");
    // Only the resource libraries are written; fdta_prn.dll and fdta_bmp.dll are not, yet
    // ModelDataFileAndModules expects their paths, so those paths come from these lines without a
    // check that the files exist.
    src.Write(L"fdta_models.ini",
              "[FDT-1]\r\nPrnDll=fdta_prn.dll\r\nBmpDll=fdta_bmp.dll\r\n"
              "[Language]\r\nFdtJa=11,1\r\nFdtEnUs=9,1\r\n"
              "[FdtJa]\r\nResDll=fdta_res_ja.dll\r\n[FdtEnUs]\r\nResDll=fdta_res_en.dll\r\n");
    src.Write(L"fdtb.dat",
              "[User Mode Printer Driver Information]\r\n"
              "SADatI=fdtb_inst.dat\r\nVEAUDF0164=fdtaux_missing.dll\r\n");
    // fdtb_models.ini is never written, yet the profile table entry for FDT-2 is still the
    // expected answer once the DRV Profile file proves absent.
    src.Write(L"fdtb_inst.dat",
              "[Install]\r\n"
              "REGPATH = DRV, HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Driver\\FDT Test Driver B\r\n"
              "REGPATH = PROFILE, HKEY_LOCAL_MACHINE\\Software\\VELMO\\Tesk\\Profile\r\n"
              "REGENTER = DRV, InstallPath, \"C:\\fdt_no_such_folder\\\"\r\n"
              "REGENTER = DRV, Profile, DRIVERDIR + \"\\fdtb_absent.ini\"\r\n"
              "REGENTER = PROFILE, \"FDT-2\", DRIVERDIR + \"\\fdtb_models.ini\"\r\n");

    kitspool::DriverFiles a;
    a.name = kDriverA;
    a.driverPath = src.File(L"fdta_drv.dll");
    a.dataFile = src.File(L"fdta.dat");
    a.configFile = src.File(L"fdta_ui.dll");
    for (const wchar_t* name : {L"fdta_inst.dat", L"fdta_models.ini", L"fdta_res_ja.dll",
                                L"fdta_res_en.dll", L"fdta_help.txt", L"fdtaux_ok.dll"}) {
      // The install script, models file and access module go in as dependent files so that they
      // land in the spooler's driver directory beside fdta.dat.
      a.dependentFiles.push_back(src.File(name));
    }
    // A zero return is the success answer of InstallDriver and AddPrinter.
    ASSERT_EQ(kitspool::InstallDriver(a), 0u);
    ASSERT_EQ(kitspool::AddPrinter(kPrinterA, kDriverA, L"LPT1:"), 0u);

    kitspool::DriverFiles b;
    b.name = kDriverB;
    b.driverPath = src.File(L"fdtb_drv.dll");
    b.dataFile = src.File(L"fdtb.dat");
    // Driver B reuses its driver file as its configuration file; no test reads it.
    b.configFile = src.File(L"fdtb_drv.dll");
    b.dependentFiles = {src.File(L"fdtb_inst.dat"), src.File(L"fdtaux_missing.dll")};
    ASSERT_EQ(kitspool::InstallDriver(b), 0u);
    s_dir = kitspool::InstalledDriverDirectory();
  }

  // The printer goes first, since the spooler keeps a driver that a printer still uses.
  static void TearDownTestSuite() {
    kitspool::DeletePrinter(kPrinterA);
    kitspool::DeleteDriver(kDriverA);
    kitspool::DeleteDriver(kDriverB);
    delete s_src;
    s_src = nullptr;
  }

  // Joins with a backslash because s_dir carries no trailing one, as the InstallPath case of
  // SettingsComeFromTheInstallScript shows.
  static std::wstring InDriverDir(const std::wstring& name) { return s_dir + L"\\" + name; }

  static inline ScratchDir* s_src = nullptr;
  static inline std::wstring s_dir;  // the spooler's folder of installed driver files
};

// A spooler answer that grows between the size query and the fill, as when
// another program adds a driver at that moment: asked again, up to four fills.
TEST(SpoolerBuffer, AnAnswerThatGrewMeanwhileIsAskedForAgain) {
  // Growths counts how often the answer grows during a fill call; with four the helper gives up,
  // so it makes at most four fill calls after the size query.
  const struct {
    int growths;
    bool ok;
  } cases[] = {{0, true}, {1, true}, {3, true}, {4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.growths << " growths");
    // Trace for one growth: the query with no buffer answers 100; the fill with 100 bytes grows
    // the answer to 140 and fails; the fill with 140 bytes succeeds.
    DWORD size = 100;
    int growths = c.growths;
    std::vector<BYTE> buffer;
    // The callback keeps the spooler's rule: with no buffer or a growing answer it reports the
    // needed size and ERROR_INSUFFICIENT_BUFFER.
    const bool ok = FillSpoolerBuffer(buffer, [&](BYTE* data, DWORD given, DWORD* needed) -> BOOL {
      if (data != nullptr && given >= size && growths == 0) {
        // Marking the last byte proves the kept buffer is the one from the successful call and is
        // sized exactly.
        data[size - 1] = 0x5A;
        return TRUE;
      }
      if (data != nullptr) {
        --growths;
        size += 40;
      }
      *needed = size;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    });
    EXPECT_EQ(c.ok, ok);
    if (c.ok) {
      // Three growths end at 100 + 3 × 40 = 220 bytes, the size the buffer must have.
      ASSERT_EQ(size, buffer.size());
      EXPECT_EQ(0x5A, buffer.back()) << "filled by the last call";
    }
  }
  // Nothing to answer, and a failure that is not about the size.
  std::vector<BYTE> buffer(3);
  // A query that succeeds outright means there is nothing to answer: the buffer, three bytes
  // before, comes back empty.
  EXPECT_TRUE(FillSpoolerBuffer(buffer, [](BYTE*, DWORD, DWORD*) -> BOOL { return TRUE; }));
  EXPECT_TRUE(buffer.empty());
  // Any other error ends the loop with failure, even though a needed size was given.
  EXPECT_FALSE(FillSpoolerBuffer(buffer, [](BYTE*, DWORD, DWORD* needed) -> BOOL {
    *needed = 10;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }));
}

TEST_F(DriverFixture, FilesAreFoundByPrinterAndByDriver) {
  CDriverFiles byPrinter;
  CDriverFiles byDriver;
  ASSERT_TRUE(GetDriverFilesByPrinter(kPrinterA, byPrinter));
  ASSERT_TRUE(GetDriverFilesByDriver(kDriverA, byDriver));
  // Both lookups must agree on the driver directory and on where the data and install script files
  // sit in it.
  for (const CDriverFiles* f : {&byPrinter, &byDriver}) {
    EXPECT_EQ(f->driverDir, s_dir);
    EXPECT_EQ(f->dataFile, InDriverDir(L"fdta.dat"));
    EXPECT_EQ(f->installDataFile, InDriverDir(L"fdta_inst.dat"));
  }
  CDriverFiles none;
  EXPECT_FALSE(GetDriverFilesByPrinter(L"FDT No Such Printer", none));
  // Names compare exactly, so a change in letter case alone finds nothing.
  EXPECT_FALSE(GetDriverFilesByDriver(L"fdt test driver a", none));  // names match exactly
  EXPECT_FALSE(GetDriverFilesByDriver(L"", none));

  std::wstring driver, port;
  ASSERT_TRUE(GetPrinterDriverAndPort(kPrinterA, driver, port));
  EXPECT_EQ(driver, kDriverA);
  EXPECT_EQ(port, L"LPT1:");
  // An unknown printer gives an empty name, not a failure code.
  EXPECT_EQ(GetPrinterDriverName(kPrinterA), kDriverA);
  EXPECT_EQ(GetPrinterDriverName(L"FDT No Such Printer"), L"");
}

TEST_F(DriverFixture, SettingsComeFromTheInstallScript) {
  struct Case {
    const wchar_t* name;
    std::wstring text;
    DWORD number;
  };
  // Each setting answers in one form only: a number entry gives "" to the string lookups and a
  // string entry gives kNone to the DWORD lookups. Names ignore case ("qvapi_version");
  // InstallPath is DRIVERDIR evaluated; Build expects the line whose BUILD64 condition holds.
  const Case cases[] = {
      {L"QVAPI32", L"QVAPI3.DLL", kNone},
      {L"qvapi_version", L"", 3},
      {L"InstallPath", s_dir, kNone},
      {L"ModelID", L"FDT-1", kNone},
      {L"Build", L"x64", kNone},
      {L"Missing", L"", kNone},
  };
  for (const Case& c : cases) {
    // The by-printer and by-driver lookups must answer alike, in both forms.
    EXPECT_EQ(GetPrivateRegString(kKeyA, c.name, kPrinterA), c.text) << c.name;
    EXPECT_EQ(GetPrivateRegDword(kKeyA, c.name, kPrinterA), c.number) << c.name;
    EXPECT_EQ(GetPrivateRegStringByDriver(kKeyA, c.name, kDriverA), c.text) << c.name;
    EXPECT_EQ(GetPrivateRegDwordByDriver(kKeyA, c.name, kDriverA), c.number) << c.name;
  }
  // Another driver's key, an unknown printer or driver, empty arguments.
  EXPECT_EQ(GetPrivateRegString(kKeyB, L"QVAPI32", kPrinterA), L"");
  EXPECT_EQ(GetPrivateRegString(kKeyA, L"QVAPI32", L"FDT No Such Printer"), L"");
  EXPECT_EQ(GetPrivateRegDwordByDriver(kKeyA, L"QVAPI_VERSION", L"FDT No Such Driver"), kNone);
  EXPECT_EQ(GetPrivateRegString(L"", L"QVAPI32", kPrinterA), L"");
  EXPECT_EQ(GetPrivateRegString(kKeyA, L"", kPrinterA), L"");
  EXPECT_EQ(GetPrivateRegString(kKeyA, L"QVAPI32", L""), L"");
  // A long value is answered whole; the fixed-buffer lookups refuse it.
  EXPECT_EQ(GetPrivateRegString(kKeyA, L"TooLong", kPrinterA).size(), kLongText.size());
  // GetDriverString goes through a fixed buffer, so the same 300-character value comes back empty.
  EXPECT_EQ(GetDriverString(L"TooLong", kDriverA, kPrinterA), L"");

  // QVAPI_VERSION 0x3 gives generation 3; the printer name is optional, and driver B, whose script
  // has no such line, gives 0.
  EXPECT_EQ(GetLibraryGeneration(kDriverA, kPrinterA), 3u);
  EXPECT_EQ(GetLibraryGeneration(kDriverA, L""), 3u);
  EXPECT_EQ(GetLibraryGeneration(kDriverB, L""), 0u);
}

TEST_F(DriverFixture, FixedBufferLookupFailsWhenTheTextDoesNotFit) {
  wchar_t out[kMaxText];
  EXPECT_EQ(GetDriverRegString(L"ModelID", kDriverA, L"FDT-1", kPrinterA, out, kMaxText), 1);
  EXPECT_STREQ(out, L"FDT-1");
  // With no model and no printer the lookup goes by driver alone; a size of 6 holds the five
  // characters of "FDT-1" and the terminator.
  EXPECT_EQ(GetDriverRegString(L"ModelID", kDriverA, nullptr, nullptr, out, 6), 1);  // by driver
  EXPECT_STREQ(out, L"FDT-1");
  // With 5 there is no room for the terminator: the call fails and leaves the buffer empty.
  EXPECT_EQ(GetDriverRegString(L"ModelID", kDriverA, nullptr, kPrinterA, out, 5), 0);
  EXPECT_STREQ(out, L"");
  EXPECT_EQ(GetDriverRegString(L"TooLong", kDriverA, nullptr, kPrinterA, out, kMaxText), 0);
  // A number entry is no string, so the string lookup fails.
  EXPECT_EQ(GetDriverRegString(L"QVAPI_VERSION", kDriverA, nullptr, kPrinterA, out, kMaxText), 0);
  EXPECT_EQ(GetDriverRegString(L"ModelID", L"", nullptr, kPrinterA, out, kMaxText), 0);
}

TEST_F(DriverFixture, InstallDirectoryAndDriverFiles) {
  // InstallPath gains a trailing backslash here; driver B's folder does not exist, so it gets "".
  EXPECT_EQ(GetInstallDirectory(kDriverA, kPrinterA), s_dir + L"\\");
  EXPECT_EQ(GetInstallDirectory(kDriverA, L""), s_dir + L"\\");
  EXPECT_EQ(GetInstallDirectory(kDriverB, L""), L"");  // names a folder that does not exist

  // The named file when it exists, else the default name in the install directory.
  EXPECT_EQ(GetDriverFile(L"Help", L"unused.txt", kDriverA, kPrinterA), InDriverDir(L"fdta_help.txt"));
  // "Gone" names a missing file, so the default name is tried in the install directory and found.
  EXPECT_EQ(GetDriverFile(L"Gone", L"fdta_help.txt", kDriverA, kPrinterA), InDriverDir(L"fdta_help.txt"));
  // If the default name is missing too, the answer is empty.
  EXPECT_EQ(GetDriverFile(L"Gone", L"fdta_absent.txt", kDriverA, kPrinterA), L"");
  EXPECT_EQ(GetDriverFile(L"Missing", L"", kDriverA, kPrinterA), L"");
}

TEST_F(DriverFixture, ModelDataFileAndModules) {
  const std::wstring models = InDriverDir(L"fdta_models.ini");
  EXPECT_EQ(GetModelDataFile(kDriverA, L"FDT-1", kPrinterA), models);
  EXPECT_EQ(GetModelDataFile(kDriverA, L"FDT-1", L""), models);
  // Driver B's Profile names no existing file: the profile table answers.
  EXPECT_EQ(GetModelDataFile(kDriverB, L"FDT-2", L""), InDriverDir(L"fdtb_models.ini"));
  EXPECT_EQ(GetModelDataFile(kDriverB, L"FDT-9", L""), L"");
  EXPECT_EQ(GetModelDataFile(L"", L"FDT-1", kPrinterA), L"");
  EXPECT_EQ(GetModelDataFile(kDriverA, L"", kPrinterA), L"");

  // The module paths are the PrnDll and BmpDll names from the model's section joined to the driver
  // directory.
  EXPECT_EQ(GetPrinterModulePath(kDriverA, L"FDT-1", kPrinterA), InDriverDir(L"fdta_prn.dll"));
  EXPECT_EQ(GetBitmapLibraryPath(kDriverA, L"FDT-1", L""), InDriverDir(L"fdta_bmp.dll"));
  EXPECT_EQ(GetPrinterModulePath(kDriverA, L"FDT-9", kPrinterA), L"");

  // 0x0411 matches FdtJa=11,1 exactly, the fields read as hex primary and sub-language.
  EXPECT_EQ(GetResourceLibraryPath(kDriverA, L"FDT-1", kPrinterA, 0x0411),
            InDriverDir(L"fdta_res_ja.dll"));
  EXPECT_EQ(GetResourceLibraryPath(kDriverA, L"FDT-1", L"", 0x0407),  // German: English
            InDriverDir(L"fdta_res_en.dll"));
}

TEST_F(DriverFixture, AccessModuleBindsCountsAndUnloads) {
  // The module applies only on the NT family at version 6 or later.
  ASSERT_TRUE(DrvAuxApplies());  // Wine reports the NT family, version 6 or later
  // Nothing is bound yet; an unbound call answers 12 instead of reaching the registry.
  ASSERT_FALSE(DrvAuxIsBound());
  HKEY key = nullptr;
  EXPECT_EQ(DrvAuxRegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, &key), 12);

  // The module comes from driver A's data file and is loaded from the spooler's driver directory.
  ASSERT_TRUE(DrvAuxBindByPrinter(kPrinterA));
  const std::wstring module = InDriverDir(L"fdtaux_ok.dll");
  EXPECT_EQ(DrvAuxModulePath(), module);
  EXPECT_NE(GetModuleHandleW(module.c_str()), nullptr);
  {
    // A second binding while one exists only adds a count: driver B's module is not loaded, and
    // the destructor drops the count without unloading A.
    CDrvAuxBinding nested(CDrvAuxBinding::kByDriver, kDriverB);  // counted, keeps module A
    EXPECT_TRUE(nested.IsBound());
    EXPECT_EQ(DrvAuxModulePath(), module);
  }
  ASSERT_TRUE(DrvAuxIsBound());

  // Calls reach the module's ordinals 4, 11 and 7.
  ASSERT_EQ(DrvAuxRegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, value = 0, size = sizeof value;
  EXPECT_EQ(DrvAuxRegQueryValueEx(key, L"FdtMarker", nullptr, &type,
                                  reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 0xF0D7u);
  EXPECT_EQ(DrvAuxRegCloseKey(key), ERROR_SUCCESS);

  // Dropping the last count unloads the module, so the process no longer holds it.
  DrvAuxRelease();
  EXPECT_FALSE(DrvAuxIsBound());
  EXPECT_EQ(GetModuleHandleW(module.c_str()), nullptr);
  // After unloading, calls again answer 12.
  EXPECT_EQ(DrvAuxRegCloseKey(nullptr), 12);
  DrvAuxRelease();  // one too many does no harm
}

TEST_F(DriverFixture, AccessModuleWithAMissingOrdinalIsNotBound) {
  ASSERT_FALSE(DrvAuxIsBound());
  // Driver B's module lacks ordinal 20, so binding fails and the module is not left loaded.
  EXPECT_FALSE(DrvAuxBindByDriver(kDriverB));
  EXPECT_FALSE(DrvAuxIsBound());
  EXPECT_EQ(GetModuleHandleW(InDriverDir(L"fdtaux_missing.dll").c_str()), nullptr);
  EXPECT_FALSE(DrvAuxBindByPrinter(L"FDT No Such Printer"));
}

TEST(AccessModule, FallsBackToTheDefaultNameAndNeedsTheFile) {
  ASSERT_FALSE(DrvAuxIsBound());
  ScratchDir dir{kScratch};
  // The data file names no module, so binding falls back to drvaux.dll in the given folder.
  const std::wstring dataFile = dir.Write(L"drv.dat", "[User Mode Printer Driver Information]\r\n");
  EXPECT_FALSE(DrvAuxBindFiles(dir.Path(), dataFile));  // no drvaux.dll there
  ASSERT_TRUE(CopyFileW((ProgramFolder() + L"fdtaux_ok.dll").c_str(), dir.File(L"drvaux.dll").c_str(),
                        FALSE));
  ASSERT_TRUE(DrvAuxBindFiles(dir.Path(), dataFile));
  EXPECT_EQ(DrvAuxModulePath(), dir.File(L"drvaux.dll"));
  DrvAuxRelease();
  EXPECT_FALSE(DrvAuxIsBound());
  // A named module that does not exist is not replaced by the default.
  const std::wstring named = dir.Write(
      L"named.dat", "[User Mode Printer Driver Information]\r\nVEAUDF0164=absent.dll\r\n");
  // A module named in the data file that is missing fails the bind; drvaux.dll, present in that
  // folder, is not tried.
  EXPECT_FALSE(DrvAuxBindFiles(dir.Path(), named));
  // An empty driver folder fails.
  EXPECT_FALSE(DrvAuxBindFiles(L"", dataFile));
}

TEST(DriverFileLocations, InstallDataFileKeyDependsOnTheSystemFamily) {
  ScratchDir dir{kScratch};
  // The install script comes from SADatI in the common section on the NT family, else from key 52
  // of the driver's own section, taking its first comma field.
  dir.Write(L"drv.dat",
            "[User Mode Printer Driver Information]\r\nSADatI=nt_inst.dat\r\n"
            "[Some Driver]\r\n52=w95_inst.dat,1,2\r\n");
  const std::wstring driverPath = dir.File(L"drv.dll");
  CDriverFiles f;
  // A bare data file name is resolved against the folder of the driver path.
  ASSERT_TRUE(DriverFilesFromInfo(driverPath.c_str(), L"drv.dat", L"Some Driver", true, f));
  EXPECT_EQ(f.driverDir, dir.Path());
  EXPECT_EQ(f.dataFile, dir.File(L"drv.dat"));  // a bare name lives in the driver directory
  EXPECT_EQ(f.installDataFile, dir.File(L"nt_inst.dat"));
  ASSERT_TRUE(DriverFilesFromInfo(driverPath.c_str(), dir.File(L"drv.dat").c_str(), L"Some Driver",
                                  false, f));
  EXPECT_EQ(f.installDataFile, dir.File(L"w95_inst.dat"));
  // A driver with no section still succeeds, with an empty install script name.
  ASSERT_TRUE(DriverFilesFromInfo(driverPath.c_str(), L"drv.dat", L"Other Driver", false, f));
  EXPECT_EQ(f.installDataFile, L"");
}

TEST(DriverFileLocations, OverlongNamesFail) {
  ScratchDir dir{kScratch};
  dir.Write(L"drv.dat", "[User Mode Printer Driver Information]\r\nSADatI=" + std::string(64, 'n') +
                            "\r\n");
  const std::wstring driverPath = dir.File(L"drv.dll");
  CDriverFiles f;
  ASSERT_TRUE(DriverFilesFromInfo(driverPath.c_str(), L"drv.dat", L"", true, f));
  // 64 characters exceed that limit, so the name is dropped but the call still succeeds.
  EXPECT_EQ(f.installDataFile, L"");  // SADatI holds up to 63 characters

  const std::wstring deep = L"C:\\" + std::wstring(300, L'd') + L"\\drv.dll";
  // A driver path longer than the fixed buffer fails the whole call, as does a null data file
  // name.
  EXPECT_FALSE(DriverFilesFromInfo(deep.c_str(), L"drv.dat", L"", true, f));
  EXPECT_FALSE(DriverFilesFromInfo(driverPath.c_str(), nullptr, L"", true, f));

  wchar_t out[4];
  // Four characters of room hold "abc" and its terminator; "abcd" does not fit and leaves the
  // output empty.
  EXPECT_TRUE(CopyToFixedText(L"abc", out, 4));
  EXPECT_FALSE(CopyToFixedText(L"abcd", out, 4));
  EXPECT_STREQ(out, L"");
  EXPECT_TRUE(FitsFixedText(std::wstring(259, L'x')));
  EXPECT_FALSE(FitsFixedText(std::wstring(260, L'x')));
}

TEST(ResourceLibrary, LanguageChoiceAndFallbacks) {
  ScratchDir dir{kScratch};
  // Language fields are hex primary and sub-language, with or without 0x: DeAt=7,3 is (3 << 10) |
  // 7 = 0x0C07, and Ja=11,1 is 0x0411 with its extra field ignored. Fr=C,1 is 0x040C, whose file
  // is absent.
  const std::wstring models = dir.Write(
      L"models.ini",
      "[Language]\r\n"
      "Ja=11,1,extra\r\nDeAt=7,3\r\nEnUk=9,2\r\nEnUs=0x9,0x1\r\nFr=C,1\r\nBad=zz,1\r\n"
      "[Ja]\r\nResDll=res_ja.dll\r\n[DeAt]\r\nResDll=res_deat.dll\r\n"
      "[EnUk]\r\nResDll=res_enuk.dll\r\n[EnUs]\r\nResDll=res_enus.dll\r\n"
      "[Fr]\r\nResDll=res_fr_absent.dll\r\n");
  for (const wchar_t* name : {L"res_ja.dll", L"res_deat.dll", L"res_enuk.dll", L"res_enus.dll"}) {
    dir.Write(name, "x");
  }
  struct Case {
    LANGID language;
    const wchar_t* want;
  } cases[] = {
      {0x0411, L"res_ja.dll"},     // exact
      {0x0C07, L"res_deat.dll"},   // exact primary and sub-language
      {0x0407, L"res_enuk.dll"},   // no German (Germany): the first English line
      {0x040C, L"res_enus.dll"},   // French file missing: 1033 (exact)
  };
  for (const Case& c : cases) {
    // The answer is the bare ResDll name, not a path.
    EXPECT_EQ(ChooseResourceLibrary(models, c.language), c.want) << std::hex << c.language;
  }

  // Neither the chosen nor the 1033 section has its file: the first that has.
  const std::wstring sparse = dir.Write(
      L"sparse.ini",
      "[Language]\r\nA=7,1\r\nB=9,1\r\nC=11,1\r\n"
      "[A]\r\nResDll=absent_a.dll\r\n[B]\r\nResDll=absent_b.dll\r\n[C]\r\nResDll=res_ja.dll\r\n");
  // A=7,1 matches 0x0407 and B=9,1 is 1033, but neither file exists, so C, the first whose file
  // exists, wins.
  EXPECT_EQ(ChooseResourceLibrary(sparse, 0x0407), L"res_ja.dll");
  const std::wstring none = dir.Write(L"none.ini", "[Language]\r\n");
  EXPECT_EQ(ChooseResourceLibrary(none, 0x0409), L"");
  EXPECT_EQ(ChooseResourceLibrary(dir.File(L"absent.ini"), 0x0409), L"");

  // A "Language" section of more than 64 K characters is no language list.
  std::string big = "[Language]\r\nEnUs=9,1\r\n";
  // Padding lines push the section past 70000 bytes; the matching EnUs line at its start is then
  // ignored too.
  for (int i = 0; big.size() < 70000; ++i) big += "Pad" + std::to_string(i) + "=" + std::string(40, 'p') + "\r\n";
  const std::wstring huge = dir.Write(L"huge.ini", big + "[EnUs]\r\nResDll=res_enus.dll\r\n");
  EXPECT_EQ(ChooseResourceLibrary(huge, 0x0409), L"");
}

TEST(DatReader, ScriptFileIsReadWholeAndEvaluated) {
  ScratchDir dir{kScratch};
  installscript::SystemFacts facts;
  facts.ntFamily = true;
  facts.major = 10;
  facts.driverDir = L"D:\\drv";
  // The last line has no line feed, and DRIVERDIR takes the facts' driver folder.
  const std::wstring file = dir.Write(
      L"inst.dat",
      "[Install]\nREGPATH=K,HKEY_LOCAL_MACHINE\\Key\nREGENTER=K,Dir,DRIVERDIR\nREGENTER=K,N,26");
  CDatReader reader;
  ASSERT_TRUE(reader.LoadFile(file, facts));
  EXPECT_EQ(reader.GetString(L"key", L"dir"), L"D:\\drv");
  EXPECT_EQ(reader.GetDword(L"Key", L"N"), 26u);
  // A lookup in the wrong form answers kNone or "", as with the driver lookups.
  EXPECT_EQ(reader.GetDword(L"Key", L"Dir"), kNone);
  EXPECT_EQ(reader.GetString(L"Key", L"N"), L"");

  // A missing or empty file leaves nothing to answer.
  EXPECT_FALSE(reader.LoadFile(dir.File(L"absent.dat"), facts));
  EXPECT_EQ(reader.GetString(L"Key", L"Dir"), L"");
  EXPECT_FALSE(reader.LoadFile(dir.Write(L"empty.dat", ""), facts));
}

TEST(DatReader, ScriptsAboveFourMegabytesAreNotRead) {
  ScratchDir dir{kScratch};
  installscript::SystemFacts facts;
  facts.ntFamily = true;
  // The trailing ";" makes the padding one comment, so only the size decides whether the script
  // loads.
  const std::string script = "[Install]\nREGPATH=K,HKEY_LOCAL_MACHINE\\Key\nREGENTER=K,N,26\n;";
  // Exactly kMaxScriptBytes still loads; one byte more is refused and leaves no values.
  for (size_t size : {size_t{CDatReader::kMaxScriptBytes}, size_t{CDatReader::kMaxScriptBytes} + 1}) {
    const std::wstring file = dir.Write(L"big.dat", script + std::string(size - script.size(), 'x'));
    CDatReader reader;
    EXPECT_EQ(size <= CDatReader::kMaxScriptBytes, reader.LoadFile(file, facts)) << size;
    EXPECT_EQ(size <= CDatReader::kMaxScriptBytes ? 26u : kNone, reader.GetDword(L"Key", L"N")) << size;
  }
}

}  // namespace
