// Generation judgement from the driver's settings, whether shared-printer
// monitoring is allowed per generation (machine-wide keys written here, the
// kit's agent control library), and the request router's sharing values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding_fixture.h"
#include "core/comm/checkbid.h"
#include "tests/support/test_driver.h"
#include "tests/support/vprinter_fixture.h"

namespace {

using bindingtest::CountLines;
using bindingtest::ScopedMachineKey;


// ---- generation -----------------------------------------------------------------

struct JudgeCase {
  const char* name;
  const char* install;
  int generation;
};

class Judgement : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(Judgement, VersionFirstThenLibraryFileName) {
  const JudgeCase& c = GetParam();
  // Each case installs its own driver named "Bid " plus the case name, so cases never share
  // settings; an empty install string gives a driver with no settings at all.
  stmtest::ScopedTestDriver driver(std::string("Bid ") + c.name, c.install);
  ASSERT_TRUE(driver.Ok());
  CCheckBid bid(driver.Driver().c_str(), driver.Printer().c_str());
  EXPECT_EQ(c.generation, bid.GetGeneration());
}

// Judged by the expected values: a positive QVAPI_VERSION decides alone, and values above 4 count
// as 4 (9 gives 4). QVAPI_VERSION 0 or absent leaves the choice to the QVAPI32 file name, read
// case-insensitively and with any folder stripped: QVAPIn.DLL gives n, plain QVAPI.DLL gives 1. So
// version 2 beside QVAPI4.DLL gives 2, but version 0 beside QVAPI4.DLL gives 4.
INSTANTIATE_TEST_SUITE_P(
    Settings, Judgement,
    ::testing::Values(JudgeCase{"Version9", "REGENTER=DRV,\"QVAPI_VERSION\",9\r\n", 4},
                      JudgeCase{"Version3", "REGENTER=DRV,\"QVAPI_VERSION\",3\r\n", 3},
                      JudgeCase{"VersionWinsOverFile",
                                "REGENTER=DRV,\"QVAPI_VERSION\",2\r\nREGENTER=DRV,\"QVAPI32\",\"QVAPI4.DLL\"\r\n", 2},
                      JudgeCase{"Version1", "REGENTER=DRV,\"QVAPI_VERSION\",1\r\nREGENTER=DRV,\"QVAPI32\",\"QVAPI3.DLL\"\r\n",
                                1},
                      JudgeCase{"FileQvapi2", "REGENTER=DRV,\"QVAPI32\",\"QVAPI2.DLL\"\r\n", 2},
                      JudgeCase{"FileInAnyCase", "REGENTER=DRV,\"QVAPI32\",\"c:\\drv\\qvapi3.dll\"\r\n", 3},
                      JudgeCase{"VersionZeroFileQvapi4",
                                "REGENTER=DRV,\"QVAPI_VERSION\",0\r\nREGENTER=DRV,\"QVAPI32\",\"QVAPI4.DLL\"\r\n", 4},
                      JudgeCase{"FileQvapi", "REGENTER=DRV,\"QVAPI32\",\"QVAPI.DLL\"\r\n", 1},
                      JudgeCase{"NoSettings", "", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// No driver is installed here: an empty driver name or a null printer name is enough to give
// generation 1.
TEST(JudgementNames, EmptyNamesJudgeGenerationOne) {
  EXPECT_EQ(1, CCheckBid(L"", L"Printer").GetGeneration());
  EXPECT_EQ(1, CCheckBid(L"Driver", nullptr).GetGeneration());
}

// ---- allow monitoring -------------------------------------------------------------

enum DriverKind { kGen1, kGen2, kGen3, kGen4, kGen4Agent, kGen4NoExports, kGen4Type2, kDriverKinds };

const char* const kDriverNames[kDriverKinds] = {"Bid Gen1",  "Bid Gen2",       "Bid Gen3",      "Bid Gen4",
                                                "Bid Agent", "Bid NoExports", "Bid AgentType2"};

// A path of nullptr leaves that slot unused; allow -1 makes the key but writes no AllowMonitoring
// value.
struct KeySetting {
  const wchar_t* path;  // nullptr: none
  int allow;            // -1: key without the value
};

// At most two keys are made; the agentState of -1 still writes State 2, so the test can show the
// agent was never asked even with a valid state present.
struct AllowCase {
  const char* name;
  DriverKind driver;
  KeySetting keys[2];
  int agentState;  // -1: the agent is not asked
  BOOL allowed;
};

class AllowMonitoring : public ::testing::TestWithParam<AllowCase> {
 protected:
  // The seven drivers are installed once for the whole suite, in DriverKind order, rather than
  // once per case. The agent drivers point SAgentControlDll at sxagent.dll beside the program and
  // differ only in SAgentType.
  static void SetUpTestSuite() {
    std::string agent = stmtest::ToAnsi(bindingtest::ProgramFolder()) + "sxagent.dll";
    const std::string install[kDriverKinds] = {
        "REGENTER=DRV,\"QVAPI_VERSION\",1\r\n",
        "REGENTER=DRV,\"QVAPI_VERSION\",2\r\n",
        "REGENTER=DRV,\"QVAPI_VERSION\",3\r\n",
        "REGENTER=DRV,\"QVAPI_VERSION\",4\r\nREGENTER=DRV,\"SAgentType\",0\r\n"
        "REGENTER=DRV,\"SAgentControlDll\",\"" + agent + "\"\r\n",
        "REGENTER=DRV,\"QVAPI_VERSION\",4\r\nREGENTER=DRV,\"SAgentType\",1\r\n"
        "REGENTER=DRV,\"SAgentControlDll\",\"" + agent + "\"\r\n",
        // Loads, but has none of the four exports.
        "REGENTER=DRV,\"QVAPI_VERSION\",4\r\nREGENTER=DRV,\"SAgentType\",1\r\n"
        "REGENTER=DRV,\"SAgentControlDll\",\"version.dll\"\r\n",
        "REGENTER=DRV,\"QVAPI_VERSION\",4\r\nREGENTER=DRV,\"SAgentType\",2\r\n"
        "REGENTER=DRV,\"SAgentControlDll\",\"" + agent + "\"\r\n",
    };
    // The loop index is the DriverKind, so s_drivers[c.driver] finds the install written for that
    // kind.
    for (int kind = 0; kind < kDriverKinds; ++kind)
      s_drivers[kind] = std::make_unique<stmtest::ScopedTestDriver>(kDriverNames[kind], install[kind]);
  }
  // Resetting each pointer runs the ScopedTestDriver destructors before the suite ends, not at
  // process exit.
  static void TearDownTestSuite() {
    for (auto& driver : s_drivers) driver.reset();
  }
  static std::unique_ptr<stmtest::ScopedTestDriver> s_drivers[kDriverKinds];
};
std::unique_ptr<stmtest::ScopedTestDriver> AllowMonitoring::s_drivers[kDriverKinds];

TEST_P(AllowMonitoring, ByGeneration) {
  const AllowCase& c = GetParam();
  const stmtest::ScopedTestDriver& driver = *s_drivers[c.driver];
  ASSERT_TRUE(driver.Ok());
  std::vector<std::unique_ptr<ScopedMachineKey>> keys;
  for (const KeySetting& key : c.keys) {
    if (key.path == nullptr) continue;
    keys.push_back(std::make_unique<ScopedMachineKey>(key.path));
    // Only a non-negative allow writes the value; 5 is used below to show any non-zero value
    // allows.
    if (key.allow >= 0) keys.back()->SetDword(L"AllowMonitoring", static_cast<DWORD>(key.allow));
  }
  stmtest::ScopedEnvFile agentState(L"SAGENT_INI", L"sag");
  stmtest::ScopedEnvFile agentCalls(L"SAGENT_CALLS", L"sac");
  WritePrivateProfileStringW(L"Agent", L"State", std::to_wstring(c.agentState < 0 ? 2 : c.agentState).c_str(),
                             agentState.Path().c_str());

  CCheckBid bid(driver.Driver().c_str(), driver.Printer().c_str());
  EXPECT_EQ(c.allowed, bid.CheckAllowMonitoring());

  auto calls = agentCalls.Lines();
  // Exactly one CheckSAgent call when the agent is asked, none otherwise, so the generation-4
  // cases without a working agent library must not reach it.
  EXPECT_EQ(c.agentState < 0 ? 0 : 1, CountLines(calls, {"CheckSAgent"}));
  if (c.agentState >= 0) {
    EXPECT_EQ(1, CountLines(calls, {"CheckSAgent \"", kDriverNames[c.driver], "\" state="}));
  }
  EXPECT_EQ(nullptr, GetModuleHandleW(L"sxagent.dll")) << "the agent library is unloaded after the question";
  while (!keys.empty()) keys.pop_back();  // last made, first removed: parents go too
}

// Generation 1 allows when the kSAgentKey key exists, value or not; generation 2 needs a non-zero
// AllowMonitoring under kSAgent2Key; generation 3 never allows; generation 4 needs a non-zero
// value under kSAgent4Key. With SAgentType 1 and a working library, states 1 and 2 allow and 0 and
// 3 refuse, whatever the keys say. A library without the exports falls back to the key; SAgentType
// 2 refuses.
INSTANTIATE_TEST_SUITE_P(
    Generations, AllowMonitoring,
    ::testing::Values(
        AllowCase{"Gen1NoKey", kGen1, {}, -1, FALSE},
        AllowCase{"Gen1KeyExists", kGen1, {{kSAgentKey, -1}}, -1, TRUE},
        AllowCase{"Gen2Allowed", kGen2, {{kSAgent2Key, 1}}, -1, TRUE},
        AllowCase{"Gen2NotAllowed", kGen2, {{kSAgent2Key, 0}}, -1, FALSE},
        AllowCase{"Gen2KeyWithoutValue", kGen2, {{kSAgent2Key, -1}}, -1, FALSE},
        AllowCase{"Gen2OnlyTheGen1Key", kGen2, {{kSAgentKey, -1}}, -1, FALSE},
        AllowCase{"Gen3Never", kGen3, {{kSAgentKey, -1}, {kSAgent2Key, 1}}, -1, FALSE},
        AllowCase{"Gen4Allowed", kGen4, {{kSAgent4Key, 5}}, -1, TRUE},
        AllowCase{"Gen4NotAllowed", kGen4, {{kSAgent4Key, 0}}, -1, FALSE},
        AllowCase{"Gen4NoKey", kGen4, {{kSAgent2Key, 1}}, -1, FALSE},
        // With the agent library the agent alone answers.
        AllowCase{"AgentState0", kGen4Agent, {{kSAgent4Key, 1}}, 0, FALSE},
        AllowCase{"AgentState1", kGen4Agent, {}, 1, TRUE},
        AllowCase{"AgentState2", kGen4Agent, {}, 2, TRUE},
        AllowCase{"AgentState3", kGen4Agent, {{kSAgent4Key, 1}}, 3, FALSE},
        AllowCase{"AgentWithoutExportsFallsBack", kGen4NoExports, {{kSAgent4Key, 1}}, -1, TRUE},
        AllowCase{"AgentTypeNotOne", kGen4Type2, {}, -1, FALSE}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- request router -----------------------------------------------------------------

struct RouterValue {
  const wchar_t* name;
  const wchar_t* text;  // nullptr: a number value
  // Only used for text values; number values ignore it.
  DWORD type = REG_SZ;  // of a text
};

struct RouterCase {
  const char* name;
  // With no values the test makes no kRequestRouterKey at all, which the NoKey case relies on.
  std::vector<RouterValue> values;  // empty: no key at all
  BOOL shared;
};

class RequestRouter : public ::testing::TestWithParam<RouterCase> {};

TEST_P(RequestRouter, ShareValue) {
  const RouterCase& c = GetParam();
  std::unique_ptr<ScopedMachineKey> key;
  if (!c.values.empty()) key = std::make_unique<ScopedMachineKey>(kRequestRouterKey);
  for (const RouterValue& value : c.values) {
    if (value.text != nullptr)
      key->SetString(value.name, value.text, value.type);
    else
      key->SetDword(value.name, 1);
  }
  // Empty names: the router check depends on the machine key alone, not on the driver or printer.
  CCheckBid bid(L"", L"");
  EXPECT_EQ(c.shared, bid.CheckRequestRouterShare());
}

// A value shares when its name is QVP followed by exactly two digits and its text is SHARE in any
// case, stored as REG_SZ or REG_EXPAND_SZ; REG_MULTI_SZ does not count. Any one matching value is
// enough: LaterValueCounts shares although QVP01 says LOCAL.
INSTANTIATE_TEST_SUITE_P(
    Values, RequestRouter,
    ::testing::Values(
        RouterCase{"NoKey", {}, FALSE},
        RouterCase{"ShareInLowerCase", {{L"QVP07", L"share"}}, TRUE},
        RouterCase{"FourCharacterName", {{L"QVP7", L"SHARE"}}, FALSE},
        RouterCase{"SixCharacterName", {{L"QVP071", L"SHARE"}}, FALSE},
        RouterCase{"LettersForDigits", {{L"QVPAB", L"SHARE"}}, FALSE},
        RouterCase{"OtherText", {{L"QVP01", L"SHARED"}, {L"QVP02", L"LOCAL"}}, FALSE},
        RouterCase{"NumberValue", {{L"QVP07", nullptr}}, FALSE},
        RouterCase{"ExpandableText", {{L"QVP07", L"SHARE", REG_EXPAND_SZ}}, TRUE},
        RouterCase{"MultipleTexts", {{L"QVP07", L"SHARE\0", REG_MULTI_SZ}}, FALSE},
        RouterCase{"LaterValueCounts", {{L"QVP01", L"LOCAL"}, {L"QVP02", L"Share"}}, TRUE},
        // A name too long for the name buffer does not hide the values after it.
        RouterCase{"AfterALongName", {{L"RouterConfigurationName", L"SHARE"}, {L"QVP12", L"SHARE"}}, TRUE}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
