// Sending commands and reading replies through the virtual printer's real
// library (QVAPI.DLL beside the test), on local and network channels: what
// reaches the printer (the journal) and what comes back.
#include "core/comm/qvapiex.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/comm_commands/test_util.h"
#include "tests/support/test_paths.h"
#include "tests/support/trace_log.h"
#include "tests/support/vprinter_fixture.h"

namespace {

using cmdtest::Bytes;
using cmdtest::FromHex;
using cmdtest::Hex;

// This is the same enterprise number as in the packet tests, so FramedLine below reproduces the
// bytes the channel sends.
constexpr prncmd::SnmpEnterprise kE{0xFF, 0x7F};

using stmtest::ProgramFolder;

// A channel of the virtual printer's library, opened by printer name, with
// the accessors the command layer needs. The library is unloaded (state and
// all) when the object goes.
class VpChannel : public CQvApiEx2 {
 public:
  // The library is loaded from the program folder. If the load fails, every entry stays null,
  // Loaded() is false and the destructor does nothing. The initialize call is made only when its
  // export was found.
  VpChannel() : m_module(LoadLibraryW((ProgramFolder() + L"QVAPI.DLL").c_str())) {
    if (!m_module) return;
    Bind(m_init, "QvInitialize");
    Bind(m_release, "QvRelease");
    Bind(m_open, "QvOpenChannel");
    Bind(m_close, "QvCloseChannel");
    Bind(m_deviceId, "QvGetDeviceID");
    Bind(m_send, "QvSend");
    Bind(m_receive, "QvReceive");
    if (m_init) m_init();
  }
  // Close runs before release and unload, because the close entry lives in the module that is
  // being freed.
  ~VpChannel() override {
    if (!m_module) return;
    Close();
    m_release();
    FreeLibrary(m_module);
  }

  // Send and receive are the two entries the command layer calls through QvSendEntry and
  // QvReceiveEntry, so without them no command can go out.
  bool Loaded() const { return m_module && m_send && m_receive; }
  // The name and channel are kept even when the open fails, because the device ID lookup and the
  // channel kind are read from them later. Each test asserts that the returned handle is positive.
  int Open(const char* name, DWORD channel) {
    m_name = name;
    m_channel = channel;
    m_selected = true;
    m_handle = m_open(qvapi::kNamePrinter, name, channel);
    return m_handle;
  }
  // Only a positive handle is closed. Resetting it to -1 makes later sends report kChannelNotOpen,
  // as NothingIsSentOnAChannelThatIsNotOpen checks.
  void Close() {
    if (m_handle > 0) m_close(m_handle);
    m_handle = -1;
  }
  // The bytes of command are sent as they stand, embedded NULs included, and the reply is returned
  // as text. The result code is written only when result is given.
  std::string SendText(std::string_view command, int* result = nullptr) {
    std::vector<BYTE> reply;
    int r = CommonQVSend(reinterpret_cast<const BYTE*>(command.data()), static_cast<int>(command.size()), reply);
    if (result) *result = r;
    return std::string(reply.begin(), reply.end());
  }

 protected:
  // These overrides are how CQvApiEx2 sees the channel: its handle, whether one is selected, its
  // kind, and the two library entries.
  int QvChannelHandle() const override { return m_handle; }
  bool QvChannelSelected() const override { return m_selected; }
  DWORD QvSelectedChannel() const override { return m_channel; }
  PFN_QvSend QvSendEntry() const override { return m_send; }
  PFN_QvReceive QvReceiveEntry() const override { return m_receive; }
  // The ID is read in two calls. The first passes no buffer and must answer kNeedBuffer with the
  // size. The second fills a buffer one byte longer, and the text is then cut back to that size.
  // Any other first answer, or a negative second one, gives an empty ID.
  std::wstring QvChannelDeviceId() override {
    int size = 0;
    if (m_deviceId(qvapi::kNamePrinter, m_name.c_str(), nullptr, &size) != qvapi::kNeedBuffer) return {};
    std::string text(size + 1, '\0');
    if (m_deviceId(qvapi::kNamePrinter, m_name.c_str(), text.data(), &size) < 0) return {};
    text.resize(size);
    return std::wstring(text.begin(), text.end());  // ASCII device IDs
  }

