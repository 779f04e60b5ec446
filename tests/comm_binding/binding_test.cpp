// The process-wide library binding against the virtual printer: when it is
// enabled, how long the library stays loaded, the two caches, channel choice,
// the exception guard and the locks under several threads.
//
// Without driver names in the printer information record the binding loads
// QVAPI.DLL by its bare name, which finds the virtual printer beside the test.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "binding_fixture.h"
#include "core/comm/qvapi.h"
#include "core/comm/qvapichannel.h"
#include "tests/support/trace_log.h"
#include "tests/support/vprinter_fixture.h"

namespace {

using bindingtest::Base;
using bindingtest::CountLines;

// Printer A offers a status channel among others; printer B a different list.
const char kTwoPrinters[] = R"(
[Printer A]
DeviceID = MFG:SAMPLE;MDL:SX-100;
Channels = 0x10000005:0x0001, 0x10000005:0x0004, 4:0x8007, 0x02000001:0x0004
Status = "@BDC ST2" 0D 0A 03 00 01 01 04
[Printer B]
DeviceID = MFG:SAMPLE;MDL:SX-200;
Channels = 0x10000003:0x0004
Status = "@BDC ST2" 0D 0A
[USB009]
NameKind = 0
Channels = 0x10010003:0x0007
)";

class Binding : public bindingtest::BindingTest {};

struct InitializeCase {
  const char* name;
  int initialize;        // what QvInitialize answers
  bool enabled;
  int initCalls;         // QvInitialize calls by two handles: a negative result is retried
  bool released;         // QvRelease called when the last user goes
};

class BindingInitialize : public bindingtest::BindingTest,
                          public ::testing::WithParamInterface<InitializeCase> {};

TEST_P(BindingInitialize, EnabledOnlyWhenQvInitializeAnswersZero) {
  const InitializeCase& c = GetParam();
  stmtest::ScopedScenario scenario(std::string(kTwoPrinters) + "[Library]\nInitialize = " +
                                   std::to_string(c.initialize) + "\n");
  stmtest::ScopedCallLog calls;
  {
    CQvApiChannel channel(qvapi::kNamePrinter, L"Printer A", 0x10000005, 0x0001);
    ASSERT_NE(nullptr, Base().GetModule()) << "the library is loaded either way";
    EXPECT_EQ(c.initialize, Base().GetInitializeResult());
    EXPECT_EQ(c.enabled, channel.IsEnabled());
    EXPECT_EQ(c.enabled, channel.IsSelected());
    if (!c.enabled) {
      // A disabled binding answers without calling the library.
      EXPECT_EQ(-1, Base().QvGetAvailableChannel(qvapi::kNamePrinter, L"Printer A"));
      EXPECT_EQ(L"", channel.QvGetDeviceID(qvapi::kNamePrinter, L"Printer A"));
      EXPECT_EQ(-1, Base().QvOpenChannel(qvapi::kNamePrinter, L"Printer A", 0x10000005));
      EXPECT_EQ(0, CountLines(calls.Lines(), {"QvGetAvailableChannel"}));
    }
    CQvApi second;
    EXPECT_EQ(2u, Base().GetUserCount());
  }
  auto lines = calls.Lines();
  EXPECT_EQ(c.initCalls, CountLines(lines, {"QvInitialize"}));
  EXPECT_EQ(c.released ? 1 : 0, CountLines(lines, {"QvRelease"}));
}

