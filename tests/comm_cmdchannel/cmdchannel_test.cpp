// The command channel's sender thread against the virtual printer: channel
// choice from the candidates, queue order, notifications to a real window
// (posted, read by a message loop on its own thread) or a callback, and
// stopping it in the middle of a send.
//
// The printer information record names no driver, so the binding loads the
// QVAPI.DLL beside the test by its bare name.
#include "core/comm/qvcmdchnl.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/scopedwin.h"
#include "tests/comm_commands/test_util.h"
#include "tests/support/log_lines.h"
#include "tests/support/message_window.h"
#include "tests/support/vprinter_fixture.h"
#include "tests/support/wait_until.h"

namespace {

using cmdtest::Hex;

constexpr prncmd::SnmpEnterprise kE{0xFF, 0x7F};  // 16383
constexpr DWORD kLocal = 0x10000005;
constexpr DWORD kNetwork = 4;
const DWORD kLocalOnly[] = {kLocal, 0};
const DWORD kNetworkFirst[] = {kNetwork, kLocal, 0};

const std::string kPeHex = Hex(prncmd::kInkReturn, sizeof(prncmd::kInkReturn));
const std::string kRsHex = Hex(prncmd::kStopReset, sizeof(prncmd::kStopReset));

std::string LocalPrinter(std::string_view more = "") {
  std::string s =
      "[Local]\nDeviceID = MFG:SAMPLE;CMD:ESCPL2,D4;MDL:SX-100;\nChannels = 0x10000005:0x0007\n"
      "Reply.\"pe\" = \"pe:01:\"\nReply.\"rs\" = \"rs:01:\"\nReply.\"ii\" = \"ii:NA;\"\n"
      "Reply.\"ex\" = \"ex:OK;\"\nReply.\"rj\" = \"rj:OK;\"\n";
  s += more;
  return s;
}

// A window on its own thread that records every WM_QVSENDREV it is posted.
class NotifyWindow {
 public:
  struct Note {
    WPARAM handle;
    LPARAM result;
  };

  NotifyWindow() : m_window(WM_QVSENDREV, WM_QVSENDREV) {}
  HWND Handle() const { return m_window.Hwnd(); }
  // The notes so far, once there are at least `count` or the time is up.
  std::vector<Note> WaitFor(size_t count, DWORD ms = stmtest::kEventLimitMs) {
    m_window.WaitCount(count, ms);
    return Notes();
  }
  // Every note posted before this call.
  std::vector<Note> Flushed() {
    EXPECT_TRUE(m_window.Flush());
    return Notes();
  }

