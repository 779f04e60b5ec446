// Trouble-shooting help: the kit's utility library answering each way and
// lacking entry points, local and remote printers of the virtual printer,
// the model's TSS switches, and the step guides of the resource library.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/status/printerstatus.h"
#include "foundation/baseinfo.h"
#include "tests/status_object/statusobject_fixture.h"
#include "tests/support/vprinter_fixture.h"

using namespace sotest;

namespace {

// Binary channel the scenario offers for both printers; replies are not used, only caller status
// numbers.
constexpr uint32_t kUsb = 0x10000005;
// Turns on trouble-shooting numbers 1 and 2 in the ENU language section.
const std::string kTssOn = "TSS001=1\r\nTSS002=1\r\n";

// One help configuration and the trouble type and parameter it must produce.
struct TroubleCase {
  const char* name;
  int32_t status;           // caller's status number on the local channel
  const wchar_t* printer;   // kLocalPrinter or kRemotePrinter
  const wchar_t* utility;   // file in the test folder; "" none
  const wchar_t* support;   // SXUTY_SUPPORT; nullptr: unset (all supported)
  const wchar_t* resources; // resource library in the test folder
  std::string tss;          // TSS lines of the language section; "" no Language section
  int setupUtility;
  int32_t type;
  uint16_t param;
};

class Trouble : public StatusObjectTest, public ::testing::WithParamInterface<TroubleCase> {};

// The record, the utility path, the resource library and the SXUTY_SUPPORT variable are all set
// before Initialize and object creation, because help is chosen while the object is created.
TEST_P(Trouble, TypeAndParameter) {
  const TroubleCase& c = GetParam();
  ScopedTempFile model(ModelData(c.tss, c.setupUtility));
  SetModelDataFile(model.Path());
  UsePrinter(c.printer);
  SetUtility(c.utility);
  SetResources(c.resources);
  stmtest::ScopedEnvVar support(L"SXUTY_SUPPORT", c.support);

  CStatusInfo info;
  info.Initialize(model.Path().c_str());
  std::unique_ptr<CPrinterStatus> status(info.CreateStatusObject(kUsb, nullptr, 0, c.status, 0, false));
  ASSERT_NE(nullptr, status);
  EXPECT_EQ(c.type, status->GetTroubleType());
  EXPECT_EQ(c.param, status->GetTroubleParam());
  // No case produces help text; a step-guide resource is found exactly when the type is
  // kTroubleGuide.
  EXPECT_TRUE(status->GetTroubleText().empty());
  EXPECT_EQ(c.type == kTroubleGuide, status->GetTroubleResource() != nullptr);
}

// Status 2 and 20 carry trouble parameters 0 and 1 and trouble-shooting
// number 1; status 19 parameter 0 and number 1; status 6 no parameter and
// number 2; status 14 neither.
INSTANTIATE_TEST_SUITE_P(
    Cases, Trouble,
    ::testing::Values(
        TroubleCase{"LocalSupportedInkProgram", 2, kLocalPrinter, L"sxuty.dll", nullptr, L"sxres.dll", kTssOn, 1,
                    kTroubleInkReplacementProgram, 0},
        TroubleCase{"LocalNotSupportedInkWindow", 2, kLocalPrinter, L"sxuty.dll", L"", L"sxres.dll", kTssOn, 1,
                    kTroubleInkReplacementWindow, 0},
        TroubleCase{"RemoteInkWindowWithParameter", 20, kRemotePrinter, L"sxuty.dll", nullptr, L"sxres.dll", kTssOn, 1,
                    kTroubleInkReplacementWindow, 1},
        TroubleCase{"NoSupportQueryMeansSupported", 2, kLocalPrinter, L"sxuty_nosupport.dll", L"", L"sxres.dll",
                    kTssOn, 1, kTroubleInkReplacementProgram, 0},
        TroubleCase{"MissingProgramFallsToGuide", 2, kLocalPrinter, L"sxuty_windows.dll", nullptr, L"sxres.dll",
                    kTssOn, 1, kTroubleGuide, 0},
        TroubleCase{"MissingProgramNoGuide", 2, kLocalPrinter, L"sxuty_windows.dll", nullptr,
                    L"status_object_res.dll", kTssOn, 1, kTroubleNone, 0},
        TroubleCase{"RemoteMissingWindowFallsToGuide", 2, kRemotePrinter, L"sxuty_programs.dll", nullptr,
                    L"sxres.dll", kTssOn, 1, kTroubleGuide, 0},
        TroubleCase{"SetupProgram", 19, kLocalPrinter, L"sxuty.dll", nullptr, L"sxres.dll", kTssOn, 1,
                    kTroubleSetupProgram, 0},
        TroubleCase{"SetupProgramMissingFallsToGuide", 19, kLocalPrinter, L"sxuty_windows.dll", nullptr, L"sxres.dll",
                    kTssOn, 1, kTroubleGuide, 0},
        TroubleCase{"SetupSwitchedOffTakesInkProgram", 19, kLocalPrinter, L"sxuty.dll", nullptr, L"sxres.dll", kTssOn,
                    0, kTroubleInkReplacementProgram, 0},
        TroubleCase{"SetupOnRemoteTakesInkWindow", 19, kRemotePrinter, L"sxuty.dll", nullptr, L"sxres.dll", kTssOn, 1,
                    kTroubleInkReplacementWindow, 0},
        TroubleCase{"NoUtilityGuide", 2, kLocalPrinter, L"", nullptr, L"sxres.dll", kTssOn, 1, kTroubleGuide, 0},
        TroubleCase{"MissingUtilityFileGuide", 2, kLocalPrinter, L"sxuty_absent.dll", nullptr, L"sxres.dll", kTssOn, 1,
                    kTroubleGuide, 0},
        TroubleCase{"NoParameterSecondGuide", 6, kLocalPrinter, L"sxuty.dll", nullptr, L"sxres.dll", kTssOn, 1,
                    kTroubleGuide, 0xFFFF},
        TroubleCase{"TssSwitchedOff", 2, kLocalPrinter, L"sxuty.dll", nullptr, L"sxres.dll", "TSS001=0\r\n", 1,
                    kTroubleNone, 0},
        TroubleCase{"TssMissing", 6, kLocalPrinter, L"sxuty.dll", nullptr, L"sxres.dll", "TSS001=1\r\n", 1,
                    kTroubleNone, 0xFFFF},
        TroubleCase{"NoLanguageSectionGoesOn", 2, kLocalPrinter, L"sxuty.dll", nullptr, L"sxres.dll", "", 1,
                    kTroubleInkReplacementProgram, 0},
        TroubleCase{"NoTroubleShootingNumber", 14, kLocalPrinter, L"sxuty.dll", nullptr, L"sxres.dll", kTssOn, 1,
                    kTroubleNone, 0xFFFF}),
    [](const auto& info) { return std::string(info.param.name); });

// Statuses 2 and 6 have trouble-shooting numbers 1 and 2, so their guides are resources
// kTroubleGuideResourceBase + 1 and + 2 of the loaded library.
TEST_F(StatusObjectTest, GuideIsTheStatusRowsStepGuide) {
  ScopedTempFile model(ModelData(kTssOn));
  SetModelDataFile(model.Path());
  SetResources(L"sxres.dll");
  CStatusInfo info;
  info.Initialize(model.Path().c_str());
  for (int32_t number : {2, 6}) {
    std::unique_ptr<CPrinterStatus> status(info.CreateStatusObject(kUsb, nullptr, 0, number, 0, false));
    ASSERT_NE(nullptr, status);
    ASSERT_EQ(kTroubleGuide, status->GetTroubleType());
    const int expected = kTroubleGuideResourceBase + status->GetStatusInfo().troubleShootingNo;
    EXPECT_EQ(FindResourceW(BaseInfo().m_hResourceInstance, MAKEINTRESOURCEW(expected), RT_RCDATA),
              status->GetTroubleResource());
    // The guide reads as the status window expects: page count, 8-byte
    // page records, then the caption.
    HGLOBAL loaded = LoadResource(BaseInfo().m_hResourceInstance, status->GetTroubleResource());
    const auto* data = static_cast<const BYTE*>(LockResource(loaded));
    const DWORD size = SizeofResource(BaseInfo().m_hResourceInstance, status->GetTroubleResource());
    ASSERT_NE(nullptr, data);
    // Layout check: with 3 pages the records span bytes 2 to 25, the last page's flag word sits at
    // 2 + 8 * 2 + 6 = 24, and the caption starts at byte 26.
    const WORD pages = *reinterpret_cast<const WORD*>(data);
    ASSERT_GT(pages, 0);
    ASSERT_GT(size, 2u + 8u * pages);
    EXPECT_NE(nullptr, memchr(data + 2 + 8 * pages, 0, size - 2 - 8 * pages)) << "caption without its zero";
    const WORD lastFlags = *reinterpret_cast<const WORD*>(data + 2 + 8 * (pages - 1) + 6);
    EXPECT_TRUE(lastFlags & 0x1) << "last page flag";
  }
}

TEST_F(StatusObjectTest, NoModelDataFileNoHelp) {
  SetResources(L"sxres.dll");
  SetUtility(L"sxuty.dll");
  CStatusInfo info;
  // An empty model data path leaves no help even though a utility and a resource library are set.
  info.Initialize(L"");
  std::unique_ptr<CPrinterStatus> status(info.CreateStatusObject(kUsb, nullptr, 0, 2, 0, false));
  ASSERT_NE(nullptr, status);
  EXPECT_EQ(kTroubleNone, status->GetTroubleType());
}

TEST_F(StatusObjectTest, WithoutAUtilityThePrinterIsNotAsked) {
  ScopedTempFile model(ModelData(kTssOn));
  SetModelDataFile(model.Path());
  SetResources(L"sxres.dll");
  CStatusInfo info;
  info.Initialize(model.Path().c_str());
  for (const wchar_t* utility : {L"", L"sxuty.dll"}) {
    SetUtility(utility);
    // The call log only captures calls made while this scope lives, so each utility setting is
    // checked on its own.
    stmtest::ScopedCallLog calls;
    std::unique_ptr<CPrinterStatus> status(info.CreateStatusObject(kUsb, nullptr, 0, 2, 0, false));
    ASSERT_NE(nullptr, status);
    const std::vector<std::string> lines = calls.Lines();
    const bool asked = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("QvGetAvailableChannel") != std::string::npos;
    });
    // The channel query reaches the printer only when a utility path is set.
    EXPECT_EQ(utility[0] != L'\0', asked) << "utility \"" << std::string(utility, utility + wcslen(utility)) << "\"";
  }
}

