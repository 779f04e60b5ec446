// Status threads against the virtual printer: results posted to a real
// window on its own thread (or a callback), replies stored in the Wine
// registry, the driver's printing section made by the test, the printer's
// answers rewritten between polls, hangs and raised exceptions.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/comm/detailqvstatus.h"
#include "core/comm/devicemodel.h"
#include "core/comm/qvstatchannel.h"
#include "foundation/drvfiles.h"
#include "foundation/monitorkey.h"
#include "foundation/settings.h"
#include "foundation/scopedwin.h"
#include "tests/support/message_window.h"
#include "tests/support/trace_log.h"
#include "tests/support/log_lines.h"
#include "tests/support/test_driver.h"
#include "tests/support/vprinter_fixture.h"

namespace {

// The status results as the window saw them.
struct Result {
  UINT message;
  int result;
  LPARAM lParam;
  // Thread that ran the window procedure or callback, compared with the window's thread to show
  // where a result was delivered.
  DWORD threadId;
};

// wParam is sign-extended through INT_PTR, so negative results such as -17 come back as negative
// ints.
Result AsResult(const stmtest::CWindowMessage& m) {
  return {m.message, static_cast<int>(static_cast<INT_PTR>(m.wParam)), m.lParam, m.threadId};
}

// A window on its own thread that records the results a status thread posts.
class CResultSink {
 public:
  // Wraps the shared message window and converts its records to Result on each read, so every
  // Results call returns a fresh copy.
  CResultSink() : m_window(WM_RESULT_QVDEVICEID, WM_RESULT_QVSTATUS) {}
  HWND Hwnd() const { return m_window.Hwnd(); }
  DWORD WindowThreadId() const { return m_window.ThreadId(); }
  std::vector<Result> Results() const { return Convert(m_window.Recorded()); }
  bool WaitFor(const std::function<bool(const std::vector<Result>&)>& done,
               DWORD limitMs = stmtest::kEventLimitMs) const {
    // done sees the converted list; some tests pass predicates that ignore it and read the
    // registry instead.
    return m_window.WaitFor([&](const stmtest::CMessageWindow::Messages& m) { return done(Convert(m)); }, limitMs);
  }
  bool WaitCount(size_t count, DWORD limitMs = stmtest::kEventLimitMs) const { return m_window.WaitCount(count, limitMs); }
  // Tests call this to let messages that were already posted arrive before they count results.
  bool Flush() { return m_window.Flush(); }
  stmtest::CMessageWindow& Window() { return m_window; }

 private:
  static std::vector<Result> Convert(const stmtest::CMessageWindow::Messages& messages) {
    std::vector<Result> results;
    for (const auto& m : messages) results.push_back(AsResult(m));
    return results;
  }
  stmtest::CMessageWindow m_window;
};

constexpr DWORD kLimitMs = stmtest::kEventLimitMs;

// What kStatusA and kStatusB make the virtual printer answer; the lengths differ (6 and 5 bytes),
// which tests use to tell which reply is stored.
const BYTE kReplyA[] = {0x40, 0x42, 0x44, 0x43, 0x01, 0x02};
const BYTE kReplyB[] = {0x40, 0x42, 0x44, 0x43, 0x07};

// Installed once in SetUpTestSuite and released in TearDownTestSuite; every helper below
// dereferences it, so they work only inside the suite.
std::unique_ptr<stmtest::ScopedTestDriver> g_printer;

std::wstring PrinterName() { return g_printer->Printer(); }

// A scenario section for the test printer.
std::string Section(const std::string& keys) { return "[" + g_printer->AnsiPrinter() + "]\n" + keys + "\n"; }

// A printer of model SX-100 with one channel 0x10000005 in mode 0x0007; tests append a Status line
// and fault keys.
const char kLocal[] =
    "DeviceID = MFG:SAMPLE;MDL:SX-100;CLS:PRINTER;\n"
    "Channels = 0x10000005:0x0007\n";
const char kStatusA[] = "Status = 40 42 44 43 01 02\n";
const char kStatusB[] = "Status = 40 42 44 43 07\n";

std::vector<BYTE> Bytes(const BYTE* data, size_t size) { return std::vector<BYTE>(data, data + size); }

size_t CountOf(const std::vector<Result>& results, UINT message) {
  size_t n = 0;
  for (const Result& r : results) n += r.message == message ? 1 : 0;
  return n;
}

using stmtest::CountLines;

// Empty when GetTargetPrnKey does not return kTargetFound, which every caller below treats as no
// entry.
std::wstring EntryPath() {
  wchar_t path[kMaxText] = {};
  return GetTargetPrnKey(PrinterName().c_str(), false, path, kMaxText) == kTargetFound ? path : L"";
}

// The test printer's monitoring key, created when missing.
std::wstring MakeEntry() {
  wchar_t path[kMaxText] = {};
  const std::wstring printer = PrinterName();
  CPrinterIdentity who{printer.c_str(), printer.c_str(), L"LPT1:", L"SX-100", nullptr};
  bool created = false;
  return GetPrinterMonitorKey(who, path, kMaxText, &created) ? path : L"";
}

// Removes the subtree and then the key itself, so a test starts with no stored reply; with no
// entry the registry is left alone.
void DeleteEntry() {
  const std::wstring path = EntryPath();
  if (!path.empty()) RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
  if (!path.empty()) RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
}

// Empty when the entry or key is missing, so tests can tell that nothing is stored apart from a
// stored reply.
std::vector<BYTE> StoredStatus() {
  CRegistryKey entry;
  const std::wstring path = EntryPath();
  return !path.empty() && entry.Open(HKEY_CURRENT_USER, path.c_str()) ? entry.ReadStatus() : std::vector<BYTE>();
}

// missing is returned when there is no entry and is also the default handed to ReadDword.
DWORD StoredDword(const wchar_t* name, DWORD missing) {
  CRegistryKey entry;
  const std::wstring path = EntryPath();
  return !path.empty() && entry.Open(HKEY_CURRENT_USER, path.c_str()) ? entry.ReadDword(name, missing) : missing;
}

// Shares one installed test printer across the suite; each test starts with no monitoring entry
// and must leave no user of the shared library instance.
class StatusThreadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_printer = std::make_unique<stmtest::ScopedTestDriver>("StThreads Printer", "");
  }
  static void TearDownTestSuite() {
    DeleteEntry();
    g_printer.reset();
  }
  void SetUp() override {
    ASSERT_TRUE(g_printer->Ok()) << "test printer not installed in the spooler";
    // Drops an entry an earlier test left, so the stored values checked below come from this test.
    DeleteEntry();
  }
  void TearDown() override {
    // Every object is gone: the next test starts with a fresh binding and
    // thus a fresh channel list and device ID.
    EXPECT_EQ(0u, CQvApiBase::Instance()->GetUserCount());
  }

  // Builds a polling object for the test printer; mapPart becomes the part of the printing
  // section's name after V_STMS_. Both periods are set to 1, the smallest the interval rules
  // allow, so cycles follow each other quickly.
  std::unique_ptr<CDetailQvStatus> MakeDetail(const wchar_t* mapPart = L"StThreads Printer") {
    auto status = std::make_unique<CDetailQvStatus>(qvapi::kNamePrinter, PrinterName().c_str());
    EXPECT_TRUE(status->IsEnabled());
    EXPECT_TRUE(status->Initialize(PrinterName().c_str(), L"LPT1:", L"SX-100", mapPart));
    status->SetLocalInterval(1);
    status->SetNetworkInterval(1);
    return status;
  }
};