 private:
  std::vector<Note> Notes() const {
    std::vector<Note> notes;
    for (const stmtest::CWindowMessage& m : m_window.Recorded()) notes.push_back({m.wParam, m.lParam});
    return notes;
  }
  stmtest::CMessageWindow m_window;
};

using stmtest::CountLines;
using stmtest::WaitForLineCount;
using stmtest::WaitForLines;

std::string Text(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<BYTE> Bytes(const uint8_t* data, size_t n) { return std::vector<BYTE>(data, data + n); }

// Takes every reply record, oldest first.
std::vector<CQvSendReply> TakeReplies(CQvCmdChnl& channel) {
  std::vector<CQvSendReply> out;
  CQvSendReply record;
  while (channel.GetSendReply(record)) {
    out.push_back(record);
    channel.RemoveSendReply();
  }
  return out;
}

class CmdChannel : public ::testing::Test {
 protected:
  stmtest::ScopedJournal journal;
  stmtest::ScopedCallLog calls;
};

TEST_F(CmdChannel, RequestsWaitUntilACandidateOpensAndGoOutInQueueOrder) {
  // The printer offers no channel yet.
  stmtest::ScopedScenario scenario("[Local]\nDeviceID = MFG:SAMPLE;\nReply.\"pe\" = \"pe:01:\"\n"
                                   "Reply.\"rs\" = \"rs:01:\"\n");
  NotifyWindow window;
  CQvCmdChnl channel(qvapi::kNamePrinter, L"Local");
  ASSERT_TRUE(channel.IsEnabled());
  ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), kLocalOnly, sizeof(kLocalOnly)));
  EXPECT_EQ(1, channel.StartBlockingThread(window.Handle(), kLocalOnly, sizeof(kLocalOnly))) << "already running";
  ASSERT_TRUE(channel.AddSendRequest(prncmd::kInkReturn, sizeof(prncmd::kInkReturn)));
  ASSERT_TRUE(channel.AddSendRequest(prncmd::kStopReset, sizeof(prncmd::kStopReset)));

  // Two passes find no channel to open; nothing goes out meanwhile.
  ASSERT_GE(WaitForLineCount(calls, {"QvGetAvailableChannel"}, 2), 2u);
  EXPECT_TRUE(window.Flushed().empty());
  EXPECT_TRUE(journal.Lines().empty());
  EXPECT_EQ(2u, channel.PendingRequests());

  scenario.Update(LocalPrinter());
  std::vector<NotifyWindow::Note> notes = window.WaitFor(2);
  ASSERT_EQ(2u, notes.size());
  const WPARAM handle = static_cast<WPARAM>(channel.GetChannelHandle());
  EXPECT_GT(handle, 0u);
  EXPECT_EQ(handle, notes[0].handle);
  EXPECT_EQ(6, notes[0].result);
  EXPECT_EQ(6, notes[1].result);
  EXPECT_EQ(kLocal, channel.GetSelectedChannel());
  EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"10000005 " + kPeHex, "10000005 " + kRsHex}));

  std::vector<CQvSendReply> replies = TakeReplies(channel);
  ASSERT_EQ(2u, replies.size());
  EXPECT_EQ(Bytes(prncmd::kInkReturn, 5), replies[0].request);
  EXPECT_EQ("pe:01:", Text(replies[0].reply));
  EXPECT_EQ(6, replies[0].result);
  EXPECT_EQ(Bytes(prncmd::kStopReset, 5), replies[1].request);
  EXPECT_EQ("rs:01:", Text(replies[1].reply));
  EXPECT_EQ(0u, channel.PendingRequests());

  channel.EndBlockingThread(1);
  EXPECT_FALSE(channel.IsRunning());
  channel.CloseChannel();
}

// A local-only printer: channel 4 is not offered, so the second candidate is
// opened and no print server check (which starts with the device ID) runs.
// The command operations queue the raw commands.
TEST_F(CmdChannel, LocalPrinterTakesTheLocalCandidateAndRawCommands) {
  stmtest::ScopedScenario scenario(LocalPrinter());
  NotifyWindow window;
  CQvCmdChnl channel(qvapi::kNamePrinter, L"Local");
  channel.SetSnmpEnterprise(kE);
  ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), kNetworkFirst, sizeof(kNetworkFirst)));
  const uint8_t name[] = {'j', 0xC3};
  EXPECT_EQ(1, channel.SendCartridgeInfoCommand(1));
  EXPECT_EQ(1, channel.SendCsicReplacementReset());
  EXPECT_EQ(1, channel.ResetPrinterRJ(0x01020304, 1, name, sizeof(name)));
  EXPECT_EQ(0, channel.SendCartridgeInfoCommand(2));
  EXPECT_EQ(0, channel.ResetPrinterRJ(1, 1, name, 33));

  std::vector<NotifyWindow::Note> notes = window.WaitFor(3);
  ASSERT_EQ(3u, notes.size());
  EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"10000005 696902000110", "10000005 65780600000000001900",
                                                        "10000005 726A08000001040302016AC3"}));
  std::vector<CQvSendReply> replies = TakeReplies(channel);
  ASSERT_EQ(3u, replies.size());
  EXPECT_EQ("ii:NA;", Text(replies[0].reply));
  EXPECT_EQ("ex:OK;", Text(replies[1].reply));
  EXPECT_EQ("rj:OK;", Text(replies[2].reply));

  channel.EndBlockingThread(1);
  EXPECT_EQ(kLocal, channel.GetSelectedChannel());
  EXPECT_EQ(-1, channel.PrintServerType());
  const std::vector<std::string> log = calls.Lines();
  EXPECT_EQ(0u, CountLines(log, {"QvGetDeviceID"}));
  EXPECT_EQ(1u, CountLines(log, {"QvOpenChannel 1 \"Local\" 0x10000005"}));
  EXPECT_EQ(0u, CountLines(log, {"QvOpenChannel 1 \"Local\" 0x4 "}));
  channel.CloseChannel();
}