TEST_F(StatusObjectTest, UtilityIsAskedForThePrinterAndDriver) {
  ScopedTempFile model(ModelData(kTssOn));
  SetModelDataFile(model.Path());
  SetUtility(L"sxuty.dll");
  // The utility library writes each call it answers to the journal file named by SXUTY_JOURNAL.
  stmtest::ScopedEnvFile journal(L"SXUTY_JOURNAL", L"sxj");
  stmtest::ScopedEnvVar support(L"SXUTY_SUPPORT", L"4");
  CStatusInfo info;
  info.Initialize(model.Path().c_str());

  std::unique_ptr<CPrinterStatus> status(info.CreateStatusObject(kUsb, nullptr, 0, 2, 0, false));
  ASSERT_NE(nullptr, status);
  EXPECT_EQ(kTroubleInkReplacementWindow, status->GetTroubleType());  // type 0 is not supported
  // The printer and driver names come from the fixture's record; only UtIsSupportTypeW was called,
  // asked about type 0, and it answered 0 under SXUTY_SUPPORT "4".
  EXPECT_EQ(std::vector<std::string>{"UtIsSupportTypeW SO Local|SO Driver|0 => 0"}, journal.Lines());
  // Choosing help runs nothing: only the support question was asked.
}

// The paper-jam window needs a status row with a trouble parameter; no row
// of the table has one for status 6, so the branch is driven directly.
TEST_F(StatusObjectTest, PaperJamWindowWhenSupportedAndExported) {
  ScopedTempFile model(ModelData(kTssOn));
  SetModelDataFile(model.Path());
  CStatusInfo info;
  info.Initialize(model.Path().c_str());
  struct Case {
    const wchar_t* utility;
    const wchar_t* support;
    int32_t type;
  } cases[] = {
      {L"sxuty.dll", L"4", kTroublePaperJamWindow},
      {L"sxuty_windows.dll", L"4", kTroublePaperJamWindow},
      {L"sxuty.dll", L"0", kTroubleInkReplacementProgram},  // paper jam not supported
      {L"sxuty_programs.dll", L"0,4", kTroubleInkReplacementProgram},  // no paper-jam window
      {L"sxuty_nosupport.dll", nullptr, kTroubleInkReplacementProgram},  // cannot ask
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SetUtility(c.utility);
    // Declared inside the loop, so each case restores the variable before the next one sets it.
    stmtest::ScopedEnvVar support(L"SXUTY_SUPPORT", c.support);
    StatusClassInfo classInfo;
    // Copies the row that SearchStatusInfo(1, 6) finds, then gives it trouble parameter 0 so
    // SetTroubleDialogInfo can reach the paper-jam branch.
    classInfo.statusInfo = StatusInfoTable[CStatusInfo::SearchStatusInfo(1, 6)];
    classInfo.statusInfo.troubleParam = 0;
    info.SetTroubleDialogInfo(classInfo);
    // The paper-jam window needs both support for type 4 and the window's entry point; otherwise
    // the ink replacement program is chosen.
    EXPECT_EQ(c.type, classInfo.troubleType) << "case " << i;
  }
}

}  // namespace