// ---- decisions without a printer ----

TEST(StatusThreadRules, ComStatusToResult) {
  // The table maps ComStatus 0 to -1, 1 to 1, and 3, 4, 5 to -2, -3, -4; 2, 6 and 0xFFFFFFFF give
  // 0.
  struct Case {
    DWORD comStatus;
    int result;
  } cases[] = {{0, -1}, {1, 1}, {2, 0}, {3, -2}, {4, -3}, {5, -4}, {6, 0}, {0xFFFFFFFF, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.result, ComStatusResult(c.comStatus)) << c.comStatus;
}

TEST(StatusThreadRules, NextIntervalByPrintingChannelAndMode) {
  struct Case {
    bool printing, open;
    WORD mode;
    int local, network, expected;
  } cases[] = {
      {true, true, 0x8007, 5, 30, 1},    // printing: every second, whatever the channel
      {false, false, 0x8007, 5, 30, 5},  // no channel open: local
      {false, true, 0x0007, 5, 30, 5},   // local channel
      {false, true, 0x8004, 5, 30, 30},  // remote channel
      {false, true, 0x8004, 7, 0, 1},    // a zero period never makes a busy loop
      {false, true, 0x0004, -3, 30, 1},
  };
  // Precedence shown by the table: printing gives 1 whatever the channel; otherwise no open
  // channel or a mode without 0x8000 takes the local period, and a mode with it takes the network
  // one. A period of 0 or less becomes 1, as with network 0 or local -3.
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, CDetailQvStatus::ChooseInterval(c.printing, c.open, c.mode, c.local, c.network))
        << c.printing << c.open << std::hex << c.mode;
  }
}

// The MDL value runs to its closing semicolon: "MDL:;" gives an empty string, while a missing
// field or a missing ';' gives no value.
TEST(StatusThreadRules, ModelFromDeviceID) {
  EXPECT_EQ(L"SX-100", ModelFromDeviceID(L"MFG:S;MDL:SX-100;CLS:P;").value_or(L"?"));
  EXPECT_EQ(L"", ModelFromDeviceID(L"MDL:;").value_or(L"?"));
  EXPECT_FALSE(ModelFromDeviceID(L"MFG:S;CLS:P;"));
  EXPECT_FALSE(ModelFromDeviceID(L"MFG:S;MDL:SX-100"));  // no end
  EXPECT_FALSE(ModelFromDeviceID(L""));
}