// A network printer that lists D4 and answers the framed status request: the
// check after opening channel 4 makes it SNMP-framed, and commands queued
// afterwards are framed and their replies unpacked.
TEST_F(CmdChannel, NetworkChannelLearnsThePrintServerTypeAfterOpening) {
  stmtest::ScopedScenario scenario(
      "[Net]\nDeviceID = MFG:SAMPLE;CMD:ESCPL2,D4;MDL:SX-100;\nChannels = 4:0x8007, 0x10000005:0x0007\nSnmp = 1\n"
      "Reply.\"st\" = \"@BDC ST2\" 0D 0A\nReply.\"ii\" = \"ii:NA;\"\nReply.\"rj\" = \"rj:OK;\"\n");
  NotifyWindow window;
  CQvCmdChnl channel(qvapi::kNamePrinter, L"Net");
  channel.SetSnmpEnterprise(kE);
  ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), kNetworkFirst, sizeof(kNetworkFirst)));
  ASSERT_TRUE(stmtest::WaitUntil([&] { return channel.PrintServerType() != -1; }));
  ASSERT_EQ(1, channel.PrintServerType());

  const uint8_t name[] = {'D', 'o', 'c', 0xC3};
  ASSERT_EQ(1, channel.SendCartridgeInfoCommand(0));
  ASSERT_EQ(1, channel.ResetPrinterRJ(42, 1, name, sizeof(name)));
  std::vector<NotifyWindow::Note> notes = window.WaitFor(2);
  ASSERT_EQ(2u, notes.size());
  EXPECT_EQ(6, notes[0].result);
  EXPECT_EQ(6, notes[1].result);

  prncmd::CommandBuffer status, ii0, rj;
  const size_t statusLength = prncmd::MakeSnmpPacket(kE, prncmd::kStatusRequest, 5, status);
  const size_t ii0Length = prncmd::MakeSnmpPacket(kE, prncmd::kCartridgeInfo0, 6, ii0);
  const size_t rjLength = prncmd::BuildNetWkRJcommandMibD4(kE, 42, 1, name, sizeof(name), rj);
  EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"4 " + Hex(status.data(), statusLength),
                                                        "4 " + Hex(ii0.data(), ii0Length),
                                                        "4 " + Hex(rj.data(), rjLength)}));
  std::vector<CQvSendReply> replies = TakeReplies(channel);
  ASSERT_EQ(2u, replies.size());
  EXPECT_EQ(Bytes(ii0.data(), ii0Length), replies[0].request);
  EXPECT_EQ("ii:NA;", Text(replies[0].reply));
  EXPECT_EQ("rj:OK;", Text(replies[1].reply));
  channel.EndBlockingThread(1);
  channel.CloseChannel();
}

// Replies of an SNMP-framed printer in the shapes the scenario asks for: long
// lengths on short content are read, an error-status beside a value makes
// the reply empty and is kept as the channel's last error status.
TEST_F(CmdChannel, SnmpAnswerShapesReachTheReplyRecord) {
  struct Case {
    const char* shape;
    int result;
    const char* reply;
    int errorStatus;
  } cases[] = {
      {"normal", 6, "ii:NA;", 0},
      {"long-form", 6, "ii:NA;", 0},
      {"error", 0, "", 5},
  };
  prncmd::CommandBuffer ii1;
  const size_t ii1Length = prncmd::MakeSnmpPacket(kE, prncmd::kCartridgeInfo1, 6, ii1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    stmtest::ScopedScenario scenario(std::string("[Net]\nDeviceID = CMD:D4;\nChannels = 4:0x8007\nSnmp = 1\n"
                                                 "Reply.\"ii\" = \"ii:NA;\"\nSnmpAnswer = ") +
                                     c.shape + "\n");
    NotifyWindow window;
    CQvCmdChnl channel(qvapi::kNamePrinter, L"Net");
    channel.SetSnmpEnterprise(kE);
    ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), kNetworkFirst, sizeof(kNetworkFirst)));
    channel.AddSendRequest(ii1.data(), static_cast<int>(ii1Length));
    std::vector<NotifyWindow::Note> notes = window.WaitFor(1);
    ASSERT_EQ(1u, notes.size());
    EXPECT_EQ(c.result, notes[0].result);
    std::vector<CQvSendReply> replies = TakeReplies(channel);
    ASSERT_EQ(1u, replies.size());
    EXPECT_EQ(c.reply, Text(replies[0].reply));
    EXPECT_EQ(c.errorStatus, channel.LastSnmpErrorStatus());
    channel.EndBlockingThread(1);
    channel.CloseChannel();
  }
}

