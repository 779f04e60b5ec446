// The printer information record filled for the test printers.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "foundation/baseinfo.h"
#include "foundation/drvaux.h"
#include "foundation/settings.h"
#include "tests/foundation_settings/sfs_fixture.h"

namespace {

// Fixture shared by the tests below. Each test starts and ends with the BaseInfo() record's
// handles released, no target entry named after printer 0 and a cleared printer-module record, so
// counts such as PrnCalls() start from zero. SetUp asserts that nothing is bound after the
// release, so a binding left behind by an earlier test fails here instead of skewing later checks.
class BaseInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sfs::EnsureDrivers());
    BaseInfo().ReleaseOwnedHandles();
    ASSERT_FALSE(DrvAuxIsBound());
    sfs::DeleteEntriesNamed(kPrinterTargetKey, sfs::PrinterName(0));
    sfs::ResetPrnRecord();
  }
  void TearDown() override {
    BaseInfo().ReleaseOwnedHandles();
    sfs::DeleteEntriesNamed(kPrinterTargetKey, sfs::PrinterName(0));
    sfs::ResetPrnRecord();
  }
  // Fill wraps SetPrinterInformation on the shared record and passes nullptr as its seventh
  // argument. Its result is the state the tests compare with m_nState: -1, 0 or 1.
  static int Fill(const std::wstring& printer, const wchar_t* driver, const wchar_t* port, const wchar_t* model,
                  const wchar_t* dataFile = nullptr, const wchar_t* resource = nullptr, BOOL* created = nullptr) {
    return BaseInfo().SetPrinterInformation(printer.c_str(), driver, port, model, dataFile, resource, nullptr,
                                            created);
  }
};

TEST_F(BaseInfoTest, CompleteRecordOfAPrinter) {
  const std::wstring printer = sfs::PrinterName(0);
  const std::wstring dir = sfs::DriverDir() + L"\\";
  // Nothing binds the access module of a driver that is not installed.
  EXPECT_EQ(Fill(printer, L"SFS No Such Driver", sfs::kPort, sfs::kModel), -1);
  // A failed fill leaves the record's state at -1 as well as returning it.
  EXPECT_EQ(BaseInfo().m_nState, -1);

  BOOL created = FALSE;
  // created reports whether this call made the monitoring entry for the printer.
  ASSERT_EQ(Fill(printer, sfs::kDriver, sfs::kPort, sfs::kModel, nullptr, nullptr, &created), 1);
  const CBaseInfo& info = BaseInfo();
  EXPECT_EQ(info.m_nState, 1);
  EXPECT_STREQ(info.m_szPrinterName, printer.c_str());
  EXPECT_STREQ(info.m_szDriverName, sfs::kDriver);
  EXPECT_STREQ(info.m_szPortName, sfs::kPort);
  EXPECT_STREQ(info.m_szModelID, sfs::kModel);
  // Every file path is built from the driver directory plus a trailing backslash, e.g. DriverDir()
  // + L"\\sfs_models.ini".
  EXPECT_EQ(info.m_szModelDataFile, dir + L"sfs_models.ini");
  EXPECT_EQ(info.m_szResourceDll, dir + L"sfs_res.dll");
  EXPECT_EQ(info.m_szBitmapDll, dir + L"sfs_bmp.dll");
  EXPECT_EQ(info.m_szInstallDir, dir);
  EXPECT_EQ(info.m_szDriverRegKey, std::wstring(L"Software\\VELMO\\Tesk\\Driver\\") + sfs::kDriver);
  EXPECT_EQ(info.m_szUtilityPath, dir + L"sfsuty.exe");
  EXPECT_TRUE(created);
  // Exactly one target entry carries the printer's name, and m_szMonitorKey holds its path.
  ASSERT_EQ(sfs::EntriesNamed(kPrinterTargetKey, printer).size(), 1u);
  EXPECT_EQ(info.m_szMonitorKey, sfs::EntriesNamed(kPrinterTargetKey, printer)[0]);
  // Creating the entry called the printer module exactly once.
  EXPECT_EQ(sfs::PrnCalls(), 1u);
  EXPECT_TRUE(info.m_bDrvAuxBound);
  EXPECT_EQ(DrvAuxModulePath(), dir + L"sfs_aux.dll");

  const std::wstring key = info.m_szMonitorKey;
  // A second fill with the same arguments finds the entry: created turns false, the key path is
  // unchanged and the module is not called again.
  ASSERT_EQ(Fill(printer, sfs::kDriver, sfs::kPort, sfs::kModel, nullptr, nullptr, &created), 1);
  EXPECT_FALSE(created);
  EXPECT_EQ(info.m_szMonitorKey, key);
  EXPECT_EQ(sfs::PrnCalls(), 1u);
  // The two fills hold a single binding between them.
  DrvAuxRelease();
  EXPECT_FALSE(DrvAuxIsBound());
  // The binding was already dropped by hand, so the flag is cleared to keep TearDown's
  // ReleaseOwnedHandles from releasing it a second time.
  BaseInfo().m_bDrvAuxBound = false;
}