 private:
  // GetProcAddress gives null for a missing export, so a missing entry leaves its pointer null.
  template <typename F>
  void Bind(F& f, const char* name) {
    f = reinterpret_cast<F>(GetProcAddress(m_module, name));
  }
  HMODULE m_module;
  PFN_QvInitialize m_init = nullptr;
  PFN_QvRelease m_release = nullptr;
  PFN_QvOpenChannel m_open = nullptr;
  PFN_QvCloseChannel m_close = nullptr;
  PFN_QvGetDeviceID m_deviceId = nullptr;
  PFN_QvSend m_send = nullptr;
  PFN_QvReceive m_receive = nullptr;
  std::string m_name;
  // -1 means no open channel. Open sets it from the library, and Close puts it back.
  int m_handle = -1;
  bool m_selected = false;
  DWORD m_channel = 0;
};

// These values match the Channels keys of the scenarios below, 0x10000005 for the local printer
// and 4 for the network one, and each journal line begins with one of them.
constexpr DWORD kLocal = 0x10000005;
// The length is given explicitly because these commands hold a NUL byte, where a plain string
// literal would end.
const std::string kPe("pe\x01\x00\x01", 5);
const std::string kRs("rs\x01\x00\x01", 5);
constexpr DWORD kNetwork = 4;

// Each Reply key maps a two-letter command to the text that the virtual printer answers with.
const char kLocalPrinter[] = R"(
[Local]
Channels = 0x10000005:0x0007
Reply."pj" = "pj:01:"
Reply."pe" = "pe:01:"
Reply."rs" = "rs:01:"
Reply."ii" = "ii:NA;"
Reply."ex" = "ex:OK;"
Reply."rj" = "rj:OK;"
)";

// A network printer that takes SNMP-framed commands and lists D4.
std::string NetworkPrinter(std::string_view deviceId = "MFG:SAMPLE;CMD:ESCPL2,D4,PJL;MDL:SX-100;",
                           std::string_view more = "") {
  // more is appended last, so a test can add keys such as ReplyDelay, faults, another Reply or a
  // second Channels line.
  std::string s = "[Net]\nChannels = 4:0x8007\nSnmp = 1\nDeviceID = ";
  s += deviceId;
  s += "\nReply.\"st\" = \"@BDC ST2\" 0D 0A\nReply.\"ii\" = \"ii:NA;\"\nReply.\"ex\" = \"ex:OK;\"\n"
       "Reply.\"rj\" = \"rj:OK;\"\n";
  s += more;
  return s;
}

// Each test gets its own scenario, starting as the local printer, and its own journal. Every
// packet that reaches the printer appears in the journal as the channel followed by the bytes in
// hex.
class CommandChannel : public ::testing::Test {
 protected:
  stmtest::ScopedScenario scenario{kLocalPrinter};
  stmtest::ScopedJournal journal;
};