// A command the printer never answers costs one receive time-out; its empty
// result (0) is queued and notified like any other, and the next command
// goes out on the same channel.
TEST_F(CmdChannel, AnUnansweredCommandIsNotifiedWithResultZeroAndTheChannelGoesOn) {
  stmtest::ScopedScenario scenario("[Local]\nChannels = 0x10000005:0x0007\nReply.\"rs\" = \"rs:01:\"\n");
  NotifyWindow window;
  CQvCmdChnl channel(qvapi::kNamePrinter, L"Local");
  ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), kLocalOnly, sizeof(kLocalOnly)));
  channel.AddSendRequest(prncmd::kInkReturn, sizeof(prncmd::kInkReturn));
  channel.AddSendRequest(prncmd::kStopReset, sizeof(prncmd::kStopReset));
  std::vector<NotifyWindow::Note> notes = window.WaitFor(2, 20000);
  ASSERT_EQ(2u, notes.size());
  EXPECT_EQ(0, notes[0].result);
  EXPECT_EQ(6, notes[1].result);
  EXPECT_EQ(notes[0].handle, notes[1].handle);

  std::vector<CQvSendReply> replies = TakeReplies(channel);
  ASSERT_EQ(2u, replies.size());
  EXPECT_EQ(Bytes(prncmd::kInkReturn, 5), replies[0].request);
  EXPECT_TRUE(replies[0].reply.empty());
  EXPECT_EQ("rs:01:", Text(replies[1].reply));
  channel.EndBlockingThread(1);
  const std::vector<std::string> log = calls.Lines();
  EXPECT_EQ(1u, CountLines(log, {"QvReceive 1 (1st) => -10"}));
  EXPECT_EQ(1u, CountLines(log, {"QvOpenChannel"}));
  channel.CloseChannel();
}

// Stopped while the library is inside the send or the receive of a request:
// the stop without waiting returns at once, nothing is notified, both queues
// are empty, the thread ends once the call returns, and a later start does
// not send the request again.
TEST_F(CmdChannel, StopDuringASendPostsNothingAndARestartDoesNotResend) {
  for (const char* fault : {"Fault.QvSend = hang\n", "Fault.QvReceive.1st = hang\n"}) {
    SCOPED_TRACE(fault);
    journal.Clear();
    calls.Clear();
    stmtest::ScopedScenario scenario(LocalPrinter(fault));
    NotifyWindow window;
    CQvCmdChnl channel(qvapi::kNamePrinter, L"Local");
    ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), kLocalOnly, sizeof(kLocalOnly)));
    channel.AddSendRequest(prncmd::kInkReturn, sizeof(prncmd::kInkReturn));
    ASSERT_EQ(1u, WaitForLineCount(calls, {"=> hang"}, 1));  // the library holds the request
    channel.AddSendRequest(prncmd::kStopReset, sizeof(prncmd::kStopReset));

    channel.EndBlockingThread(0);  // returns while the library still hangs
    EXPECT_FALSE(channel.IsRunning());
    EXPECT_EQ(0u, channel.PendingRequests());
    EXPECT_EQ(0u, channel.PendingReplies());
    scenario.Update(LocalPrinter());  // the call returns
    channel.EndBlockingThread(1);     // and the thread ends without a notification
    EXPECT_TRUE(window.Flushed().empty());
    EXPECT_EQ(0u, channel.PendingReplies());
    const int firstHandle = channel.GetChannelHandle();
    channel.CloseChannel();

    ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), nullptr, 0));  // the earlier candidates stay
    channel.AddSendRequest(prncmd::kStopReset, sizeof(prncmd::kStopReset));
    std::vector<NotifyWindow::Note> notes = window.WaitFor(1);
    ASSERT_EQ(1u, notes.size());
    EXPECT_EQ(6, notes[0].result);
    EXPECT_NE(static_cast<WPARAM>(firstHandle), notes[0].handle) << "reopened";
    // The first request went out once, before the stop, and never again.
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"10000005 " + kPeHex, "10000005 " + kRsHex}));
    channel.EndBlockingThread(1);
    channel.CloseChannel();
  }
}