TEST(StatusThreadRules, DeviceIdFieldAtKeyBoundaries) {
  struct {
    const wchar_t* deviceId;
    const wchar_t* value;  // nullptr: no field
  } cases[] = {
      {L"CMD:D4;MDL:X;", L"D4"},
      {L"MFG:S;CMD:ESCPL2,D4;", L"ESCPL2,D4"},
      {L"MFG:S;  CMD:;", L""},
      {L"MFG:S;DES:CMD:D4;CMD:PJL;", L"PJL"},
      {L"MFG:S;XCMD:D4;", nullptr},
      {L"MFG:S;CMD:D4", nullptr},
      {L"cmd:D4;", nullptr},
      {L"", nullptr},
  };
  // The key matches only at the start or after ';' and optional spaces, and is case-sensitive; the
  // value needs a closing ';'. In "DES:CMD:D4;CMD:PJL;" the first CMD: follows "DES:", so CMD:PJL
  // is taken.
  for (const auto& c : cases) {
    const auto field = DeviceIdField(c.deviceId, L"CMD:");
    ASSERT_EQ(c.value != nullptr, field.has_value()) << c.deviceId;
    if (c.value) {
      EXPECT_EQ(c.value, *field) << c.deviceId;
    }
  }
}

// ---- CQvStatChannel: one read ----

