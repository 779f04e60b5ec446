// PrGetStatus when the printer cannot be read: communication failures are
// reported as status numbers (and recorded in ComStatus for the status
// window), hard failures as -1, and a library that raises or hangs never
// takes the driver down.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "monitoring_exports.h"
#include "tests/support/log_lines.h"
#include "tests/support/printer_state.h"
#include "tests/support/vprinter_fixture.h"

namespace {

using namespace montest;

const wchar_t kLocal[] = L"Sample Inkjet Local";
const char kReady[] = "\"@BDC ST2\" 0D 0A 03 00 01 01 04";
const char kNoStatus21[] = "\"@BDC ST2\" 0D 0A 03 00 01 01 00";  // status code 0, no error: status 21

// Builds the local printer's scenario section; extra lines such as Fault keys follow Status, and
// an empty status leaves Status= bare.
std::string Scenario(const std::string& status, const std::string& extra = "") {
  return "[Sample Inkjet Local]\nDeviceID=MFG:SAMPLE;MDL:SX-100;\nChannels=0x10000005:0x0007\nStatus=" + status +
         "\n" + extra;
}

using stmtest::SetWorkOffline;

class MonitoringFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(api.Load());
    entry = EntryOf(kLocal);
    ASSERT_FALSE(entry.empty());
    // ComStatus starts at 9, so reading 9 back shows that a poll did not write it.
    SetEntryValue(entry, L"ComStatus", 9);
  }
  void TearDown() override {
    EXPECT_EQ(0, api.PrMonitoringEnd());
    // Each test must end monitoring cleanly and leave the library unloaded.
    EXPECT_FALSE(IsModuleLoaded(L"QVAPI.DLL"));
  }
  // Asserts that both calls answer 0; a failed assertion returns only from this helper, so the
  // calling test body continues.
  void StartWithChannel() {
    ASSERT_EQ(0, api.Start(kLocal));
    DWORD channel = 0;
    ASSERT_EQ(0, api.PrGetChannel(&channel));
  }
  MonitoringExports api;
  std::wstring entry;
};

TEST_F(MonitoringFailure, CommunicationFailuresOnAnOpenChannel) {
  struct Case {
    const char* what;
    std::string scenario;
    LONG errorSwitch;
    DWORD comStatus;
    LONG simpleStatusNo;  // display class of status 21 (11) or 22 (14)
  } cases[] = {
      {"reply decoding to 21", Scenario(kNoStatus21), 0, 0, 11},
      {"reply decoding to 21, switch on", Scenario(kNoStatus21), 1, 4, 14},
      {"size call fails", Scenario(kReady, "Fault.QvGetStatus.1st = -5\n"), 0, 0, 11},
      {"read call fails", Scenario(kReady, "Fault.QvGetStatus.2nd = -5\n"), 1, 4, 14},
      {"exception in the library", Scenario(kReady, "Fault.QvGetStatus.1st = raise\n"), 0, 0, 11},
      {"undecodable reply", Scenario("\"garbage\""), 0, 0, 11},
  };
  // Each case starts and ends monitoring itself under its own scenario, which is destroyed at the
  // end of the iteration. Status is preset to "kept" to show that a failed read stores nothing;
  // errorSwitch 1 turns ComStatus 0 into 4 and display class 11 into 14.
  for (const Case& c : cases) {
    stmtest::ScopedScenario scenario(c.scenario);
    StartWithChannel();
    const std::string before = "kept";
    RegSetKeyValueW(HKEY_CURRENT_USER, entry.c_str(), L"Status", REG_BINARY, before.data(),
                    static_cast<DWORD>(before.size()));
    Poll p = GetStatus(api, c.errorSwitch);
    EXPECT_EQ(1, p.result) << c.what;
    EXPECT_EQ(0, p.statusNo) << c.what << ": the status number output stays 0";
    EXPECT_EQ(c.simpleStatusNo, p.simpleStatusNo) << c.what;
    EXPECT_EQ(0u, p.printing) << c.what;
    EXPECT_EQ(c.comStatus, EntryValue(entry, L"ComStatus")) << c.what;
    EXPECT_EQ(before, EntryStatus(entry)) << c.what << ": nothing stored";
    EXPECT_EQ(0, api.PrMonitoringEnd());
  }
}