// The window's thread queues commands while the sender thread is held inside
// the library's open: each command operation returns at once.
TEST_F(CmdChannel, CommandOperationsNeverWaitForAHangingOpen) {
  stmtest::ScopedScenario scenario(LocalPrinter("Fault.QvOpenChannel = hang\n"));
  NotifyWindow window;
  CQvCmdChnl channel(qvapi::kNamePrinter, L"Local");
  channel.SetSnmpEnterprise(kE);
  ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), kLocalOnly, sizeof(kLocalOnly)));
  ASSERT_EQ(1u, WaitForLineCount(calls, {"QvOpenChannel", "=> hang"}, 1));

  // On a thread of their own, so a fault shows as a failure, not a hang.
  CScopedHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<int> queued{0};
  std::thread caller([&] {
    const uint8_t name[] = {'D', 'o', 'c'};
    queued += channel.ResetPrinterRJ(7, 1, name, sizeof(name));
    queued += channel.SendCartridgeInfoCommand(0);
    queued += channel.SendCsicReplacementReset();
    SetEvent(done.Get());
  });
  const bool returned = WaitForSingleObject(done.Get(), 5000) == WAIT_OBJECT_0;
  scenario.Update(LocalPrinter());  // lets the open go on either way
  caller.join();
  EXPECT_TRUE(returned) << "a command operation waited for the library";
  EXPECT_EQ(3, queued.load());
  EXPECT_EQ(3u, window.WaitFor(3).size());
  channel.EndBlockingThread(1);
  channel.CloseChannel();
}

// The callback form: on a channel that an earlier start made selectable, the
// callback hears each result on the sender thread and may stop the thread
// from there.
struct CallbackLog {
  CQvCmdChnl* channel = nullptr;
  std::mutex mutex;
  std::vector<std::vector<LONG_PTR>> calls;  // user data, message, handle, result
  DWORD threadId = 0;
  std::atomic<bool> stopInside{false};
  std::atomic<bool> restartInside{false};
  std::vector<DWORD> threads;  // the thread of each call
  CScopedHandle called{CreateEventW(nullptr, FALSE, FALSE, nullptr)};

  static void Callback(void* userData, UINT message, WPARAM handle, LPARAM result) {
    auto* self = static_cast<CallbackLog*>(userData);
    {
      std::lock_guard<std::mutex> lock(self->mutex);
      self->calls.push_back({reinterpret_cast<LONG_PTR>(userData), static_cast<LONG_PTR>(message),
                             static_cast<LONG_PTR>(handle), static_cast<LONG_PTR>(result)});
      self->threadId = GetCurrentThreadId();
      self->threads.push_back(GetCurrentThreadId());
    }
    if (self->stopInside) self->channel->EndBlockingThread(0);
    if (self->restartInside) self->channel->StartBlockingThread(&CallbackLog::Callback, self);
    SetEvent(self->called.Get());
  }
};