TEST_F(StatusThreadTest, OneReadPostsTheOutcomeAndStops) {
  // Each row gives the one message, result and selected channel a single read must produce. A
  // library code such as -17 passes through as the result, an exception inside the library becomes
  // -99, channel 4 is chosen though listed second, and a refused open posts 0 under
  // WM_RESULT_QVSTCHANNEL with the channel still selected.
  struct Case {
    const char* what;
    std::string keys;
    UINT message;
    int result;
    DWORD channel;  // selected afterwards (0: none)
  } cases[] = {
      {"reply read", std::string(kLocal) + kStatusA, WM_RESULT_QVSTATUS, 1, 0x10000005},
      {"no status yet", kLocal, WM_RESULT_QVSTATUS, 0, 0x10000005},
      {"hard failure passed through", std::string(kLocal) + kStatusA + "Fault.QvGetStatus = -17\n",
       WM_RESULT_QVSTATUS, -17, 0x10000005},
      {"exception inside the library", std::string(kLocal) + kStatusA + "Fault.QvGetStatus.2nd = raise\n",
       WM_RESULT_QVSTATUS, -99, 0x10000005},
      {"network channel 4 first", "Channels = 0x10000005:0x0007, 4:0x8007\n" + std::string(kStatusA),
       WM_RESULT_QVSTATUS, 1, 4},
      // 0x10000003 is a status channel of the window's thread, not of this one.
      {"no channel of its table", "Channels = 0x10000003:0x0007\n" + std::string(kStatusA), WM_RESULT_QVSTCHANNEL,
       -1, 0},
      {"status bit missing", "Channels = 0x10000005:0x0003\n", WM_RESULT_QVSTCHANNEL, -1, 0},
      {"open refused", std::string(kLocal) + "Fault.QvOpenChannel = -24\n", WM_RESULT_QVSTCHANNEL, 0, 0x10000005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stmtest::ScopedScenario scenario(Section(c.keys));
    CResultSink sink;
    {
      // The inner scope destroys the status object while the sink's window still exists.
      CQvStatChannel status(qvapi::kNamePrinter, PrinterName().c_str());
      ASSERT_TRUE(status.IsEnabled());
      ASSERT_TRUE(status.StartStatusThread(sink.Hwnd(), nullptr, nullptr));
      ASSERT_TRUE(sink.WaitCount(1, kLimitMs));
      // The one-read thread is done before its result is out.
      EXPECT_FALSE(status.IsRunning());
      std::vector<Result> results = sink.Results();
      ASSERT_EQ(1u, results.size());
      EXPECT_EQ(c.message, results[0].message);
      EXPECT_EQ(c.result, results[0].result);
      EXPECT_EQ(0, results[0].lParam);
      // Posted to the window, so it is handled on the sink's thread rather than on the status
      // thread.
      EXPECT_EQ(sink.WindowThreadId(), results[0].threadId);
      EXPECT_EQ(c.channel, status.GetSelectedChannel());
      // Only a result of 1 leaves a reply; every other row expects length 0.
      if (c.result == 1) {
        EXPECT_EQ(Bytes(kReplyA, sizeof(kReplyA)), status.GetReply());
      } else {
        EXPECT_EQ(0, status.GetReplyLength());
      }
    }
  }
}

struct CallbackLog {
  std::vector<Result> calls;
  // Manual-reset event: once set, it stays set for the waiting test thread.
  CScopedHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// result is a WPARAM, sign-extended through INT_PTR as in AsResult; the thread id shows which
// thread called back.
void CALLBACK RecordCallback(LPVOID userData, UINT message, WPARAM result, LPARAM reserved) {
  auto* log = static_cast<CallbackLog*>(userData);
  log->calls.push_back({message, static_cast<int>(static_cast<INT_PTR>(result)), reserved, GetCurrentThreadId()});
  SetEvent(log->done.Get());
}

TEST_F(StatusThreadTest, WithoutAWindowTheCallbackGetsUserDataAndResult) {
  stmtest::ScopedScenario scenario(Section(std::string(kLocal) + kStatusB));
  CallbackLog log;
  CQvStatChannel status(qvapi::kNamePrinter, PrinterName().c_str());
  ASSERT_TRUE(status.StartStatusThread(nullptr, &RecordCallback, &log));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(log.done.Get(), kLimitMs));
  status.EndStatusThread(TRUE);
  // calls is read only after EndStatusThread(TRUE), which the tests use to wait for the thread's
  // end.
  ASSERT_EQ(1u, log.calls.size());
  EXPECT_EQ(WM_RESULT_QVSTATUS, log.calls[0].message);
  EXPECT_EQ(1, log.calls[0].result);
  EXPECT_EQ(0, log.calls[0].lParam);
  EXPECT_NE(GetCurrentThreadId(), log.calls[0].threadId) << "called on the status thread";
  EXPECT_EQ(Bytes(kReplyB, sizeof(kReplyB)), status.GetReply());
}

// A callback that ends its own thread, and may start it again at once.
struct EndingCallback {
  CQvStatChannel* status = nullptr;
  // The callback reads this on a status thread while the test thread clears it, hence atomic.
  std::atomic<bool> restart{false};
  // Guards threads and restarted, which callbacks on status threads append to while the test reads
  // them.
  std::mutex lock;
  std::vector<DWORD> threads;  // the thread of each call
  std::vector<BOOL> restarted;
  // Auto-reset event: one SetEvent wakes one wait, so WaitCalls checks the count again after every
  // wake instead of counting events.
  CScopedHandle called{CreateEventW(nullptr, FALSE, FALSE, nullptr)};

  size_t Calls() {
    std::lock_guard<std::mutex> hold(lock);
    return threads.size();
  }
  // Returns true once count calls are recorded; it gives up only after kLimitMs passes with no
  // further call, and then reports whether the count was reached.
  bool WaitCalls(size_t count) {
    for (;;) {
      if (Calls() >= count) return true;
      if (WaitForSingleObject(called.Get(), kLimitMs) != WAIT_OBJECT_0) return Calls() >= count;
    }
  }
};

// Ends the thread it runs on and, when restart is set, starts a new one with itself as callback;
// the record comes after both, so each entry says whether that restart was accepted.
void CALLBACK EndFromCallback(LPVOID userData, UINT, WPARAM, LPARAM) {
  auto* ending = static_cast<EndingCallback*>(userData);
  ending->status->EndStatusThread(TRUE);  // on the status thread itself
  const BOOL restarted = ending->restart ? ending->status->StartStatusThread(nullptr, &EndFromCallback, ending) : FALSE;
  {
    std::lock_guard<std::mutex> hold(ending->lock);
    ending->threads.push_back(GetCurrentThreadId());
    ending->restarted.push_back(restarted);
  }
  SetEvent(ending->called.Get());
}

TEST_F(StatusThreadTest, ACallbackMayEndItsOwnThread) {
  stmtest::ScopedScenario scenario(Section(std::string(kLocal) + kStatusA));
  auto status = MakeDetail();
  EndingCallback ending;
  ending.status = status.get();
  ASSERT_TRUE(status->StartStatusThread(nullptr, &EndFromCallback, &ending));
  ASSERT_TRUE(ending.WaitCalls(1));
  // The callback ended the thread before recording, so IsRunning is already false here.
  EXPECT_FALSE(status->IsRunning());
  status->EndStatusThread(TRUE);  // the owner waits for the thread's end
  EXPECT_EQ(1u, ending.Calls()) << "no cycle after the end";
}

// Ended and started again from its own callback, the polling thread goes on
// as one thread: every later call comes from the one new thread, and the old
// one does no further cycle beside it.
TEST_F(StatusThreadTest, APollingThreadRestartedFromItsCallbackRunsAlone) {
  stmtest::ScopedScenario scenario(Section(std::string(kLocal) + kStatusA));
  auto status = MakeDetail();
  EndingCallback ending;
  ending.status = status.get();
  ending.restart = true;
  ASSERT_TRUE(status->StartStatusThread(nullptr, &EndFromCallback, &ending));
  ASSERT_TRUE(ending.WaitCalls(5));
  // Stops further restarts before the final EndStatusThread ends the last thread started.
  ending.restart = false;
  status->EndStatusThread(TRUE);
  std::lock_guard<std::mutex> hold(ending.lock);
  // Every restart made from inside a callback must have been accepted, though the thread asking
  // was the one being ended.
  for (size_t i = 0; i < ending.restarted.size(); ++i) EXPECT_TRUE(ending.restarted[i]) << i;
  // Each restart is a new run; a thread never calls back twice, so no old
  // thread kept cycling beside a new one.
  for (size_t i = 1; i < ending.threads.size(); ++i)
    for (size_t j = 0; j < i; ++j) EXPECT_NE(ending.threads[j], ending.threads[i]) << j << " and " << i;
}

// The one-read thread's result handler reads again at once: the thread is
// done before its result is out, so the new start is never refused.
TEST_F(StatusThreadTest, AOneReadThreadCanBeStartedAgainFromItsResultHandler) {
  stmtest::ScopedScenario scenario(Section(std::string(kLocal) + kStatusA));
  {
    EndingCallback again;  // the callback form: on the status thread itself
    CQvStatChannel status(qvapi::kNamePrinter, PrinterName().c_str());
    again.status = &status;
    again.restart = true;
    ASSERT_TRUE(status.StartStatusThread(nullptr, &EndFromCallback, &again));
    ASSERT_TRUE(again.WaitCalls(3));
    again.restart = false;
    status.EndStatusThread(TRUE);  // a restart under way meanwhile is stopped as well
    std::lock_guard<std::mutex> hold(again.lock);
    for (size_t i = 0; i < again.restarted.size(); ++i) EXPECT_TRUE(again.restarted[i]) << i;
  }
  {
    CResultSink sink;  // the window form: on the window's thread
    CQvStatChannel status(qvapi::kNamePrinter, PrinterName().c_str());
    // Counts refusals seen by the handler on the window's thread; atomic because the test thread
    // reads it.
    std::atomic<int> refused{0};
    // Each recorded result makes the handler start another one-read thread from the window's
    // thread.
    sink.Window().SetHandler([&](const stmtest::CWindowMessage&) {
      if (!status.StartStatusThread(sink.Hwnd(), nullptr, nullptr)) ++refused;
    });
    ASSERT_TRUE(status.StartStatusThread(sink.Hwnd(), nullptr, nullptr));
    ASSERT_TRUE(sink.WaitCount(3));
    // The handler is removed before the flush, so no further start happens while the status object
    // is ended.
    sink.Window().SetHandler(nullptr);
    ASSERT_TRUE(sink.Flush());  // no handler is still starting a read
    status.EndStatusThread(TRUE);
    EXPECT_EQ(0, refused.load());
  }
}

TEST_F(StatusThreadTest, SecondStartWhileRunningIsRefusedAndARestartWorks) {
  stmtest::ScopedScenario scenario(Section(std::string(kLocal) + kStatusA));
  CResultSink sink;
  auto status = MakeDetail();
  ASSERT_TRUE(status->StartStatusThread(sink.Hwnd(), nullptr, nullptr));
  EXPECT_FALSE(status->StartStatusThread(sink.Hwnd(), nullptr, nullptr));
  // Initialize is refused while a thread runs, here with another map part.
  EXPECT_FALSE(status->Initialize(PrinterName().c_str(), L"LPT1:", L"SX-100", L"x")) << "renamed while running";
  ASSERT_TRUE(sink.WaitCount(1, kLimitMs));
  status->EndStatusThread(TRUE);
  EXPECT_FALSE(status->IsRunning());
  // After EndStatusThread the same object starts again and posts a second result.
  ASSERT_TRUE(status->StartStatusThread(sink.Hwnd(), nullptr, nullptr));
  ASSERT_TRUE(sink.WaitCount(2, kLimitMs));
}

// ---- CDetailQvStatus: polling ----

TEST_F(StatusThreadTest, PollsStoreEachReplyAndFollowThePrinter) {
  stmtest::ScopedScenario scenario(Section(std::string(kLocal) + kStatusA));
  CResultSink sink;
  auto status = MakeDetail();
  ASSERT_TRUE(status->StartStatusThread(sink.Hwnd(), nullptr, nullptr));
  ASSERT_TRUE(sink.WaitCount(1, kLimitMs));
  EXPECT_EQ(WM_RESULT_QVSTATUS, sink.Results()[0].message);
  EXPECT_EQ(1, sink.Results()[0].result);
  // The first poll stores the reply and the channel it used in the monitoring entry.
  EXPECT_EQ(Bytes(kReplyA, sizeof(kReplyA)), StoredStatus());
  EXPECT_EQ(0x10000005u, StoredDword(L"Channel", 0));
  EXPECT_FALSE(status->IsPrinting());

  // The printer's answer changes between polls; the key follows.
  scenario.Update(Section(std::string(kLocal) + kStatusB));
  // The predicate reads the registry, not the results: kReplyB is one byte shorter than kReplyA,
  // so the stored length tells which reply arrived.
  ASSERT_TRUE(sink.WaitFor([](const std::vector<Result>&) { return StoredStatus().size() == sizeof(kReplyB); },
                           kLimitMs));
  EXPECT_EQ(Bytes(kReplyB, sizeof(kReplyB)), StoredStatus());

  status->EndStatusThread(TRUE);
  ASSERT_TRUE(sink.Flush());  // whatever was posted before the end has arrived
  const size_t posted = sink.Results().size();
  for (const Result& r : sink.Results()) {
    EXPECT_EQ(WM_RESULT_QVSTATUS, r.message);
    EXPECT_EQ(1, r.result);
  }
  // A second flush after the count: any result posted after EndStatusThread would appear here.
  ASSERT_TRUE(sink.Flush());
  EXPECT_EQ(posted, sink.Results().size()) << "nothing after EndStatusThread";
  status->SetLocalInterval(5);
  EXPECT_EQ(5, status->NextInterval()) << "a local channel polls at the local period";
}

TEST_F(StatusThreadTest, NetworkChannelPollsAtTheNetworkPeriod) {
  // The model matches apart from letter case.
  stmtest::ScopedScenario scenario(Section("DeviceID = MDL:sx-100;\nChannels = 4:0x8007\n" + std::string(kStatusA)));
  CResultSink sink;
  CDetailQvStatus status(qvapi::kNamePrinter, PrinterName().c_str());
  ASSERT_TRUE(status.Initialize(PrinterName().c_str(), L"LPT1:", L"SX-100", PrinterName().c_str()));
  ASSERT_TRUE(status.StartStatusThread(sink.Hwnd(), nullptr, nullptr));
  ASSERT_TRUE(sink.WaitCount(1, kLimitMs));
  status.EndStatusThread(TRUE);
  EXPECT_EQ(WM_RESULT_QVSTATUS, sink.Results()[0].message);
  EXPECT_EQ(1, sink.Results()[0].result);
  // The network channel 4 is stored as the channel used, even though the model was matched in
  // lower case.
  EXPECT_EQ(4u, StoredDword(L"Channel", 0));
  EXPECT_EQ(30, status.NextInterval()) << "remote channel, default periods";
  status.SetNetworkInterval(12);
  EXPECT_EQ(12, status.NextInterval());
}

TEST_F(StatusThreadTest, WrongModelIsReportedEveryCycleAndTheStatusNeverRead) {
  struct Case {
    const char* deviceId;
    int result;
  } cases[] = {
      {"MFG:SAMPLE;MDL:SX-200;", -2},
      {"MFG:SAMPLE;CLS:PRINTER;", -1},  // names no model
  };
  // A different model (-2) or none at all (-1) is posted as WM_RESULT_QVDEVICEID each cycle; the
  // call log shows no channel open and no status read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deviceId);
    stmtest::ScopedCallLog calls;
    stmtest::ScopedScenario scenario(Section(std::string("DeviceID = ") + c.deviceId +
                                             "\nChannels = 0x10000005:0x0007\n" + kStatusA));
    CResultSink sink;
    auto status = MakeDetail();
    ASSERT_TRUE(status->StartStatusThread(sink.Hwnd(), nullptr, nullptr));
    // Three results show that the check repeats each cycle rather than stopping after one.
    ASSERT_TRUE(sink.WaitCount(3, kLimitMs));
    status->EndStatusThread(TRUE);
    for (const Result& r : sink.Results()) {
      EXPECT_EQ(WM_RESULT_QVDEVICEID, r.message);
      EXPECT_EQ(c.result, r.result);
    }
    const auto lines = calls.Lines();
    EXPECT_GE(CountLines(lines, {"QvGetDeviceID"}), 1u);
    EXPECT_EQ(0u, CountLines(lines, {"QvGetStatus"}));
    EXPECT_EQ(0u, CountLines(lines, {"QvOpenChannel"}));
    EXPECT_TRUE(StoredStatus().empty());
  }
}

