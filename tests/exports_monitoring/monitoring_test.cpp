// The driver's monitoring sequence through the real exports: the library
// held between calls, the status channel chosen, the model check, each
// reply stored in the printer's monitoring key, and the pop-up and sound
// answers from the user's notification switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitoring_exports.h"
#include "tests/support/log_lines.h"
#include "tests/support/test_paths.h"
#include "tests/support/vprinter_fixture.h"

namespace {

using namespace montest;

const wchar_t kLocal[] = L"Sample Inkjet Local";

// Binary replies: header, field area length, fields.
const char kReady[] = "\"@BDC ST2\" 0D 0A 03 00 01 01 04";           // status 1, class 1
const char kPrintingWarn[] = "\"@BDC ST2\" 0D 0A 06 00 01 01 02 04 01 20";  // status 32, class 13
const char kCode3[] = "\"@BDC ST2\" 0D 0A 03 00 01 01 03";           // status 11, printing 2
const std::string kReadyBytes("@BDC ST2\r\n\x03\x00\x01\x01\x04", 15);

std::string LocalScenario(const std::string& status, const std::string& channels = "0x10000005:0x0007",
                          const std::string& model = "SX-100") {
  return "[Sample Inkjet Local]\nDeviceID=MFG:SAMPLE;MDL:" + model + ";CLS:PRINTER;\nChannels=" + channels +
         "\nStatus=" + status + "\n";
}

class Monitoring : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(api.Load());
    entry = EntryOf(kLocal);
    ASSERT_FALSE(entry.empty());
  }
  void TearDown() override {
    api.PrMonitoringEnd();
    EXPECT_FALSE(IsModuleLoaded(L"QVAPI.DLL")) << "monitoring left the library loaded";
  }
  // Start and open the channel; the channel number.
  DWORD StartWithChannel() {
    EXPECT_EQ(0, api.Start(kLocal));
    DWORD channel = 0;
    EXPECT_EQ(0, api.PrGetChannel(&channel));
    return channel;
  }
  MonitoringExports api;
  std::wstring entry;
};

TEST_F(Monitoring, DriverSequenceHoldsTheLibraryStoresRepliesAndClosesTheChannel) {
  stmtest::ScopedScenario scenario(LocalScenario(kReady));
  stmtest::ScopedCallLog calls;
  DeleteEntryValue(entry, L"Status");
  SetEntryValue(entry, L"ComStatus", 0);

  ASSERT_EQ(0, api.Start(kLocal));
  EXPECT_TRUE(IsModuleLoaded(L"QVAPI.DLL")) << "held between the driver's calls";
  DWORD channel = 0;
  ASSERT_EQ(0, api.PrGetChannel(&channel));
  EXPECT_EQ(0x10000005u, channel);
  EXPECT_EQ(1, api.PrCheckModelID());

  Poll p = GetStatus(api);
  EXPECT_EQ(1, p.result);
  EXPECT_EQ(1, p.statusNo);
  EXPECT_EQ(1, p.simpleStatusNo);
  EXPECT_EQ(1u, p.printing);
  EXPECT_EQ(kReadyBytes, EntryStatus(entry));
  EXPECT_EQ(0x10000005u, EntryValue(entry, L"Channel"));
  EXPECT_EQ(1u, EntryValue(entry, L"ComStatus"));

  EXPECT_EQ(0, api.PrMonitoringEnd());
  EXPECT_TRUE(stmtest::AnyLineContains(calls.Lines(), "QvCloseChannel")) << "the channel is closed at the end";
  EXPECT_FALSE(IsModuleLoaded(L"QVAPI.DLL"));
}