TEST_F(CmdChannel, CallbackUsersHearResultsAndMayStopFromInside) {
  stmtest::ScopedScenario scenario(LocalPrinter());
  NotifyWindow window;
  CQvCmdChnl channel(qvapi::kNamePrinter, L"Local");
  CallbackLog log;
  log.channel = &channel;

  // Without candidates and with no channel open, nothing can be sent.
  ASSERT_EQ(1, channel.StartBlockingThread(&CallbackLog::Callback, &log));
  channel.AddSendRequest(prncmd::kInkReturn, sizeof(prncmd::kInkReturn));
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(log.called.Get(), 1500));
  channel.EndBlockingThread(1);
  std::vector<BYTE> reply;
  EXPECT_EQ(qvcmd::kChannelNotOpen, channel.CommonQVSend(prncmd::kInkReturn, 5, reply));
  EXPECT_TRUE(journal.Lines().empty());

  // A window user's candidates make the channel selectable for the callback.
  ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), kLocalOnly, sizeof(kLocalOnly)));
  channel.AddSendRequest(prncmd::kInkReturn, sizeof(prncmd::kInkReturn));
  ASSERT_EQ(1u, window.WaitFor(1).size());
  channel.EndBlockingThread(1);
  TakeReplies(channel);

  log.stopInside = true;
  ASSERT_EQ(1, channel.StartBlockingThread(&CallbackLog::Callback, &log));
  channel.AddSendRequest(prncmd::kStopReset, sizeof(prncmd::kStopReset));
  ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(log.called.Get(), 15000));
  // After the stop: never sent (the journal at the end shows it), the
  // stopped thread makes no further pass and the next start drops it.
  channel.AddSendRequest(prncmd::kInkReturn, sizeof(prncmd::kInkReturn));
  {
    std::lock_guard<std::mutex> lock(log.mutex);
    ASSERT_EQ(1u, log.calls.size());
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(&log), log.calls[0][0]);
    EXPECT_EQ(static_cast<LONG_PTR>(WM_QVSENDREV), log.calls[0][1]);
    EXPECT_EQ(channel.GetChannelHandle(), log.calls[0][2]);
    EXPECT_EQ(6, log.calls[0][3]);
    EXPECT_NE(GetCurrentThreadId(), log.threadId);
  }
  EXPECT_FALSE(channel.IsRunning());
  EXPECT_EQ(0u, channel.PendingReplies());
  EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"10000005 " + kPeHex, "10000005 " + kRsHex}));

  // A later start joins the thread that stopped itself (dropping what was
  // queued since) and runs again.
  log.stopInside = false;
  ASSERT_EQ(1, channel.StartBlockingThread(&CallbackLog::Callback, &log));
  channel.AddSendRequest(prncmd::kStopReset, sizeof(prncmd::kStopReset));
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(log.called.Get(), 15000));
  channel.EndBlockingThread(1);
  EXPECT_EQ(journal.Lines(),
            (std::vector<std::string>{"10000005 " + kPeHex, "10000005 " + kRsHex, "10000005 " + kRsHex}));

  channel.CloseChannel();
  std::vector<BYTE> none;
  EXPECT_EQ(qvcmd::kChannelNotOpen, channel.CommonQVSend(prncmd::kInkReturn, 5, none));
}

// A callback that stops the thread and starts it again, as a cartridge check
// does between its requests: each request goes out once, from one thread at
// a time, and every call comes from a new thread.
TEST_F(CmdChannel, ARestartFromInsideTheCallbackSendsEachRequestOnce) {
  stmtest::ScopedScenario scenario(LocalPrinter());
  NotifyWindow window;
  CQvCmdChnl channel(qvapi::kNamePrinter, L"Local");
  // A window user's candidates open the channel for the callback user.
  ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), kLocalOnly, sizeof(kLocalOnly)));
  channel.AddSendRequest(prncmd::kInkReturn, sizeof(prncmd::kInkReturn));
  ASSERT_EQ(1u, window.WaitFor(1).size());
  channel.EndBlockingThread(1);
  journal.Clear();

  CallbackLog log;
  log.channel = &channel;
  log.stopInside = true;
  log.restartInside = true;
  ASSERT_EQ(1, channel.StartBlockingThread(&CallbackLog::Callback, &log));
  for (int i = 0; i < 3; ++i) {
    channel.AddSendRequest(prncmd::kStopReset, sizeof(prncmd::kStopReset));
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(log.called.Get(), stmtest::kEventLimitMs));
  }
  log.restartInside = false;
  channel.AddSendRequest(prncmd::kStopReset, sizeof(prncmd::kStopReset));
  ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(log.called.Get(), stmtest::kEventLimitMs));
  channel.EndBlockingThread(1);

  EXPECT_EQ(journal.Lines(), std::vector<std::string>(4, "10000005 " + kRsHex)) << "each request sent once";
  std::lock_guard<std::mutex> lock(log.mutex);
  ASSERT_EQ(4u, log.threads.size());
  for (size_t i = 1; i < log.threads.size(); ++i)
    for (size_t j = 0; j < i; ++j) EXPECT_NE(log.threads[j], log.threads[i]) << j << " and " << i;
  channel.CloseChannel();
}

}  // namespace