// On the local channel every command goes out unframed. The journal line is the channel plus the
// exact request bytes, and the result is the reply length.
TEST_F(CommandChannel, LocalCommandsAreSentRawAndAnswered) {
  VpChannel ch;
  ASSERT_TRUE(ch.Loaded());
  ASSERT_GT(ch.Open("Local", kLocal), 0);
  const uint8_t name[] = {'j', 0xC3};
  // The Make calls in the table below fill these buffers and return the lengths used to slice
  // them. ch is opened first, so its channel kind is set when they build.
  prncmd::CommandBuffer rj, ii0, ii1, ex;
  struct Case {
    const char* what;
    Bytes request;
    std::string journal, reply;
  } cases[] = {
      {"pj", Bytes(std::begin(prncmd::kDischargePaper), std::end(prncmd::kDischargePaper)),
       "10000005 706A010001", "pj:01:"},
      {"pe", Bytes(std::begin(prncmd::kInkReturn), std::end(prncmd::kInkReturn)), "10000005 7065010001", "pe:01:"},
      {"rs", Bytes(std::begin(prncmd::kStopReset), std::end(prncmd::kStopReset)), "10000005 7273010001", "rs:01:"},
      {"ii index 0", Bytes(ii0.begin(), ii0.begin() + ch.MakeCartridgeInfoRequest(0, ii0)),
       "10000005 696902000101", "ii:NA;"},
      {"ii index 1", Bytes(ii1.begin(), ii1.begin() + ch.MakeCartridgeInfoRequest(1, ii1)),
       "10000005 696902000110", "ii:NA;"},
      {"ex", Bytes(ex.begin(), ex.begin() + ch.MakeCsicReplacementResetRequest(ex)), "10000005 65780600000000001900",
       "ex:OK;"},
      {"rj", Bytes(rj.begin(), rj.begin() + ch.MakeResetRJRequest(0x01020304, 1, name, sizeof(name), rj)),
       "10000005 726A08000001040302016AC3", "rj:OK;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The journal is cleared for each case, so the single expected line is that command's own.
    journal.Clear();
    std::vector<BYTE> reply;
    int result = ch.CommonQVSend(c.request.data(), static_cast<int>(c.request.size()), reply);
    EXPECT_EQ(result, static_cast<int>(c.reply.size()));
    EXPECT_EQ(std::string(reply.begin(), reply.end()), c.reply);
    EXPECT_EQ(journal.Lines(), std::vector<std::string>{c.journal});
  }
}

// Library faults reach the caller as results. Send and receive error codes pass through, except
// -10 on the second receive, which comes back as 0. A raised exception becomes kException, and a
// reply size that is too large or negative becomes kOutOfMemory.
TEST_F(CommandChannel, LibraryFailuresComeBackAsResults) {
  struct Case {
    const char* faults;
    int result;
  } cases[] = {
      {"Fault.QvSend = -23", -23},
      {"Fault.QvReceive.1st = -30", -30},
      {"Fault.QvReceive.2nd = -31", -31},
      {"Fault.QvReceive.2nd = -10", 0},
      {"Fault.QvReceive = raise", qvapi::kException},
      {"Fault.QvSend = raise", qvapi::kException},
      {"Size.QvReceive = 2000000", qvcmd::kOutOfMemory},
      {"Size.QvReceive = -5", qvcmd::kOutOfMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    // A fresh channel per case loads the library again, so each fault set starts from a clean
    // library state.
    scenario.Update(std::string(kLocalPrinter) + c.faults + "\n");
    VpChannel ch;
    ASSERT_GT(ch.Open("Local", kLocal), 0);
    // The result is preset to 1, so a result left unwritten fails the check.
    int result = 1;
    EXPECT_EQ(ch.SendText(kPe, &result), "");
    EXPECT_EQ(result, c.result);
  }
}

// Before any open, and again after Close, sends fail with kChannelNotOpen, even with a null
// request, and nothing reaches the printer.
TEST_F(CommandChannel, NothingIsSentOnAChannelThatIsNotOpen) {
  VpChannel ch;
  ASSERT_TRUE(ch.Loaded());
  int result = 0;
  EXPECT_EQ(ch.SendText(kPe, &result), "");
  EXPECT_EQ(result, qvcmd::kChannelNotOpen);

  ASSERT_GT(ch.Open("Local", kLocal), 0);
  ch.Close();
  std::vector<BYTE> reply;
  EXPECT_EQ(ch.GetCsicReplacementReset(reply), qvcmd::kChannelNotOpen);
  EXPECT_EQ(ch.CommonQVSend(nullptr, 0, reply), qvcmd::kChannelNotOpen);
  EXPECT_TRUE(journal.Lines().empty());
}

// Replies held back by the printer: a local command reply is waited for up to
// 5 s, an SNMP reply only up to 2 s.
TEST_F(CommandChannel, ReceiveTimeOutsDifferByChannelKind) {
  // The local reply, held back 4000 ms, falls inside its 5 s wait. The network reply, held back
  // 2600 ms, falls past the 2 s wait, so status comes back as 0 with no reply.
  scenario.Update(std::string(kLocalPrinter) + "ReplyDelay = 4000\n" + NetworkPrinter("CMD:D4;", "ReplyDelay = 2600\n"));
  VpChannel local;
  ASSERT_GT(local.Open("Local", kLocal), 0);
  EXPECT_EQ(local.SendText(kPe), "pe:01:");

  VpChannel net;
  net.SetSnmpEnterprise(kE);
  ASSERT_GT(net.Open("Net", kNetwork), 0);
  std::vector<BYTE> reply;
  EXPECT_EQ(net.GetPrinterStatus(reply), 0);
  EXPECT_TRUE(reply.empty());
}

// "pe" is sent unframed on the network channel. The printer ignores it, and after one time-out the
// result is 0.
TEST_F(CommandChannel, APrinterThatNeverAnswersCostsOneTimeOutAndTheChannelGoesOn) {
  scenario.Update(NetworkPrinter());
  VpChannel net;
  net.SetSnmpEnterprise(kE);
  ASSERT_GT(net.Open("Net", kNetwork), 0);
  int result = 1;
  EXPECT_EQ(net.SendText(kPe, &result), "");  // not framed: the printer ignores it
  EXPECT_EQ(result, 0);
  std::vector<BYTE> reply;
  // 10 is the length of "@BDC ST2" plus CR LF.
  EXPECT_EQ(net.GetPrinterStatus(reply), 10);
  EXPECT_EQ(std::string(reply.begin(), reply.end()), "@BDC ST2\r\n");
}

// This builds the journal line that a framed command gives on the network channel: "4 " followed
// by the packet in hex.
std::string FramedLine(const uint8_t* command, size_t m) {
  prncmd::CommandBuffer packet;
  size_t n = prncmd::MakeSnmpPacket(kE, command, m, packet);
  return "4 " + Hex(packet.data(), n);
}

// The status request goes out only when the CMD field lists D4, an enterprise number is set and
// the channel is the network one. An answer gives result 1 and type 1, and silence gives 0 and
// type 0. Otherwise the result is -1, nothing is sent and the type keeps its value.
TEST_F(CommandChannel, CheckPrintServerAsksOnlyPrintersThatListD4) {
  const std::string framedStatus = FramedLine(prncmd::kStatusRequest, sizeof(prncmd::kStatusRequest));
  struct Case {
    const char* what;
    std::string scenario;
    bool enterprise;
    DWORD channel;
    int result, typeAfter;
    std::vector<std::string> sent;
  } cases[] = {
      {"D4 among others, answered", NetworkPrinter(), true, kNetwork, 1, 1, {framedStatus}},
      {"D4, not answered", NetworkPrinter("CMD:D4;", "Reply.\"st\" =\n"), true, kNetwork, 0, 0, {framedStatus}},
      {"no D4", NetworkPrinter("MFG:SAMPLE;CMD:ESCPL2,PJL;"), true, kNetwork, -1, 7, {}},
      {"no CMD field", NetworkPrinter("MFG:SAMPLE;MDL:SX-100;"), true, kNetwork, -1, 7, {}},
      {"CMD field without its semicolon", NetworkPrinter("MFG:SAMPLE;CMD:D4"), true, kNetwork, -1, 7, {}},
      // Only a key at a field boundary names the field.
      {"CMD: inside another value", NetworkPrinter("MFG:SAMPLE;DES:CMD:D4 ready;CMD:ESCPL2;"), true, kNetwork, -1,
       7, {}},
      {"CMD: inside another key", NetworkPrinter("MFG:SAMPLE;XCMD:D4;"), true, kNetwork, -1, 7, {}},
      {"CMD field after a space", NetworkPrinter("MFG:SAMPLE; CMD:D4;"), true, kNetwork, 1, 1, {framedStatus}},
      {"no enterprise number", NetworkPrinter(), false, kNetwork, -1, 7, {}},
      {"not the network channel", NetworkPrinter() + "Channels = 4:0x8007, 0x10000005:0x0007\n", true, kLocal, -1, 7,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scenario.Update(c.scenario);
    journal.Clear();
    VpChannel net;
    if (c.enterprise) net.SetSnmpEnterprise(kE);
    net.SetPrintServerType(7);  // so "unchanged" shows
    ASSERT_GT(net.Open("Net", c.channel), 0);
    EXPECT_EQ(net.CheckPrintServer(), c.result);
    EXPECT_EQ(net.PrintServerType(), c.typeAfter);
    EXPECT_EQ(journal.Lines(), c.sent);
  }
}

// A 200-byte reply needs long-form lengths and still comes back whole. A noSuchName answer gives 0
// with error status 2, and the other two shapes give 0 with no error status.
TEST_F(CommandChannel, SnmpRepliesAsThePrinterShapesThem) {
  const std::string longReply(200, 'r');
  struct Case {
    const char* what;
    std::string more;
    int result;
    std::string reply;
    int errorStatus;
  } cases[] = {
      {"long-form lengths", "Reply.\"st\" = \"" + longReply + "\"\n", 200, longReply, 0},
      {"noSuchName", "Reply.\"st\" =\n", 0, "", 2},
      {"two bindings", "SnmpAnswer = two-bindings\n", 0, "", 0},
      {"a one-byte value", "SnmpAnswer = one-byte\n", 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scenario.Update(NetworkPrinter("CMD:D4;", c.more));
    VpChannel net;
    net.SetSnmpEnterprise(kE);
    ASSERT_GT(net.Open("Net", kNetwork), 0);
    std::vector<BYTE> reply;
    EXPECT_EQ(net.GetPrinterStatus(reply), c.result);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), c.reply);
    EXPECT_EQ(net.LastSnmpErrorStatus(), c.errorStatus);
  }
}

// The job reset and the cartridge commands on a network channel take their
// form from the print server type; the printer only answers framed ones.
TEST_F(CommandChannel, NetworkCommandsFollowThePrintServerType) {
  scenario.Update(NetworkPrinter());
  const uint8_t name[] = {'D', 'o', 'c', 0xC3};
  prncmd::CommandBuffer mibD4, older, raw;
  const size_t mibD4Length = prncmd::BuildNetWkRJcommandMibD4(kE, 42, 1, name, sizeof(name), mibD4);
  const size_t olderLength = prncmd::BuildNetWkRJcommand(kE, 42, 1, name, sizeof(name), older);
  const size_t rawLength = prncmd::BuildLocalRJcommand(42, 1, name, sizeof(name), raw);
  struct Case {
    int type;
    std::string sent, reply;
  } cases[] = {
      {1, Hex(mibD4.data(), mibD4Length), "rj:OK;"},
      {0, Hex(older.data(), olderLength), "rj:OK;"},
      {-1, Hex(raw.data(), rawLength), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    journal.Clear();
    VpChannel net;
    net.SetSnmpEnterprise(kE);
    ASSERT_GT(net.Open("Net", kNetwork), 0);
    // The type is set after Open and before the build, so the same open channel yields a different
    // form in each case.
    net.SetPrintServerType(c.type);
    prncmd::CommandBuffer request;
    int n = net.MakeResetRJRequest(42, 1, name, sizeof(name), request);
    ASSERT_GT(n, 0);
    EXPECT_EQ(net.SendText(std::string_view(reinterpret_cast<const char*>(request.data()), n)), c.reply);
    EXPECT_EQ(journal.Lines(), std::vector<std::string>{"4 " + c.sent});
  }

  VpChannel net;
  net.SetSnmpEnterprise(kE);
  ASSERT_GT(net.Open("Net", kNetwork), 0);
  net.SetPrintServerType(1);
  prncmd::CommandBuffer request;
  int n = net.MakeCartridgeInfoRequest(1, request);
  // substr(2) drops the "4 " channel prefix, leaving just the packet hex.
  EXPECT_EQ(Hex(request.data(), n), FramedLine(prncmd::kCartridgeInfo1, sizeof(prncmd::kCartridgeInfo1)).substr(2));
  EXPECT_EQ(net.SendText(std::string_view(reinterpret_cast<const char*>(request.data()), n)), "ii:NA;");
  // Only indexes 0 and 1 have a cartridge request; index 2 builds nothing.
  EXPECT_EQ(net.MakeCartridgeInfoRequest(2, request), 0);
}

// The local channel sends the reset raw, and the D4 MIB form frames it. The older network form has
// no framed reset, so GetCsicReplacementReset fails with kFailed and sends nothing. 6 is the
// length of "ex:OK;".
TEST_F(CommandChannel, CartridgeReplacementResetByChannel) {
  scenario.Update(std::string(kLocalPrinter) + NetworkPrinter());
  const std::string framedEx = FramedLine(prncmd::kCsicReplacementReset, sizeof(prncmd::kCsicReplacementReset));
  struct Case {
    const char* what;
    const char* printer;
    DWORD channel;
    int type;
    int result;
    std::string reply;
    std::vector<std::string> sent;
  } cases[] = {
      {"local channel: raw", "Local", kLocal, -1, 6, "ex:OK;", {"10000005 65780600000000001900"}},
      {"SNMP-framed network channel", "Net", kNetwork, 1, 6, "ex:OK;", {framedEx}},
      {"older network form: not sent", "Net", kNetwork, 0, qvcmd::kFailed, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    journal.Clear();
    VpChannel ch;
    ch.SetSnmpEnterprise(kE);
    ASSERT_GT(ch.Open(c.printer, c.channel), 0);
    ch.SetPrintServerType(c.type);
    std::vector<BYTE> reply;
    EXPECT_EQ(ch.GetCsicReplacementReset(reply), c.result);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), c.reply);
    EXPECT_EQ(journal.Lines(), c.sent);
  }
}

TEST(SnmpEnterprise, AMissingOrOversizedSettingFramesNothingAndSaysWhy) {
  {  // the trace log only while the setting is read
    stmtest::ScopedTraceLog log;
    struct Case {
      DWORD value;
      bool fits;
      const char* logged;
    } cases[] = {
        {static_cast<DWORD>(-1), false, "SnmpEnterprise is not set"},
        {127, false, "SnmpEnterprise 127 is not a two-byte sub-identifier"},
        {16384, false, "SnmpEnterprise 16384 is not a two-byte sub-identifier"},
        {16383, true, nullptr},
    };
    // -1 is the value logged as a setting that is not set. 127 would take one sub-identifier byte
    // and 16384 would take three, so only 16383 yields a number.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.value);
      log.Clear();
      auto e = SnmpEnterpriseFromSetting(c.value);
      ASSERT_EQ(e.has_value(), c.fits);
      if (c.logged) {
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
      }
    }
  }

  // Without the number, an SNMP-framed channel builds nothing to send.
  stmtest::ScopedScenario scenario(NetworkPrinter());
  // SetSnmpEnterprise is not called here, so with print server type 1 every network request builds
  // 0 bytes and GetPrinterStatus fails with kFailed.
  VpChannel net;
  ASSERT_GT(net.Open("Net", kNetwork), 0);
  net.SetPrintServerType(1);
  prncmd::CommandBuffer request;
  const uint8_t name[] = {'a'};
  EXPECT_EQ(net.MakeCartridgeInfoRequest(0, request), 0);
  EXPECT_EQ(net.MakeCsicReplacementResetRequest(request), 0);
  EXPECT_EQ(net.MakeResetRJRequest(1, 1, name, 1, request), 0);
  std::vector<BYTE> reply;
  EXPECT_EQ(net.GetPrinterStatus(reply), qvcmd::kFailed);
}

}  // namespace