INSTANTIATE_TEST_SUITE_P(Results, BindingInitialize,
                         ::testing::Values(InitializeCase{"Ready", 0, true, 1, true},
                                           InitializeCase{"Positive", 1, false, 1, true},
                                           InitializeCase{"Negative", -5, false, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Binding, LibraryStaysLoadedUntilTheLastUserGoes) {
  stmtest::ScopedScenario scenario(kTwoPrinters);
  stmtest::ScopedCallLog calls;
  auto first = std::make_unique<CQvApi>();
  auto second = std::make_unique<CQvApi>();
  ASSERT_TRUE(first->IsEnabled());
  EXPECT_EQ(2u, Base().GetUserCount());

  first.reset();
  EXPECT_EQ(1u, Base().GetUserCount());
  EXPECT_TRUE(bindingtest::AnyLibraryLoaded());

  // Monitoring's hold keeps it loaded past the last handle.
  EXPECT_EQ(1, Base().AddHold());
  second.reset();
  EXPECT_EQ(1u, Base().GetUserCount());
  EXPECT_TRUE(bindingtest::AnyLibraryLoaded());
  EXPECT_EQ(0, CountLines(calls.Lines(), {"QvRelease"}));

  Base().ReleaseHold();
  EXPECT_EQ(0u, Base().GetUserCount());
  EXPECT_FALSE(Base().IsEnabled());
  EXPECT_EQ(-1, Base().GetInitializeResult());
  auto lines = calls.Lines();
  EXPECT_EQ(1, CountLines(lines, {"QvInitialize"}));
  EXPECT_EQ(1, CountLines(lines, {"QvRelease"}));

  // A hold released once too often does not take the count below 0.
  Base().ReleaseHold();
  EXPECT_EQ(0u, Base().GetUserCount());
}

TEST_F(Binding, AFailedReleaseStillUnloadsAndTheNextUserStartsAfresh) {
  stmtest::ScopedScenario scenario(std::string(kTwoPrinters) + "[Library]\nFault.QvRelease = -7\n");
  stmtest::ScopedCallLog calls;
  { CQvApi api; ASSERT_TRUE(api.IsEnabled()); }
  EXPECT_FALSE(bindingtest::AnyLibraryLoaded());
  EXPECT_FALSE(Base().IsEnabled());
  // Nothing of the unloaded module is called: the next handle loads again.
  scenario.Update(kTwoPrinters);
  {
    CQvApiChannel channel(qvapi::kNamePrinter, L"Printer A", 4, 0x0004);
    EXPECT_TRUE(channel.IsEnabled());
    EXPECT_TRUE(channel.IsSelected());
  }
  EXPECT_EQ(2, CountLines(calls.Lines(), {"QvInitialize"}));
}

// The library takes names in the ANSI code page. A character the code page
// lacks would be sent as '?' or as a look-alike ("Printer \u0100" as
// "Printer A"), and the library would answer for another printer.
TEST_F(Binding, NameOutsideTheCodePageReachesNoOtherPrinter) {
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "a UTF-8 code page holds every name";
  stmtest::ScopedScenario scenario(std::string(kTwoPrinters) + "[Printer ?]\nChannels = 0x10000005:0x0004\n");
  stmtest::ScopedCallLog calls;
  CQvApiChannel a(qvapi::kNamePrinter, L"Printer A");
  ASSERT_TRUE(a.IsEnabled());
  for (const wchar_t* name : {L"Printer \u0100", L"Printer \u03A9", L"Printer \u4E00"}) {
    EXPECT_EQ(-1, Base().QvOpenChannel(qvapi::kNamePrinter, name, 0x10000005)) << static_cast<int>(name[8]);
    EXPECT_EQ(L"", a.QvGetDeviceID(qvapi::kNamePrinter, name)) << static_cast<int>(name[8]);
  }
  EXPECT_EQ(0, CountLines(calls.Lines(), {"QvOpenChannel"})) << "nothing was asked under another name";
  // A name the code page holds is sent as it stands.
  const int handle = Base().QvOpenChannel(qvapi::kNamePrinter, L"Printer A", 0x10000005);
  EXPECT_GT(handle, 0);
  if (handle > 0) a.QvCloseChannel(handle);
}

TEST_F(Binding, ChannelListAndDeviceIdAreFetchedOncePerBinding) {
  stmtest::ScopedScenario scenario(kTwoPrinters);
  stmtest::ScopedCallLog calls;
  {
    CQvApiChannel a(qvapi::kNamePrinter, L"Printer A");
    CQvApiChannel b(qvapi::kNamePrinter, L"Printer B");
    ASSERT_EQ(4, a.QvGetAvailableChannel());
    // B is served A's list: the first list fetched counts for the process.
    ASSERT_EQ(4, b.QvGetAvailableChannel());
    qvapi::ChannelEntry entry{};
    ASSERT_TRUE(b.GetChannelEntry(2, entry));
    EXPECT_EQ(4u, entry.number);
    EXPECT_EQ(0x8007, entry.mode);
    EXPECT_FALSE(b.GetChannelEntry(4, entry));
    EXPECT_EQ(1, b.SelectChannel(0x02000001, 0x0004));
    EXPECT_EQ(0, b.SelectChannel(0x10000003, 0x0004)) << "B's own channel is not in A's list";

    EXPECT_EQ(L"MFG:SAMPLE;MDL:SX-100;", a.QvGetDeviceID(qvapi::kNamePrinter, L"Printer A"));
    EXPECT_EQ(L"MFG:SAMPLE;MDL:SX-100;", b.QvGetDeviceID(qvapi::kNamePrinter, L"Printer B"));
    EXPECT_EQ(L"MFG:SAMPLE;MDL:SX-100;", b.GetDeviceID()) << "the handle keeps its own copy";
    EXPECT_EQ(0, Base().GetDeviceIDResult());
    EXPECT_EQ(L"", a.QvGetDeviceID(qvapi::kNamePrinter, nullptr));

    auto lines = calls.Lines();
    EXPECT_EQ(1, CountLines(lines, {"QvGetAvailableChannel", "(1st)"}));
    EXPECT_EQ(1, CountLines(lines, {"QvGetAvailableChannel", "(2nd)"}));
    EXPECT_EQ(1, CountLines(lines, {"QvGetDeviceID", "(1st)"}));
    EXPECT_EQ(1, CountLines(lines, {"QvGetDeviceID", "(2nd)"}));
  }
  // Both caches go with the binding: B, bound afresh, sees its own.
  CQvApiChannel b(qvapi::kNamePrinter, L"Printer B");
  EXPECT_EQ(1, b.QvGetAvailableChannel());
  EXPECT_EQ(L"MFG:SAMPLE;MDL:SX-200;", b.QvGetDeviceID(qvapi::kNamePrinter, L"Printer B"));
}

TEST_F(Binding, FailedQueriesAreNotCached) {
  stmtest::ScopedScenario scenario(std::string(kTwoPrinters) +
                                   "[Printer A]\nFault.QvGetAvailableChannel.1st = -23\n"
                                   "Size.QvGetDeviceID = 0\n");
  CQvApiChannel a(qvapi::kNamePrinter, L"Printer A");
  EXPECT_EQ(-1, a.QvGetAvailableChannel());
  EXPECT_EQ(-1, a.SelectChannel(4, 0));
  EXPECT_FALSE(a.IsSelected());
  EXPECT_EQ(L"", a.QvGetDeviceID(qvapi::kNamePrinter, L"Printer A"));
  EXPECT_EQ(qvapi::kNeedBuffer, Base().GetDeviceIDResult());
  EXPECT_EQ(-1, CQvApiChannel(qvapi::kNamePrinter, L"Nobody").QvGetAvailableChannel()) << "unknown printer";

  scenario.Update(kTwoPrinters);
  EXPECT_EQ(4, a.QvGetAvailableChannel());
  EXPECT_EQ(L"MFG:SAMPLE;MDL:SX-100;", a.QvGetDeviceID(qvapi::kNamePrinter, L"Printer A"));
}

// A device ID holds at most 0xFFFF bytes and a channel list 1 MB: a larger
// size is refused without asking for the bytes.
TEST_F(Binding, OversizedDeviceIdAndChannelListAreRefused) {
  struct Case {
    const char* size;
    bool deviceIdRead;
    bool listRead;
  } cases[] = {
      {"Size.QvGetDeviceID = 65535\nSize.QvGetAvailableChannel = 1048576\n", true, true},
      {"Size.QvGetDeviceID = 65536\nSize.QvGetAvailableChannel = 1048577\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    stmtest::ScopedScenario scenario(std::string(kTwoPrinters) + "[Printer A]\n" + c.size);
    stmtest::ScopedCallLog calls;
    {
      CQvApiChannel a(qvapi::kNamePrinter, L"Printer A");
      EXPECT_EQ(c.listRead ? 4 : -1, a.QvGetAvailableChannel());
      EXPECT_EQ(c.deviceIdRead ? L"MFG:SAMPLE;MDL:SX-100;" : L"", a.QvGetDeviceID(qvapi::kNamePrinter, L"Printer A"));
    }
    auto lines = calls.Lines();
    EXPECT_EQ(c.listRead ? 1 : 0, CountLines(lines, {"QvGetAvailableChannel", "(2nd)"}));
    EXPECT_EQ(c.deviceIdRead ? 1 : 0, CountLines(lines, {"QvGetDeviceID", "(2nd)"}));
  }
}

struct SelectCase {
  DWORD channel;
  WORD mask;
  int result;
  DWORD selected;
  WORD mode;
};

TEST_F(Binding, SelectChannelTakesTheFirstEntryWithTheNumber) {
  stmtest::ScopedScenario scenario(kTwoPrinters);
  CQvApiChannel channel(qvapi::kNamePrinter, L"Printer A");
  const SelectCase cases[] = {
      // The first 0x10000005 lacks the status bit; the later one that has it does not count.
      {0x10000005, 0x0004, 0, 0, 0},
      {0x10000005, 0x0001, 1, 0x10000005, 0x0001},
      {0x00000004, 0x8004, 1, 4, 0x8007},
      {0x00000004, 0x0000, 1, 4, 0x8007},
      {0x00000004, 0x0008, 0, 0, 0},
      {0x10010003, 0x0000, 0, 0, 0},  // not offered
      {0x00000000, 0x0000, 1, 0, 0},  // channel 0: the selection 0 is what was asked for
      {0x00000000, 0x0004, 1, 0, 0},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "channel 0x" << c.channel << " mask 0x" << c.mask);
    EXPECT_EQ(c.result, channel.SelectChannel(c.channel, c.mask));
    EXPECT_EQ(c.result == 1, channel.IsSelected());
    EXPECT_EQ(c.selected, channel.GetSelectedChannel());
    EXPECT_EQ(c.mode, channel.GetSelectedMode());
  }
  // Channel 0 is offered by no printer: the library refuses to open it.
  ASSERT_EQ(1, channel.SelectChannel(0, 0));
  EXPECT_LE(channel.OpenChannel(), 0);
  EXPECT_FALSE(channel.IsChannelOpen());
}

TEST_F(Binding, EnumStatusChannelFollowsTheTableAndEndsWithZero) {
  const DWORD expected[] = {4, 0x10000005, 0x10010003, 0x10000003, 0x02000001, 0, 0, 0};
  for (int index = 0; index < 8; ++index) EXPECT_EQ(expected[index], CQvApiChannel::EnumStatusChannel(index)) << index;
  EXPECT_EQ(0u, CQvApiChannel::EnumStatusChannel(-1));
}

TEST_F(Binding, SelectStatusChannelTakesTheTableOrderNotTheListOrder) {
  stmtest::ScopedScenario scenario(R"(
[Printer C]
Channels = 0x02000001:0x0004, 0x10000003:0x0004, 0x10000005:0x0003, 4:0x0003
[Printer D]
Channels = 0x10000005:0x0003, 4:0x0003
)");
  {
    CQvApiChannel c(qvapi::kNamePrinter, L"Printer C");
    EXPECT_EQ(0x10000003u, c.SelectStatusChannel());
    EXPECT_EQ(0x0004, c.GetSelectedMode());
  }
  CQvApiChannel d(qvapi::kNamePrinter, L"Printer D");
  EXPECT_EQ(0u, d.SelectStatusChannel());
  EXPECT_FALSE(d.IsSelected());
}

TEST_F(Binding, OpenSelectAndCloseRules) {
  stmtest::ScopedScenario scenario(kTwoPrinters);
  stmtest::ScopedCallLog calls;
  {
    CQvApiChannel channel(qvapi::kNamePrinter, L"Printer A");
    EXPECT_EQ(0, channel.OpenChannel()) << "nothing selected, nothing opened";
    ASSERT_EQ(1, channel.SelectChannel(4, 0x0004));
    int handle = channel.OpenChannel();
    ASSERT_GT(handle, 0);
    EXPECT_EQ(handle, channel.OpenChannel()) << "an open channel is not opened twice";
    EXPECT_EQ(-1, channel.SelectChannel(0x02000001, 0x0004)) << "no new choice while open";
    EXPECT_EQ(4u, channel.GetSelectedChannel());

    int size = 0;
    EXPECT_EQ(qvapi::kNeedBuffer, channel.QvGetStatus(handle, nullptr, &size));
    EXPECT_EQ(15, size);
    channel.CloseChannel();
    EXPECT_EQ(-1, channel.GetChannelHandle());
    EXPECT_EQ(1, channel.SelectChannel(0x02000001, 0x0004));

    // One left open is closed when the object goes.
    ASSERT_GT(channel.OpenChannel(), 0);
  }
  auto lines = calls.Lines();
  EXPECT_EQ(2, CountLines(lines, {"QvOpenChannel", "\"Printer A\""}));
  EXPECT_EQ(1, CountLines(lines, {"QvOpenChannel", "0x4 "}));
  EXPECT_EQ(1, CountLines(lines, {"QvOpenChannel", "0x2000001"}));
  EXPECT_EQ(2, CountLines(lines, {"QvCloseChannel", "=> 0"}));
}

TEST_F(Binding, PortNamesGoToTheLibraryWithNameKindZero) {
  stmtest::ScopedScenario scenario(kTwoPrinters);
  CQvApiChannel port(qvapi::kNamePort, L"USB009", 0x10010003, 0x0004);
  ASSERT_TRUE(port.IsSelected());
  EXPECT_GT(port.OpenChannel(), 0);
  port.CloseChannel();
  // A name kind the library does not know keeps no name: nothing to select.
  CQvApiChannel other(7, L"USB009", 0x10010003, 0);
  EXPECT_EQ(nullptr, other.GetName());
  EXPECT_EQ(-1, other.SelectChannel(0x10010003, 0));
}

TEST_F(Binding, DisabledBindingAnswersWithoutEntryPoints) {
  stmtest::ScopedScenario scenario(std::string(kTwoPrinters) + "[Library]\nInitialize = -1\n");
  CQvApi api;
  EXPECT_FALSE(api.IsEnabled());
  // Entry points are bound (the file has them all); the library answers -20 (not initialised).
  EXPECT_EQ(-20, api.QvCloseChannel(1));
}

// ---- exception guard -------------------------------------------------------------

struct GuardCase {
  const char* name;
  const char* fault;           // scenario lines for Printer A or [Library]
  std::function<int()> call;   // runs with a binding held and a channel of Printer A open
  int expected;
  const char* logged;          // the log line's entry point name
};

class BindingGuard : public bindingtest::BindingTest, public ::testing::WithParamInterface<GuardCase> {};

int StatusWithBuffer(CQvApiChannel& channel) {
  BYTE buffer[64] = {};
  int size = sizeof(buffer);
  return channel.QvGetStatus(channel.GetChannelHandle(), buffer, &size);
}

CQvApiChannel* g_open = nullptr;

TEST_P(BindingGuard, LibraryExceptionCountsAsMinus99AndIsLogged) {
  const GuardCase& c = GetParam();
  stmtest::ScopedScenario scenario(kTwoPrinters);
  stmtest::ScopedTraceLog log(L"btl");
  {
    CQvApiChannel channel(qvapi::kNamePrinter, L"Printer A", 4, 0x0004);
    ASSERT_GT(channel.OpenChannel(), 0);
    g_open = &channel;
    scenario.Update(std::string(kTwoPrinters) + c.fault);
    EXPECT_EQ(c.expected, c.call());
    // The thread and the binding carry on after the fault.
    scenario.Update(kTwoPrinters);
    int size = 0;
    EXPECT_EQ(qvapi::kNeedBuffer, channel.QvGetStatus(channel.GetChannelHandle(), nullptr, &size));
    g_open = nullptr;
  }
  EXPECT_NE(std::string::npos, log.Text().find(std::string("Exception Error : ") + c.logged)) << log.Text();
}

INSTANTIATE_TEST_SUITE_P(
    EntryPoints, BindingGuard,
    ::testing::Values(
        GuardCase{"GetStatus1st", "[Printer A]\nFault.QvGetStatus.1st = raise\n",
                  [] {
                    int size = 0;
                    return g_open->QvGetStatus(g_open->GetChannelHandle(), nullptr, &size);
                  },
                  -99, "QvGetStatus(1st)"},
        GuardCase{"GetStatus2nd", "[Printer A]\nFault.QvGetStatus.2nd = raise\n",
                  [] { return StatusWithBuffer(*g_open); }, -99, "QvGetStatus(2nd)"},
        GuardCase{"OpenChannel", "[Printer A]\nFault.QvOpenChannel = raise\n",
                  [] { return Base().QvOpenChannel(qvapi::kNamePrinter, L"Printer A", 4); }, -99, "QvOpenChannel"},
        GuardCase{"DeviceId2nd", "[Printer A]\nFault.QvGetDeviceID.2nd = raise\n",
                  [] {
                    // A failed fill is not cached: nothing comes back, the result is kept.
                    bool empty = g_open->QvGetDeviceID(qvapi::kNamePrinter, L"Printer A").empty();
                    return empty ? Base().GetDeviceIDResult() : 0;
                  },
                  -99, "QvGetDeviceID(2nd)"},
        GuardCase{"Send", "[Printer A]\nFault.QvSend = raise\n",
                  [] {
                    const BYTE data[] = {'p', 'e'};
                    return g_open->QvSend(g_open->GetChannelHandle(), data, 2);
                  },
                  -99, "QvSend"},
        GuardCase{"Receive1st", "[Printer A]\nFault.QvReceive.1st = raise\n",
                  [] {
                    int size = 0;
                    return g_open->QvReceive(g_open->GetChannelHandle(), nullptr, &size, 0);
                  },
                  -99, "QvReceive(1st)"},
        GuardCase{"ReceiveCancel", "[Printer A]\nFault.QvReceiveCancel = raise\n",
                  [] { return g_open->QvReceiveCancel(g_open->GetChannelHandle()); }, -99, "QvReceiveCancel"},
        GuardCase{"CloseChannel", "[Printer A]\nFault.QvCloseChannel = raise\n",
                  [] { return g_open->QvCloseChannel(g_open->GetChannelHandle()); }, -99, "QvCloseChannel"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Binding, ExceptionsInInitializeListAndReleaseLeaveTheBindingClean) {
  stmtest::ScopedScenario scenario(std::string(kTwoPrinters) + "[Library]\nFault.QvInitialize = raise\n");
  stmtest::ScopedTraceLog log(L"btl");
  {
    CQvApi api;
    EXPECT_FALSE(api.IsEnabled());
    EXPECT_EQ(-99, Base().GetInitializeResult());
    // A negative result is retried by the next handle.
    scenario.Update(std::string(kTwoPrinters) + "[Printer A]\nFault.QvGetAvailableChannel.2nd = raise\n");
    CQvApiChannel channel(qvapi::kNamePrinter, L"Printer A");
    EXPECT_TRUE(channel.IsEnabled());
    EXPECT_EQ(-1, channel.QvGetAvailableChannel());
    scenario.Update(std::string(kTwoPrinters) + "[Library]\nFault.QvRelease = raise\n");
  }
  std::string text = log.Text();
  EXPECT_NE(std::string::npos, text.find("Exception Error : QvInitialize\n"));
  EXPECT_NE(std::string::npos, text.find("Exception Error : QvGetAvailableChannel(2nd)"));
  EXPECT_NE(std::string::npos, text.find("Exception Error : QvRelease"));
}

// ---- locks --------------------------------------------------------------------------

TEST_F(Binding, ThreadsShareOneFetchOfEachCache) {
  // Both printers can open either list's choice; the mode tells the lists apart.
  stmtest::ScopedScenario scenario(R"(
[Printer A]
DeviceID = MFG:SAMPLE;MDL:SX-100;
Channels = 4:0x8007, 0x10000003:0x0004
Status = "@BDC ST2" 0D 0A
[Printer B]
DeviceID = MFG:SAMPLE;MDL:SX-200;
Channels = 0x10000003:0x0004, 4:0x0007
Status = "@BDC ST2" 0D 0A
)");
  stmtest::ScopedCallLog calls;
  ASSERT_EQ(1, Base().AddHold());
  constexpr int kThreads = 8;
  constexpr int kRounds = 10;
  // What each round saw: the mode of the status channel chosen and the device ID.
  std::vector<std::pair<WORD, std::wstring>> seen[kThreads];
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const wchar_t* name = (t % 2) ? L"Printer A" : L"Printer B";
      for (int round = 0; round < kRounds; ++round) {
        CQvApiChannel channel(qvapi::kNamePrinter, name);
        DWORD chosen = channel.SelectStatusChannel();
        seen[t].emplace_back(channel.GetSelectedMode(), channel.QvGetDeviceID(qvapi::kNamePrinter, name));
        int size = 0;
        bool ok = chosen == 4 && channel.OpenChannel() > 0 &&
                  channel.QvGetStatus(channel.GetChannelHandle(), nullptr, &size) == qvapi::kNeedBuffer;
        channel.CloseChannel();
        if (!ok) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  Base().ReleaseHold();
  EXPECT_EQ(0, failures.load());
  // Whichever thread fetched a cache first, every thread saw that list and that ID.
  const auto& first = seen[0].front();
  EXPECT_TRUE(first.first == 0x8007 || first.first == 0x0007) << first.first;
  EXPECT_TRUE(first.second == L"MFG:SAMPLE;MDL:SX-100;" || first.second == L"MFG:SAMPLE;MDL:SX-200;");
  for (int t = 0; t < kThreads; ++t)
    for (const auto& round : seen[t]) EXPECT_TRUE(round == first) << "thread " << t;
  auto lines = calls.Lines();
  EXPECT_EQ(1, CountLines(lines, {"QvGetAvailableChannel", "(1st)"}));
  EXPECT_EQ(1, CountLines(lines, {"QvGetDeviceID", "(1st)"}));
  EXPECT_EQ(kThreads * kRounds, CountLines(lines, {"QvCloseChannel", "=> 0"}));
}

TEST_F(Binding, HandlesComingAndGoingOnManyThreadsNeverSeeAnUnloadedLibrary) {
  stmtest::ScopedScenario scenario(kTwoPrinters);
  stmtest::ScopedCallLog calls;
  constexpr int kThreads = 6;
  constexpr int kRounds = 25;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        CQvApiChannel channel(qvapi::kNamePrinter, L"Printer A", 4, 0x0004);
        int size = 0;
        bool ok = channel.IsSelected() && channel.OpenChannel() > 0 &&
                  channel.QvGetStatus(channel.GetChannelHandle(), nullptr, &size) == qvapi::kNeedBuffer;
        channel.CloseChannel();
        if (!ok) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(0, failures.load());
  auto lines = calls.Lines();
  int initialized = CountLines(lines, {"QvInitialize", "=> 0"});
  EXPECT_GE(initialized, 1);
  EXPECT_EQ(initialized, CountLines(lines, {"QvRelease", "=> 0"}));
}

}  // namespace