// With kNamePort and an empty printer name, the model is checked under the port's section;
// MDL:SX-100 matches and gives 1.
TEST_F(StatusThreadTest, ModelCheckByPortNameWhenThereIsNoPrinterName) {
  stmtest::ScopedScenario scenario("[StThreads Port]\nNameKind = 0\nDeviceID = MDL:SX-100;\n");
  CDetailQvStatus status(qvapi::kNamePort, L"StThreads Port");
  ASSERT_TRUE(status.Initialize(L"", L"StThreads Port", L"SX-100", L"StThreads Port"));
  EXPECT_EQ(1, status.CheckModelIDFromQVAPI());
}

TEST_F(StatusThreadTest, LibraryFailuresBecomeResultsAndTheNextCycleRecovers) {
  // Each row makes the first poll fail: -17 from the first status call or a size of 2000000000
  // gives -2, while other failures and an exception give -1. Nothing is stored, and after the
  // scenario is rewritten the same thread reads reply A.
  struct Case {
    const char* what;
    const char* fault;
    int result;
  } cases[] = {
      {"channel gone", "Fault.QvGetStatus.1st = -17\n", -2},
      {"other failure of the size call", "Fault.QvGetStatus.1st = -22\n", -1},
      {"failure of the read", "Fault.QvGetStatus.2nd = -21\n", -1},
      {"exception inside the library", "Fault.QvGetStatus.2nd = raise\n", -1},
      {"absurd size", "Size.QvGetStatus = 2000000000\n", -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Deleted for each row, since a reply recovered in one row would otherwise make StoredStatus
    // non-empty in the next.
    DeleteEntry();
    stmtest::ScopedScenario scenario(Section(std::string(kLocal) + kStatusA + c.fault));
    CResultSink sink;
    auto status = MakeDetail();
    ASSERT_TRUE(status->StartStatusThread(sink.Hwnd(), nullptr, nullptr));
    ASSERT_TRUE(sink.WaitCount(1, kLimitMs));
    EXPECT_EQ(WM_RESULT_QVSTATUS, sink.Results()[0].message);
    EXPECT_EQ(c.result, sink.Results()[0].result);
    EXPECT_TRUE(StoredStatus().empty());
    // The printer recovers: the thread kept polling and reads it.
    scenario.Update(Section(std::string(kLocal) + kStatusA));
    // Waits for the last result to be 1, since failure results from earlier cycles may come first.
    ASSERT_TRUE(sink.WaitFor(
        [](const std::vector<Result>& r) { return !r.empty() && r.back().result == 1; }, kLimitMs));
    EXPECT_EQ(Bytes(kReplyA, sizeof(kReplyA)), StoredStatus());
    status->EndStatusThread(TRUE);
  }
}

TEST_F(StatusThreadTest, HangingReadIsReportedOnceReleased) {
  stmtest::ScopedCallLog calls;
  stmtest::ScopedScenario scenario(Section(std::string(kLocal) + kStatusA + "Fault.QvGetStatus.1st = hang\n"));
  CResultSink sink;
  auto status = MakeDetail();
  ASSERT_TRUE(status->StartStatusThread(sink.Hwnd(), nullptr, nullptr));
  // Waits until the call log shows the read entered the hang, so the flush below covers the time
  // the library is blocked.
  ASSERT_EQ(1u, stmtest::WaitForLineCount(calls, {"=> hang"}, 1));
  ASSERT_TRUE(sink.Flush());
  EXPECT_TRUE(sink.Results().empty()) << "nothing while the library hangs";
  // The test expects the rewritten scenario, without the fault, to let the hanging call return
  // reply A.
  scenario.Update(Section(std::string(kLocal) + kStatusA));
  ASSERT_TRUE(sink.WaitCount(1, kLimitMs));
  EXPECT_EQ(WM_RESULT_QVSTATUS, sink.Results()[0].message);
  EXPECT_EQ(1, sink.Results()[0].result);
  status->EndStatusThread(TRUE);
}

TEST_F(StatusThreadTest, NoStatusChannelIsReportedEachCycle) {
  struct Case {
    const char* what;
    std::string keys;
    int result;
  } cases[] = {
      {"nothing selected", "DeviceID = MDL:SX-100;\nChannels = 0x10000005:0x0003\n", -1},
      // A remote channel that does not open: polled at the local period.
      {"open failed", "DeviceID = MDL:SX-100;\nChannels = 4:0x8007\nFault.QvOpenChannel = -24\n", 1},
  };
  // Without a usable channel every cycle posts WM_RESULT_QVSTCHANNEL: -1 when no channel has the
  // needed mode, 1 when the remote channel 4 fails to open. In both cases the next interval is the
  // local one, 7 rather than 9.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stmtest::ScopedScenario scenario(Section(c.keys));
    CResultSink sink;
    auto status = MakeDetail();
    ASSERT_TRUE(status->StartStatusThread(sink.Hwnd(), nullptr, nullptr));
    ASSERT_TRUE(sink.WaitCount(2, kLimitMs));
    status->EndStatusThread(TRUE);
    for (const Result& r : sink.Results()) {
      EXPECT_EQ(WM_RESULT_QVSTCHANNEL, r.message);
      EXPECT_EQ(c.result, r.result);
    }
    status->SetLocalInterval(7);
    status->SetNetworkInterval(9);
    EXPECT_EQ(7, status->NextInterval());
  }
}

