// Which library file the one-shot query loads, driven by the driver's own
// settings: each case installs a throw-away driver with its install script.
#include <gtest/gtest.h>

#include <string>

#include "monicore_loader.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_driver.h"
#include "tests/support/test_paths.h"
#include "tests/support/vprinter_fixture.h"

namespace {

std::string Scenario(const std::string& printer) {
  return "[" + printer +
         "]\nDeviceID=MFG:SAMPLE;MDL:SX-100;\nChannels=0x10000005:0x0004\nStatus=40 42 44 43 20 53 54 32 0D 0A\n";
}

std::string LoadedLibrary(const std::vector<std::string>& calls) {
  for (const auto& line : calls)
    if (line.find(" QvInitialize") != std::string::npos) return line.substr(0, line.find(' '));
  return "";
}

struct LibraryCase {
  const char* tag;
  const char* install;    // REGENTER lines
  LONG expected;          // 10 = the reply
  const char* library;    // file that answered, when it loaded
};

class OneShotLibraryChoice : public ::testing::TestWithParam<LibraryCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(api.Load()); }
  void TearDown() override { api.Unload(); }
  MonicoreExports api;
};

// A directory that holds no library: a load from InstallPath must fail there,
// while a bare-name load finds the file beside the program.
const char kNoLibraryDir[] = "\"C:\\windows\\temp\"";

TEST_P(OneShotLibraryChoice, LoadsTheFileTheDriverNames) {
  const LibraryCase& c = GetParam();
  std::string install = std::string(c.install);
  size_t at;
  while ((at = install.find("NOLIBDIR")) != std::string::npos) install.replace(at, 8, kNoLibraryDir);
  stmtest::ScopedTestDriver driver(std::string("OneShot ") + c.tag, "REGENTER=DRV,\"ModelID\",\"SX-100\"\r\n" + install);
  ASSERT_TRUE(driver.Ok());
  stmtest::ScopedScenario scenario(Scenario(driver.AnsiPrinter()));
  stmtest::ScopedCallLog calls;
  QueryResult r = Query(api, driver.Printer().c_str());
  EXPECT_EQ(c.expected, r.result) << c.tag;
  EXPECT_EQ(std::string(c.library), LoadedLibrary(calls.Lines())) << c.tag;
  for (const wchar_t* name : {L"QVAPI.DLL", L"QVAPI2.DLL", L"QVAPI3.DLL", L"QVAPI4.DLL"})
    EXPECT_FALSE(IsModuleLoaded(name));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, OneShotLibraryChoice,
    ::testing::Values(
        LibraryCase{"NoValue", "", 10, "QVAPI.DLL"},
        LibraryCase{"EmptyValue", "REGENTER=DRV,\"QVAPI32\",\"\"\r\n", 10, "QVAPI.DLL"},
        LibraryCase{"Gen2", "REGENTER=DRV,\"QVAPI32\",\"QVAPI2.DLL\"\r\nREGENTER=DRV,\"QVAPI_VERSION\",2\r\n", 10,
                    "QVAPI2.DLL"},
        LibraryCase{"Gen3IgnoresInstallPath",
                    "REGENTER=DRV,\"QVAPI32\",\"QVAPI3.DLL\"\r\nREGENTER=DRV,\"QVAPI_VERSION\",3\r\n"
                    "REGENTER=DRV,\"InstallPath\",NOLIBDIR\r\n",
                    10, "QVAPI3.DLL"},
        LibraryCase{"Gen4UsesInstallPath",
                    "REGENTER=DRV,\"QVAPI32\",\"QVAPI4.DLL\"\r\nREGENTER=DRV,\"QVAPI_VERSION\",4\r\n"
                    "REGENTER=DRV,\"InstallPath\",NOLIBDIR\r\n",
                    -53, ""},
        // The kit installs QVAPI4.DLL into the driver directory, as a driver package would.
        LibraryCase{"Gen4FromDriverDir",
                    "REGENTER=DRV,\"QVAPI32\",\"QVAPI4.DLL\"\r\nREGENTER=DRV,\"QVAPI_VERSION\",4\r\n"
                    "REGENTER=DRV,\"InstallPath\",DRIVERDIR\r\n",
                    10, "QVAPI4.DLL"},
        LibraryCase{"Gen4WithoutInstallPath",
                    "REGENTER=DRV,\"QVAPI32\",\"QVAPI4.DLL\"\r\nREGENTER=DRV,\"QVAPI_VERSION\",4\r\n", -53, ""},
        LibraryCase{"Gen0Qvapi4NameUsesInstallPath",
                    "REGENTER=DRV,\"QVAPI32\",\"qvapi4.dll\"\r\nREGENTER=DRV,\"InstallPath\",NOLIBDIR\r\n", -53, ""},
        LibraryCase{"Gen0OtherNameIsBare",
                    "REGENTER=DRV,\"QVAPI32\",\"QVAPI3.DLL\"\r\nREGENTER=DRV,\"InstallPath\",NOLIBDIR\r\n", 10,
                    "QVAPI3.DLL"},
        LibraryCase{"MissingFile", "REGENTER=DRV,\"QVAPI32\",\"NOSUCHQV.DLL\"\r\n", -53, ""},
        LibraryCase{"NotTheLibrary", "REGENTER=DRV,\"QVAPI32\",\"version.dll\"\r\n", -54, ""}),
    [](const ::testing::TestParamInfo<LibraryCase>& info) { return std::string(info.param.tag); });

// A library planted in the current directory under the name the driver gives
// is never loaded: the query finds no library.
TEST_F(OneShotLibraryChoice, APlantedLibraryInTheCurrentDirectoryIsNeverLoaded) {
  stmtest::ScratchDir planted(L"plant");
  ASSERT_TRUE(CopyFileW((stmtest::ProgramFolder() + L"QVAPI.DLL").c_str(), planted.File(L"QVPLANT.DLL").c_str(), FALSE));
  stmtest::ScopedCurrentFolder inPlanted(planted.Path());
  stmtest::ScopedTestDriver driver("OneShot Planted",
                                   "REGENTER=DRV,\"ModelID\",\"SX-100\"\r\nREGENTER=DRV,\"QVAPI32\",\"QVPLANT.DLL\"\r\n");
  ASSERT_TRUE(driver.Ok());
  stmtest::ScopedScenario scenario(Scenario(driver.AnsiPrinter()));
  stmtest::ScopedCallLog calls;
  EXPECT_EQ(-53, Query(api, driver.Printer().c_str()).result);
  EXPECT_TRUE(calls.Lines().empty()) << "no library answered";
  EXPECT_FALSE(IsModuleLoaded(L"QVPLANT.DLL"));
}

}  // namespace