// A driver that unloads monicore while monitoring still holds the library:
// the unload runs under the loader lock, so monicore neither calls into the
// library nor unloads it there; the library stays for the process.
TEST(MonitoringUnload, UnloadWhileHoldingLeavesTheLibraryAlone) {
  stmtest::ScopedScenario scenario(LocalScenario(kReady));
  stmtest::ScopedCallLog calls;
  {
    MonitoringExports api;
    ASSERT_TRUE(api.Load());
    ASSERT_EQ(0, api.Start(kLocal));
    DWORD channel = 0;
    ASSERT_EQ(0, api.PrGetChannel(&channel));
    calls.Clear();
  }  // FreeLibrary of monicore without PrMonitoringEnd
  EXPECT_FALSE(IsModuleLoaded(L"monicore.dll"));
  EXPECT_TRUE(calls.Lines().empty()) << "no call into the library while monicore unloads";
  HMODULE library = GetModuleHandleW(L"QVAPI.DLL");
  ASSERT_NE(nullptr, library) << "the library is left to the process";

  // The test process goes on with other tests: release it as its last user would.
  auto release = reinterpret_cast<int(WINAPI*)()>(GetProcAddress(library, "QvRelease"));
  ASSERT_NE(nullptr, release);
  EXPECT_GE(release(), 0);
  FreeLibrary(library);
  EXPECT_FALSE(IsModuleLoaded(L"QVAPI.DLL"));
}

TEST_F(Monitoring, ChannelIsTheFirstStatusChannelOfTheTable) {
  struct Case {
    const char* channels;
    LONG result;
    DWORD channel;
  } cases[] = {
      {"0x10000005:0x0007", 0, 0x10000005},          // channel 4 absent
      {"0x10000005:0x0007,4:0x8007", 0, 4},          // the table's order, not the printer's
      {"4:0x8003,0x10010003:0x0004", 0, 0x10010003}, // 4 lacks the status bit
      {"0x10000005:0x0003", 1, 0},                   // no status channel at all
  };
  for (const Case& c : cases) {
    stmtest::ScopedScenario scenario(LocalScenario(kReady, c.channels));
    ASSERT_EQ(0, api.Start(kLocal));
    DWORD channel = 0xAA;
    EXPECT_EQ(c.result, api.PrGetChannel(&channel)) << c.channels;
    EXPECT_EQ(c.channel, channel) << c.channels;
    EXPECT_EQ(0, api.PrMonitoringEnd());
  }
}

// A driver that asks for the channel again gets a fresh one; the one opened
// before is closed, not left open behind it.
TEST_F(Monitoring, ASecondChannelRequestClosesTheFirstChannel) {
  stmtest::ScopedScenario scenario(LocalScenario(kReady));
  stmtest::ScopedCallLog calls;
  ASSERT_EQ(0, api.Start(kLocal));
  DWORD first = 0, second = 0;
  ASSERT_EQ(0, api.PrGetChannel(&first));
  ASSERT_EQ(0, api.PrGetChannel(&second));
  EXPECT_EQ(first, second);
  EXPECT_EQ(1, GetStatus(api).result) << "the new channel is polled";
  EXPECT_EQ(0, api.PrMonitoringEnd());
  const std::vector<std::string> lines = calls.Lines();
  const std::vector<std::string> opened = stmtest::LinesWith(lines, {"QvOpenChannel", "=> "});
  ASSERT_EQ(2u, opened.size());
  EXPECT_EQ(2u, stmtest::CountLines(lines, {"QvCloseChannel"})) << "every channel opened is closed";
  for (const std::string& open : opened) {
    const std::string handle = open.substr(open.rfind("=> ") + 3);
    EXPECT_EQ(1u, stmtest::CountLines(lines, {"QvCloseChannel " + handle + " "})) << open;
  }
}

TEST_F(Monitoring, ModelCheckComparesWithoutRegardToCase) {
  struct Case {
    const char* deviceId;
    LONG result;
  } cases[] = {
      {"MFG:SAMPLE;MDL:sx-100;", 1},
      {"MFG:SAMPLE;MDL:SX-200;", 2},
      {"MFG:SAMPLE;MDL:SX-100", 0},  // no ";" after the model
      {"MFG:SAMPLE;CLS:PRINTER;", 0},
  };
  for (const Case& c : cases) {
    stmtest::ScopedScenario scenario(std::string("[Sample Inkjet Local]\nDeviceID=") + c.deviceId +
                                     "\nChannels=0x10000005:0x0007\n");
    ASSERT_EQ(0, api.Start(kLocal));
    EXPECT_EQ(c.result, api.PrCheckModelID()) << c.deviceId;
    EXPECT_EQ(0, api.PrMonitoringEnd());
  }
}