// ---- CDetailQvStatus: while the driver prints ----

// The driver's named section, as the printing driver makes it.
class CPrintingSection {
 public:
  // A 4096-byte mapping backed by the page file under the given name; the tests end printing by
  // destroying this object.
  explicit CPrintingSection(const wchar_t* name, SECURITY_ATTRIBUTES* security = nullptr)
      : m_section(CreateFileMappingW(INVALID_HANDLE_VALUE, security, PAGE_READWRITE, 0, 4096, name)) {}
  bool Ok() const { return m_section.IsValid(); }

 private:
  CScopedHandle m_section;
};

// A printer whose model the thread would refuse: while the driver prints, its
// monitoring has checked the model.
const char kOtherModel[] = "DeviceID = MDL:SX-200;\nChannels = 0x10000005:0x0007\nStatus = 40 42 44 43 07\n";

// What the driver's PrGetStatus leaves: reply A stored, ComStatus 1. The
// entry's path, empty on failure.
std::wstring StoreDriversReply() {
  const std::wstring entry = MakeEntry();
  // Both writes must succeed; a failure at either returns an empty path, which callers assert
  // against.
  bool ok = !entry.empty() && StoreStatusReply(entry.c_str(), kReplyA, sizeof(kReplyA), 0x10000005) &&
            WriteComStatus(entry.c_str(), 1);
  return ok ? entry : L"";
}