TEST_F(MonitoringFailure, NoStatusYetAndHardFailures) {
  struct Case {
    const char* what;
    std::string scenario;
    LONG result;
  } cases[] = {
      {"no status yet", Scenario(""), 0},
      {"size call -17", Scenario(kReady, "Fault.QvGetStatus.1st = -17\n"), -1},
      {"read call -17", Scenario(kReady, "Fault.QvGetStatus.2nd = -17\n"), -1},
      {"read call 0", Scenario(kReady, "Fault.QvGetStatus.2nd = 0\n"), 0},
  };
  for (const Case& c : cases) {
    stmtest::ScopedScenario scenario(c.scenario);
    StartWithChannel();
    Poll p = GetStatus(api);
    EXPECT_EQ(c.result, p.result) << c.what;
    // Neither "no status yet" nor a -17 failure writes ComStatus, so the fixture's 9 must survive.
    EXPECT_EQ(9u, EntryValue(entry, L"ComStatus")) << c.what << ": ComStatus untouched";
    EXPECT_EQ(0, api.PrMonitoringEnd());
  }
}

TEST_F(MonitoringFailure, WithoutAChannelTheRecordedReasonDecides) {
  stmtest::ScopedScenario scenario(Scenario(kReady));
  ASSERT_EQ(0, api.Start(kLocal));  // no PrGetChannel

  // Without a channel the status object has no reply format: its class is
  // the format-less default (11) whatever the number; ComStatus tells them apart.
  SetEntryValue(entry, L"ComStatus", 3);
  Poll noChannel = GetStatus(api);
  EXPECT_EQ(1, noChannel.result);
  EXPECT_EQ(0, noChannel.statusNo);
  EXPECT_EQ(11, noChannel.simpleStatusNo);
  EXPECT_EQ(3u, EntryValue(entry, L"ComStatus")) << "status 16 keeps what others recorded";

  // With errorSwitch 1 the recorded 1 becomes 4; the plain poll after it writes 0, so the switch
  // alone decides between the two.
  SetEntryValue(entry, L"ComStatus", 1);
  Poll switched = GetStatus(api, 1);
  EXPECT_EQ(1, switched.result);
  EXPECT_EQ(11, switched.simpleStatusNo);
  EXPECT_EQ(4u, EntryValue(entry, L"ComStatus")) << "status 22";

  Poll plain = GetStatus(api, 0);
  EXPECT_EQ(1, plain.result);
  EXPECT_EQ(11, plain.simpleStatusNo);
  EXPECT_EQ(0u, EntryValue(entry, L"ComStatus")) << "status 21";
}

TEST_F(MonitoringFailure, AnOfflinePrinterIsReportedAsOffline) {
  stmtest::ScopedScenario scenario(Scenario(kReady, "Fault.QvGetStatus.1st = -5\n"));
  ASSERT_TRUE(SetWorkOffline(kLocal, true));
  // Online puts the printer back online when the test body exits, even after a failed assertion;
  // it is constructed only after going offline has succeeded.
  struct Online {
    ~Online() { SetWorkOffline(kLocal, false); }
  } online;
  StartWithChannel();
  Poll p = GetStatus(api, 1);
  EXPECT_EQ(1, p.result);
  EXPECT_EQ(12, p.simpleStatusNo) << "status 59";
  EXPECT_EQ(5u, EntryValue(entry, L"ComStatus"));
}

TEST_F(MonitoringFailure, AHangingLibraryReturnsOnceReleased) {
  stmtest::ScopedScenario scenario(Scenario(kReady, "Fault.QvGetStatus.2nd = hang\n"));
  stmtest::ScopedCallLog calls;
  StartWithChannel();
  Poll p;
  // The poll runs on its own thread because it blocks in the library. Waiting for the hang line
  // before updating the scenario means the release reaches a call that is already stuck, and join
  // happens before p is read, so the thread has finished writing it.
  std::thread poll([&] { p = GetStatus(api); });
  EXPECT_EQ(1u, stmtest::WaitForLineCount(calls, {"QvGetStatus", "=> hang"}, 1)) << "the poll waits in the library";
  // Replacing the scenario removes the hang fault; the stuck call then returns the ready reply,
  // giving status 1 and ComStatus 1.
  scenario.Update(Scenario(kReady));
  poll.join();
  EXPECT_EQ(1, p.result);
  EXPECT_EQ(1, p.statusNo);
  EXPECT_EQ(1u, EntryValue(entry, L"ComStatus"));
}

}  // namespace
