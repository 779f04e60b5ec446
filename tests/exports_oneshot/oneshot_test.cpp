// One-shot status query through the real exports, against the virtual
// printer and the sample printers installed in the Wine prefix.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "monicore_loader.h"
#include "tests/support/log_lines.h"
#include "tests/support/log_switch.h"
#include "tests/support/test_paths.h"
#include "tests/support/vprinter_fixture.h"

namespace {

const wchar_t kLocal[] = L"Sample Inkjet Local";
const wchar_t kMismatch[] = L"Sample Inkjet Mismatch";

// A reply with a zero byte inside: the query hands bytes back untouched.
const char kReplyHex[] = "40 42 44 43 20 53 54 32 0D 0A 10 00 01 01 00 04 0F 01 00 00";
const std::string kReply("\x40\x42\x44\x43\x20\x53\x54\x32\x0D\x0A\x10\x00\x01\x01\x00\x04\x0F\x01\x00\x00", 20);

std::string Section(const std::string& printer, const std::string& model, const std::string& channels,
                    const std::string& extra = "") {
  return "[" + printer + "]\nDeviceID=MFG:SAMPLE;CMD:BDC;MDL:" + model + ";CLS:PRINTER;\nChannels=" + channels +
         "\nStatus=" + kReplyHex + "\n" + extra;
}
std::string LocalScenario(const std::string& extra = "", const std::string& channels = "0x10000005:0x0004") {
  return Section("Sample Inkjet Local", "SX-100", channels, extra);
}

class OneShotQuery : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(api.Load()) << "monicore.dll with its one-shot exports"; }
  void TearDown() override {
    // No path may leave the library loaded.
    for (const wchar_t* name : {L"QVAPI.DLL", L"QVAPI2.DLL", L"QVAPI3.DLL", L"QVAPI4.DLL"})
      EXPECT_FALSE(IsModuleLoaded(name)) << "library still loaded after the query";
    api.Unload();
  }
  MonicoreExports api;
};

TEST_F(OneShotQuery, ReturnsTheRawReplyFollowedByAZeroByte) {
  stmtest::ScopedScenario scenario(LocalScenario());
  stmtest::ScopedCallLog calls;
  BYTE cartridge = 0xAA;
  QueryResult r = Query(api, kLocal, &cartridge);
  ASSERT_EQ(static_cast<LONG>(kReply.size()), r.result);
  EXPECT_EQ(kReply, r.reply);
  EXPECT_TRUE(r.zeroAfter);
  EXPECT_EQ(0, cartridge) << "a given cartridge-result byte is set to 0";
  auto lines = calls.Lines();
  EXPECT_TRUE(stmtest::AnyLineContains(lines, "QvInitialize"));
  EXPECT_TRUE(stmtest::AnyLineContains(lines, "QvCloseChannel"));
  EXPECT_TRUE(stmtest::AnyLineContains(lines, "QvRelease"));
}

TEST_F(OneShotQuery, AnsiExportGivesTheSameReply) {
  stmtest::ScopedScenario scenario(LocalScenario());
  HGLOBAL hStatus = nullptr;
  LONG result = api.PrGetPrinterStatus("Sample Inkjet Local", &hStatus);
  ASSERT_EQ(static_cast<LONG>(kReply.size()), result);
  ASSERT_NE(nullptr, hStatus);
  EXPECT_EQ(kReply, std::string(static_cast<const char*>(hStatus), result));
  api.PrReleasePrinterStatus(hStatus);
}

TEST_F(OneShotQuery, ArgumentErrorsNeverLoadTheLibrary) {
  stmtest::ScopedScenario scenario(LocalScenario());
  stmtest::ScopedCallLog calls;
  HGLOBAL hStatus = nullptr;
  EXPECT_EQ(-50, api.PrGetPrinterStatus2(L"", &hStatus, nullptr));
  EXPECT_EQ(-50, api.PrGetPrinterStatus2(nullptr, &hStatus, nullptr));
  EXPECT_EQ(-50, api.PrGetPrinterStatus(nullptr, &hStatus));
  EXPECT_EQ(-51, api.PrGetPrinterStatus2(kLocal, nullptr, nullptr));
  EXPECT_EQ(nullptr, hStatus);
  EXPECT_TRUE(calls.Lines().empty());
  api.PrReleasePrinterStatus(nullptr);  // harmless
}

TEST_F(OneShotQuery, UnknownPrinterLoadsNoLibrary) {
  stmtest::ScopedScenario scenario(LocalScenario());
  EXPECT_EQ(-53, Query(api, L"No Such Printer 4711").result);
}