TEST_F(StatusThreadTest, WhilePrintingTheDriversReplyIsTakenOnceAndThePrinterLeftAlone) {
  stmtest::ScopedCallLog calls;
  stmtest::ScopedTraceLog trace;
  stmtest::ScopedScenario scenario(Section(kOtherModel));
  // The entry holds reply A with ComStatus 1 before the thread starts.
  const std::wstring entry = StoreDriversReply();
  ASSERT_FALSE(entry.empty());

  // Backslashes of the name become slashes in the section's name.
  CPrintingSection section(L"V_STMS_StThreads/Printer");
  ASSERT_TRUE(section.Ok());
  CResultSink sink;
  auto status = MakeDetail(L"StThreads\\Printer");
  EXPECT_STREQ(L"V_STMS_StThreads/Printer", status->GetMonitorMapName());
  ASSERT_TRUE(status->StartStatusThread(sink.Hwnd(), nullptr, nullptr));
  ASSERT_TRUE(sink.WaitCount(1, kLimitMs));
  EXPECT_EQ(WM_RESULT_QVSTATUS, sink.Results()[0].message);
  EXPECT_EQ(1, sink.Results()[0].result);
  // The thread marks the reply as taken by writing ComStatus 2, and posts 1 although the
  // scenario's model is SX-200.
  EXPECT_EQ(2u, StoredDword(L"ComStatus", 0)) << "taken";
  EXPECT_TRUE(status->IsPrinting());
  // While printing, the interval is 1, as in the rule table.
  EXPECT_EQ(1, status->NextInterval());

  // The next cycles, with ComStatus 2, post nothing. (The status thread is
  // the only writer of the trace log meanwhile, so no line of it is lost.)
  ASSERT_LE(2u, stmtest::WaitForLineCount([&] { return stmtest::SplitLines(trace.Text()); }, {"ComStatus 2 : 0"}, 2));
  ASSERT_TRUE(sink.Flush());
  EXPECT_EQ(1u, sink.Results().size());

  // The driver reports a communication state: it reaches the window.
  ASSERT_TRUE(WriteComStatus(entry.c_str(), 4));
  // ComStatus 4 maps to -3, as in the rule table, and is posted under WM_RESULT_QVDEVICEID.
  ASSERT_TRUE(sink.WaitCount(2, kLimitMs));
  EXPECT_EQ(WM_RESULT_QVDEVICEID, sink.Results()[1].message);
  EXPECT_EQ(-3, sink.Results()[1].result);

  // A fresh reply without a Status value: the window is told it is missing.
  CRegistryKey key;
  // Write access is needed to delete the value; ComStatus 1 then marks a fresh reply that has no
  // Status.
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, entry.c_str(), KEY_SET_VALUE | KEY_QUERY_VALUE));
  ASSERT_TRUE(key.DeleteValue(L"Status"));
  ASSERT_TRUE(WriteComStatus(entry.c_str(), 1));
  ASSERT_TRUE(sink.WaitFor(
      [](const std::vector<Result>& r) { return CountOf(r, WM_RESULT_QVSTATUS) == 2; }, kLimitMs));
  status->EndStatusThread(TRUE);
  // The last result is the second WM_RESULT_QVSTATUS, -1 for the missing value.
  EXPECT_EQ(-1, sink.Results().back().result);

  const auto lines = calls.Lines();
  EXPECT_EQ(0u, CountLines(lines, {"QvGetStatus"})) << "the printer is left to the driver";
  EXPECT_EQ(0u, CountLines(lines, {"QvGetDeviceID"}));
}

