// PrGetTimerValue: the driver's local or network timer setting, else the
// resource library's interval (three times as long on a remote channel).
#include <gtest/gtest.h>

#include <string>

#include "monitoring_exports.h"
#include "tests/support/test_driver.h"
#include "tests/support/vprinter_fixture.h"

namespace {

using namespace montest;

struct Timer {
  LONG value;
  DWORD network;
};

class MonitoringTimer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(api.Load()); }
  void TearDown() override { api.PrMonitoringEnd(); }
  Timer Read(DWORD channel) {
    Timer t{0, 0xAA};
    t.value = api.PrGetTimerValue(channel, &t.network);
    return t;
  }
  MonitoringExports api;
};

TEST_F(MonitoringTimer, SampleDriverSettingsByChannelKind) {
  // The sample driver: LocalMonitoringTimer "5,10", NetworkMonitoringTimer "30,60";
  // the kit's printers offer one local and one network channel.
  const struct {
    const wchar_t* printer;
    DWORD channel;
    LONG value;
    DWORD network;
  } cases[] = {
      {L"Sample Inkjet Local", 0x10000005, 5, 0},
      {L"Sample Inkjet Network", 4, 30, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.printer);
    ASSERT_EQ(0, api.Start(c.printer));
    DWORD channel = 0;
    ASSERT_EQ(0, api.PrGetChannel(&channel));
    EXPECT_EQ(c.channel, channel);
    Timer t = Read(channel);
    EXPECT_EQ(c.value, t.value);
    EXPECT_EQ(c.network, t.network);
    EXPECT_EQ(0, api.PrMonitoringEnd());
  }
}

TEST_F(MonitoringTimer, ResourceIntervalWhenTheDriverNamesNone) {
  stmtest::ScopedTestDriver driver("Timer Res", "REGENTER=DRV,\"ModelID\",\"SX-100\"\r\n");
  ASSERT_TRUE(driver.Ok());
  stmtest::ScopedScenario scenario("[" + driver.AnsiPrinter() +
                                   "]\nDeviceID=MDL:SX-100;\nChannels=4:0x8007,0x10000005:0x0007\n");
  const std::wstring resources = ProgramFolder() + L"sxres.dll";  // string 1340 = "4"

  // The record takes a resource library only along with a model data file.
  const std::wstring dataFile = SampleModelDataFile();
  ASSERT_FALSE(dataFile.empty());
  ASSERT_EQ(0, api.Start(driver.Printer(), nullptr, resources.c_str(), dataFile.c_str()));
  Timer local = Read(0x10000005);  // no channel stored yet: selected for the question
  EXPECT_EQ(4, local.value);
  EXPECT_EQ(0u, local.network);
  Timer remote = Read(4);
  EXPECT_EQ(12, remote.value) << "a remote channel polls three times as long";
  EXPECT_EQ(1u, remote.network);
  EXPECT_EQ(-1, Read(0x10010003).value) << "a channel the printer does not offer";
  EXPECT_EQ(0, api.PrMonitoringEnd());

  // Without a resource library there is no interval.
  ASSERT_EQ(0, api.Start(driver.Printer()));
  EXPECT_EQ(-1, Read(0).value);
}

TEST_F(MonitoringTimer, ZeroSettingIsNoInterval) {
  stmtest::ScopedTestDriver driver("Timer Zero",
                                   "REGENTER=DRV,\"ModelID\",\"SX-100\"\r\nREGENTER=DRV,LocalMonitoringTimer,\"0,5\"\r\n");
  ASSERT_TRUE(driver.Ok());
  stmtest::ScopedScenario scenario("[" + driver.AnsiPrinter() + "]\nChannels=0x10000005:0x0007\n");
  ASSERT_EQ(0, api.Start(driver.Printer()));
  EXPECT_EQ(-1, Read(0).value);
}

}  // namespace