TEST_F(BaseInfoTest, StatesFollowWhatIsFound) {
  const std::wstring printer = sfs::PrinterName(0);
  stmtest::ScratchDir dir{sfs::kScratchPrefix};
  // The section gives only BmpDll and no languages, so no resource library can be chosen from it.
  const std::wstring noLanguages = dir.Write(L"models.ini", "[SFS-1]\r\nBmpDll=other_bmp.dll\r\n");

  // A resource library given by the caller needs no lookup.
  EXPECT_EQ(Fill(printer, sfs::kDriver, sfs::kPort, sfs::kModel, nullptr, L"C:\\given\\res.dll"), 1);
  EXPECT_STREQ(BaseInfo().m_szResourceDll, L"C:\\given\\res.dll");
  // A given model data file is used as it is; without languages no resource library.
  EXPECT_EQ(Fill(printer, sfs::kDriver, sfs::kPort, sfs::kModel, noLanguages.c_str()), 0);
  EXPECT_EQ(BaseInfo().m_szModelDataFile, noLanguages);
  EXPECT_STREQ(BaseInfo().m_szResourceDll, L"");
  // BmpDll is resolved against the driver directory, not against the scratch directory that holds
  // the data file.
  EXPECT_EQ(BaseInfo().m_szBitmapDll, sfs::DriverDir() + L"\\other_bmp.dll");

  // No model data file at all: state 0, and nothing of the previous printer stays.
  EXPECT_EQ(Fill(sfs::kPrinterN, sfs::kDriverN, sfs::kPort, L"SFS-N"), 0);
  const CBaseInfo& info = BaseInfo();
  EXPECT_STREQ(info.m_szPrinterName, sfs::kPrinterN);
  EXPECT_STREQ(info.m_szModelDataFile, L"");
  EXPECT_STREQ(info.m_szResourceDll, L"");
  EXPECT_STREQ(info.m_szBitmapDll, L"");
  EXPECT_STREQ(info.m_szMonitorKey, L"");
  // State 0 creates no monitoring entry for the printer.
  EXPECT_EQ(sfs::EntriesNamed(kPrinterTargetKey, sfs::kPrinterN).size(), 0u);

  // A name missing, empty or too long: -1, and the paths stay as they were.
  ASSERT_EQ(Fill(printer, sfs::kDriver, sfs::kPort, sfs::kModel), 1);
  const std::wstring key = info.m_szMonitorKey, resource = info.m_szResourceDll;
  // kMaxText characters leave no room for the terminator, so this name counts as too long.
  const std::wstring longName(kMaxText, L'p');
  struct Case {
    std::wstring printer;
    const wchar_t* port;
    const wchar_t* model;
  } cases[] = {{printer, L"", sfs::kModel}, {printer, nullptr, sfs::kModel}, {printer, sfs::kPort, L""},
               {L"", sfs::kPort, sfs::kModel}, {longName, sfs::kPort, sfs::kModel}};
  for (const Case& c : cases) {
    // The printer's length is streamed out so a failure shows which case it was.
    EXPECT_EQ(Fill(c.printer, sfs::kDriver, c.port, c.model), -1) << c.printer.size();
    EXPECT_EQ(info.m_nState, -1);
    EXPECT_EQ(info.m_szMonitorKey, key);
    EXPECT_EQ(info.m_szResourceDll, resource);
  }
}

// After a fill binds sfs_aux.dll, a release closes m_hMapFile and sets it to null, clears the
// bound flag and unloads the module.
TEST_F(BaseInfoTest, ReleaseClosesTheMapFileAndDropsTheBinding) {
  ASSERT_EQ(Fill(sfs::PrinterName(0), sfs::kDriver, sfs::kPort, sfs::kModel), 1);
  const std::wstring module = sfs::DriverDir() + L"\\sfs_aux.dll";
  ASSERT_NE(GetModuleHandleW(module.c_str()), nullptr);
  HANDLE mapFile = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // any handle will do
  BaseInfo().m_hMapFile = mapFile;

  BaseInfo().ReleaseOwnedHandles();
  EXPECT_EQ(BaseInfo().m_hMapFile, nullptr);
  DWORD flags = 0;
  // GetHandleInformation fails on a closed handle, which shows the handle was closed and not
  // merely forgotten.
  EXPECT_FALSE(GetHandleInformation(mapFile, &flags));
  EXPECT_FALSE(BaseInfo().m_bDrvAuxBound);
  EXPECT_FALSE(DrvAuxIsBound());
  // The module is no longer loaded, so the binding held the last reference to it.
  EXPECT_EQ(GetModuleHandleW(module.c_str()), nullptr);
  BaseInfo().ReleaseOwnedHandles();  // twice does no harm
}

}  // namespace