TEST_F(StatusThreadTest, AfterPrintingThePrinterIsPolledAgainWithoutANewModelCheck) {
  stmtest::ScopedCallLog calls;
  stmtest::ScopedScenario scenario(Section(kOtherModel));
  const std::wstring entry = StoreDriversReply();
  ASSERT_FALSE(entry.empty());
  // The name is V_STMS_ followed by MakeDetail's default map part.
  auto section = std::make_unique<CPrintingSection>(L"V_STMS_StThreads Printer");
  CResultSink sink;
  auto status = MakeDetail();
  ASSERT_TRUE(status->StartStatusThread(sink.Hwnd(), nullptr, nullptr));
  ASSERT_TRUE(sink.WaitCount(1, kLimitMs));
  // The job is done: the section goes, the thread reads the printer itself.
  section.reset();
  // The driver's stored reply is A, so a stored reply B can only come from the thread reading the
  // printer itself.
  ASSERT_TRUE(sink.WaitFor([](const std::vector<Result>&) { return StoredStatus().size() == sizeof(kReplyB); },
                           kLimitMs));
  status->EndStatusThread(TRUE);
  EXPECT_FALSE(status->IsPrinting());
  for (const Result& r : sink.Results()) EXPECT_EQ(WM_RESULT_QVSTATUS, r.message);
  EXPECT_EQ(0u, CountLines(calls.Lines(), {"QvGetDeviceID"})) << "confirmed by the driver's reply";
}

// The driver may run under another account: a section this user may not
// read still says that it prints.
TEST_F(StatusThreadTest, APrintingSectionThatDeniesReadingStillCountsAsPrinting) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // "D:" is an empty DACL, which grants no access to anyone.
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:", SDDL_REVISION_1, &descriptor, nullptr));
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  CPrintingSection section(L"V_STMS_StThreads Locked", &security);
  // CreateFileMappingW has already applied the descriptor, so it can be freed here.
  LocalFree(descriptor);
  ASSERT_TRUE(section.Ok());
  CScopedHandle mine(OpenFileMappingW(FILE_MAP_READ, FALSE, L"V_STMS_StThreads Locked"));
  // Opening for reading must fail with access denied rather than not found: the section exists but
  // denies reading.
  ASSERT_FALSE(mine) << "the section should deny reading";
  ASSERT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());

  auto status = MakeDetail(L"StThreads Locked");
  // A section that cannot be opened still counts as present; a name with no section counts as
  // absent.
  EXPECT_TRUE(status->IsPrintingSectionPresent());
  auto other = MakeDetail(L"StThreads Nobody");
  EXPECT_FALSE(other->IsPrintingSectionPresent());
}

TEST_F(StatusThreadTest, InitializeRefusesNamesThatDoNotFit) {
  CDetailQvStatus status(qvapi::kNamePrinter, PrinterName().c_str());
  const std::wstring longPart(253, L'x');  // "V_STMS_" + 253 = 260 characters
  // 260 characters in total is refused and 259 is accepted, so the full name, prefix included,
  // must stay below 260.
  EXPECT_FALSE(status.Initialize(PrinterName().c_str(), L"LPT1:", L"SX-100", longPart.c_str()));
  EXPECT_TRUE(status.Initialize(PrinterName().c_str(), L"LPT1:", L"SX-100", longPart.substr(1).c_str()));
  // A printer name of 260 characters is refused as well.
  EXPECT_FALSE(status.Initialize(std::wstring(260, L'p').c_str(), L"LPT1:", L"SX-100", L"x"));
}

}  // namespace