TEST_F(Monitoring, PopupAndSoundFollowTheNotifySwitchesAndRepeatedPrintingIsQuiet) {
  stmtest::ScopedScenario scenario(LocalScenario(kPrintingWarn));
  SetEntryValue(entry, L"SoundNotifyEnable", 1);
  SetNotify(entry, 501, 1);
  SetNotify(entry, 1, 0);
  StartWithChannel();

  Poll first = GetStatus(api);
  EXPECT_EQ(1, first.result);
  EXPECT_EQ(32, first.statusNo);
  EXPECT_EQ(13, first.simpleStatusNo);
  EXPECT_EQ(1u, first.printing);
  EXPECT_EQ(1u, first.popup);
  EXPECT_EQ(1u, first.sound);

  Poll second = GetStatus(api);
  EXPECT_EQ(1, second.result);
  EXPECT_EQ(32, second.statusNo);
  EXPECT_EQ(0u, second.popup) << "the same printing status pops up once";
  EXPECT_EQ(0u, second.sound);

  scenario.Update(LocalScenario(kReady));
  Poll ready = GetStatus(api);
  EXPECT_EQ(1, ready.statusNo);
  EXPECT_EQ(0u, ready.popup) << "Notify 001 is 0";
  EXPECT_EQ(0u, ready.sound);

  scenario.Update(LocalScenario(kPrintingWarn));
  SetEntryValue(entry, L"SoundNotifyEnable", 0);
  Poll again = GetStatus(api);
  EXPECT_EQ(1u, again.popup) << "a status after another one notifies again";
  EXPECT_EQ(0u, again.sound) << "sound needs SoundNotifyEnable";

  // Without a Notify key: no pop-up, the sound is SoundNotifyEnable.
  RegDeleteTreeW(HKEY_CURRENT_USER, (entry + L"\\Notify").c_str());
  SetEntryValue(entry, L"SoundNotifyEnable", 1);
  scenario.Update(LocalScenario(kReady));
  Poll bare = GetStatus(api);
  EXPECT_EQ(0u, bare.popup);
  EXPECT_EQ(1u, bare.sound);

  scenario.Update(LocalScenario(kCode3));
  EXPECT_EQ(2u, GetStatus(api).printing) << "status code 3";
}

TEST_F(Monitoring, CallsOutOfOrderAnswerTheirFailureCodes) {
  stmtest::ScopedScenario scenario(LocalScenario(kReady));
  ASSERT_EQ(0, api.PrMonitoringEnd()) << "an end without a start ends nothing";
  DWORD channel = 0xAA, network = 0xAA;
  EXPECT_EQ(1, api.PrGetChannel(&channel));
  EXPECT_EQ(0u, channel);
  EXPECT_EQ(1, api.PrGetChannel(nullptr));
  EXPECT_EQ(0, api.PrCheckModelID());
  EXPECT_EQ(-1, api.PrGetTimerValue(0, &network));
  EXPECT_EQ(0xAAu, network);
  Poll p = GetStatus(api);
  EXPECT_EQ(1, p.result);
  EXPECT_EQ(0xAAu, p.popup) << "outputs untouched";
  EXPECT_EQ(0xAA, p.statusNo);

  // Start without a channel, then end: the buffer goes, the library too.
  ASSERT_EQ(0, api.Start(kLocal));
  EXPECT_EQ(0, api.PrMonitoringEnd());
  EXPECT_EQ(1, api.PrGetChannel(&channel));
  // No printer: not started, and the hold it took is released at the end.
  EXPECT_EQ(1, api.PrMonitoringStart(nullptr, L"", L"", L"", L"", nullptr, nullptr, nullptr));
  EXPECT_EQ(0, api.PrMonitoringEnd());
}

}  // namespace