// Channel choice: candidates in fixed order, the status bit required,
// whatever order the library lists them in.
struct ChannelCase {
  const char* channels;
  LONG expected;        // > 0: the reply; else the code
  const char* opened;   // channel number expected in the open call
};

class OneShotChannels : public OneShotQuery, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(OneShotChannels, OpensTheFirstCandidateCarryingStatus) {
  const ChannelCase& c = GetParam();
  stmtest::ScopedScenario scenario(LocalScenario("", c.channels));
  stmtest::ScopedCallLog calls;
  QueryResult r = Query(api, kLocal);
  if (c.expected > 0) {
    EXPECT_EQ(static_cast<LONG>(kReply.size()), r.result);
    EXPECT_TRUE(stmtest::AnyLineContains(calls.Lines(), std::string(" 0x") + c.opened + " =>")) << c.channels;
  } else {
    EXPECT_EQ(c.expected, r.result) << c.channels;
    EXPECT_FALSE(stmtest::AnyLineContains(calls.Lines(), "QvOpenChannel"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Candidates, OneShotChannels,
    ::testing::Values(ChannelCase{"0x10000005:0x0004, 4:0x8000", 1, "10000005"},
                      ChannelCase{"0x10000005:0x0004, 4:0x8004", 1, "4"},
                      ChannelCase{"0x02000001:0x0004, 0x10000003:0x0004", 1, "10000003"},
                      ChannelCase{"0x10010003:0x0004, 0x10000003:0x0004", 1, "10010003"},
                      ChannelCase{"0x02000001:0x0004", 1, "2000001"},
                      ChannelCase{"4:0x8000, 0x10000005:0x0000, 7:0x0004", -55, ""}));

// Library results and faults: each ends through the same clean-up path.
struct FaultCase {
  const char* name;
  const char* extra;        // scenario lines of the printers
  const char* library;      // scenario lines of [Library] (calls without a printer name)
  bool mismatchPrinter;     // query the printer of another model
  LONG expected;            // 0 or a code; 1 = the full reply
  int releaseExpected;      // 1/0: QvRelease must / must not be called; -1: not checked
};

class OneShotFaults : public OneShotQuery, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(OneShotFaults, GivesTheCodeAndCleansUp) {
  const FaultCase& c = GetParam();
  std::string text = LocalScenario(c.extra) + "\n" + Section("Sample Inkjet Mismatch", "SX-200", "0x10000005:4", c.extra) +
                     "\n[Library]\n" + c.library;
  stmtest::ScopedScenario scenario(text);
  stmtest::ScopedCallLog calls;
  QueryResult r = Query(api, c.mismatchPrinter ? kMismatch : kLocal);
  if (c.expected == 1) {
    EXPECT_EQ(static_cast<LONG>(kReply.size()), r.result);
  } else {
    EXPECT_EQ(c.expected, r.result);
  }
  if (c.releaseExpected >= 0) {
    EXPECT_EQ(c.releaseExpected == 1, stmtest::AnyLineContains(calls.Lines(), "QvRelease")) << "QvRelease exactly when QvInitialize succeeded";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, OneShotFaults,
    ::testing::Values(
        FaultCase{"InitFails", "", "Initialize=-3\n", false, -3, 0},
        FaultCase{"InitPositiveGoesOn", "", "Initialize=5\n", false, 1, 1},
        FaultCase{"ModelMismatch", "", "", true, -57, 1},
        FaultCase{"NoDeviceIdSkipsModelCheck", "Fault.QvGetDeviceID.1st=0\n", "", true, 1, 1},
        FaultCase{"DeviceIdLengthZero", "Size.QvGetDeviceID=0\n", "", false, -4, 1},
        FaultCase{"DeviceIdFillFails", "Fault.QvGetDeviceID.2nd=-8\n", "", false, -8, 1},
        FaultCase{"ChannelListFails", "Fault.QvGetAvailableChannel.1st=-6\n", "", false, -6, 1},
        FaultCase{"NoChannelEntries", "Fault.QvGetAvailableChannel.2nd=0\n", "", false, 0, 1},
        FaultCase{"OpenFails", "Fault.QvOpenChannel=-2\n", "", false, -2, 1},
        FaultCase{"NoStatusYet", "Status=\n", "", false, 0, 1},
        FaultCase{"HardFailure", "Fault.QvGetStatus.1st=-17\n", "", false, -17, 1},
        // Positive answers of the size calls are outside the contract: no
        // reply length without a buffer, no channel handle.
        FaultCase{"StatusSizeCallPositive", "Fault.QvGetStatus.1st=7\n", "", false, 0, 1},
        FaultCase{"ChannelSizeCallPositive", "Fault.QvGetAvailableChannel.1st=3\n", "", false, -55, 1},
        FaultCase{"RaiseInInitialize", "", "Fault.QvInitialize=raise\n", false, -99, 0},
        FaultCase{"RaiseInDeviceId1st", "Fault.QvGetDeviceID.1st=raise\n", "", false, -99, 1},
        FaultCase{"RaiseInDeviceId2nd", "Fault.QvGetDeviceID.2nd=raise\n", "", false, -99, 1},
        FaultCase{"RaiseInChannels1st", "Fault.QvGetAvailableChannel.1st=raise\n", "", false, -99, 1},
        FaultCase{"RaiseInChannels2nd", "Fault.QvGetAvailableChannel.2nd=raise\n", "", false, -99, 1},
        FaultCase{"RaiseInOpen", "Fault.QvOpenChannel=raise\n", "", false, -99, 1},
        FaultCase{"RaiseInStatus1st", "Fault.QvGetStatus.1st=raise\n", "", false, -99, 1},
        FaultCase{"RaiseInStatus2nd", "Fault.QvGetStatus.2nd=raise\n", "", false, -99, 1},
        FaultCase{"RaiseInCloseIsIgnored", "Fault.QvCloseChannel=raise\n", "", false, 1, 1},
        FaultCase{"RaiseInReleaseIsIgnored", "", "Fault.QvRelease=raise\n", false, 1, -1}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// The trace log of a fresh load of monicore (the switch is read once per load).
class OneShotTraced : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(api.Load());
  }
  void TearDown() override { api.Unload(); }
  std::wstring LogText() const { return log.Text(); }
  stmtest::ScopedMachineTraceLog log;
  MonicoreExports api;
};

TEST_F(OneShotTraced, LogsTheReplyAndEachLibraryException) {
  stmtest::ScopedScenario scenario(LocalScenario());
  ASSERT_EQ(static_cast<LONG>(kReply.size()), Query(api, kLocal).result);
  scenario.Update(LocalScenario("Fault.QvGetStatus.2nd=raise\n"));
  ASSERT_EQ(-99, Query(api, kLocal).result);
  std::wstring log = LogText();
  EXPECT_NE(std::wstring::npos, log.find(L"CGetPrinterStatus::ProcMain\n"));
  EXPECT_NE(std::wstring::npos,
            log.find(L"Binary_Data:40 42 44 43 20 53 54 32 0D 0A 10 00 01 01 00 04 0F 01 00 00\n"));
  EXPECT_NE(std::wstring::npos, log.find(L"Exception Error : QvGetStatus(2nd)\n"));
}

TEST_F(OneShotQuery, LibraryLengthBeyondItsBufferIsNotTrusted) {
  // The library claims a longer reply than the size it asked for.
  stmtest::ScopedScenario scenario(LocalScenario("Fault.QvGetStatus.2nd=4096\n"));
  QueryResult r = Query(api, kLocal);
  EXPECT_EQ(static_cast<LONG>(kReply.size()), r.result);
  EXPECT_TRUE(r.zeroAfter);
}

// The status buffer is the caller's as soon as it exists: a second read that
// fails still hands it over (zeroed, reply size + 1 bytes) for the caller to
// release; a failure before it exists leaves the pointer alone.
TEST_F(OneShotQuery, AFailedReadHandsItsBufferToTheCaller) {
  stmtest::ScopedScenario scenario(LocalScenario("Fault.QvGetStatus.2nd=-8\n"));
  HGLOBAL status = nullptr;
  EXPECT_EQ(-8, api.PrGetPrinterStatus2(kLocal, &status, nullptr));
  ASSERT_NE(nullptr, status);
  EXPECT_EQ(kReply.size() + 1, GlobalSize(status));
  const BYTE* bytes = static_cast<const BYTE*>(status);
  for (size_t i = 0; i <= kReply.size(); ++i) EXPECT_EQ(0, bytes[i]) << i;
  api.PrReleasePrinterStatus(status);

  scenario.Update(LocalScenario("Fault.QvGetStatus.1st=-8\n"));
  status = nullptr;
  EXPECT_EQ(-8, api.PrGetPrinterStatus2(kLocal, &status, nullptr));
  EXPECT_EQ(nullptr, status);
}

TEST_F(OneShotQuery, ConcurrentQueriesEachGetTheReply) {
  stmtest::ScopedScenario scenario(LocalScenario());
  std::vector<std::thread> threads;
  std::vector<LONG> results(6, 0);
  for (size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] { results[i] = Query(api, kLocal).result; });
  for (auto& t : threads) t.join();
  for (LONG r : results) EXPECT_EQ(static_cast<LONG>(kReply.size()), r);
}

}  // namespace
