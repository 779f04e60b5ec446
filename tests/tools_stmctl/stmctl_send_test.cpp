// stmctl send: one printer command to an installed sample printer through a
// command channel of the driver's own library file, with the test's scenario.
#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/comm/prncommand.h"
#include "tests/comm_commands/test_util.h"
#include "tests/support/stmctl_runner.h"
#include "tests/support/vprinter_fixture.h"

namespace {

using cmdtest::Hex;
using nlohmann::json;

// Prefixes the send command and returns both the exit code and stdout.
stmtest::StmctlRun RunSend(const std::wstring& arguments) {
  return stmtest::RunStmctlWithExitCode(L"send " + arguments);
}

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative char values
  // other than EOF.
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// Hex-encodes the raw bytes of the text and lowercases the result so it can be compared with the
// lowercase reply_hex and sent_hex fields.
std::string TextHex(std::string_view text) { return Lower(Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size())); }

// A local printer on channel 0x10000005 with a canned reply for each two-letter command used
// below.
const char kLocalScenario[] = R"(
[Sample Inkjet Local]
DeviceID = MFG:SAMPLE;MDL:SX-100;
Channels = 0x10000005:0x0007
Reply."st" = "@BDC ST2" 0D 0A
Reply."pj" = "pj:01:"
Reply."pe" = "pe:01:"
Reply."rs" = "rs:01:"
Reply."ii" = "ii:NA;"
Reply."ex" = "ex:OK;"
Reply."rj" = "rj:BUSY;"
)";

// Each case gives the arguments, the expected bytes on the wire as lowercase hex, and the reply
// text.
TEST(StmctlSend, EveryCommandGoesRawToALocalPrinter) {
  stmtest::ScopedScenario scenario(kLocalScenario);
  stmtest::ScopedJournal journal;
  struct Case {
    const wchar_t* args;
    const char* sent;
    const char* reply;
  } cases[] = {
      {L"status", "7374010001", "@BDC ST2\r\n"},
      {L"pj", "706a010001", "pj:01:"},
      {L"pe", "7065010001", "pe:01:"},
      {L"rs", "7273010001", "rs:01:"},
      {L"ii0", "696902000101", "ii:NA;"},
      {L"ii1", "696902000110", "ii:NA;"},
      {L"ex", "65780600000000001900", "ex:OK;"},
      {L"rj --job 0x01020304 --name-type 1 --name Doc", "726a0900000104030201446f63", "rj:BUSY;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.args)));
    // Clearing the journal for each case means the check at the end of the loop sees only this
    // send's line.
    journal.Clear();
    stmtest::StmctlRun run = RunSend(L"\"Sample Inkjet Local\" " + std::wstring(c.args));
    EXPECT_EQ(0u, run.exitCode);
    json out = json::parse(run.out, nullptr, false);
    ASSERT_TRUE(out.is_object()) << run.out;
    EXPECT_EQ(0x10000005, out["channel"]);
    // The local printer reports -1 here, where the SNMP network printer below reports 1.
    EXPECT_EQ(-1, out["print_server_type"]);
    EXPECT_EQ(c.sent, out["sent_hex"]);
    // The result is the reply length in bytes. For example, "@BDC ST2\r\n" is 10.
    EXPECT_EQ(static_cast<int>(strlen(c.reply)), out["result"]);
    EXPECT_EQ(TextHex(c.reply), out["reply_hex"]);
    // A journal line is the channel in hex without 0x, a space, then Hex of the sent bytes.
    // Passing c.sent through FromHex and back through Hex makes the comparison independent of the
    // case it is written in.
    EXPECT_EQ(journal.Lines(), std::vector<std::string>{"10000005 " + Hex(cmdtest::FromHex(c.sent))});
  }
}

// The network sample printer made SNMP-framed: the channel's print server
// check runs first, then the command goes out framed with the enterprise
// number of the sample driver's install script (16383).
TEST(StmctlSend, SnmpFramedNetworkPrinterGetsFramedCommands) {
  stmtest::ScopedScenario scenario(R"(
[Sample Inkjet Network]
DeviceID = MFG:SAMPLE;CMD:ESCPL2,D4;MDL:SX-100;
Channels = 4:0x8007
Snmp = 1
Reply."st" = "@BDC ST2" 0D 0A
Reply."rj" = "rj:OK;"
)");
  stmtest::ScopedJournal journal;
  // The two bytes are the base-128 form of 16383: (0xFF & 0x7F) * 128 + 0x7F = 16383.
  constexpr prncmd::SnmpEnterprise kSampleE{0xFF, 0x7F};
  const uint8_t name[] = {'D', 'o', 'c'};
  prncmd::CommandBuffer status, rj;
  // The expected frames are built with the same prncmd builders, so the test does not spell out
  // the SNMP framing itself.
  const size_t statusLength = prncmd::MakeSnmpPacket(kSampleE, prncmd::kStatusRequest, 5, status);
  // Job 42, name type 1 and "Doc" mirror the command line below.
  const size_t rjLength = prncmd::BuildNetWkRJcommandMibD4(kSampleE, 42, 1, name, sizeof(name), rj);

  stmtest::StmctlRun run = RunSend(L"\"Sample Inkjet Network\" rj --job 42 --name-type 1 --name Doc");
  EXPECT_EQ(0u, run.exitCode);
  json out = json::parse(run.out, nullptr, false);
  ASSERT_TRUE(out.is_object()) << run.out;
  EXPECT_EQ(4, out["channel"]);
  EXPECT_EQ(1, out["print_server_type"]);
  EXPECT_EQ(Lower(Hex(rj.data(), rjLength)), out["sent_hex"]);
  // Six is the length of "rj:OK;".
  EXPECT_EQ(6, out["result"]);
  EXPECT_EQ(TextHex("rj:OK;"), out["reply_hex"]);
  EXPECT_EQ(0, out["snmp_error_status"]);
  // The order matters: the status request of the print server check comes first, then the framed
  // rj, both on channel 4.
  EXPECT_EQ(journal.Lines(),
            (std::vector<std::string>{"4 " + Hex(status.data(), statusLength), "4 " + Hex(rj.data(), rjLength)}));
}

// Every failure exits with 1 and a JSON error string; a usage error exits with 2.
TEST(StmctlSend, FailuresExitNonZeroWithAnError) {
  stmtest::ScopedScenario scenario(kLocalScenario);
  struct Case {
    const wchar_t* args;
    const char* scenarioMore;
    int result;  // 1 when the JSON carries no result
  } cases[] = {
      {L"\"Sample Inkjet Mismatch\" pe", "", 1},  // offers no command channel
      {L"\"Sample Inkjet Local\" rj --name-type 256", "", 1},
      {L"\"Sample Inkjet Local\" rj --name 012345678901234567890123456789012", "", 1},
      {L"\"Sample Inkjet Local\" pe", "[Sample Inkjet Local]\nFault.QvSend = -23\n", -23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.args)));
    // The appended text can add a second section for the local printer; in the last case that
    // section carries a fault whose code -23 comes back as the result.
    scenario.Update(std::string(kLocalScenario) + "[Sample Inkjet Mismatch]\nChannels = 0x02000001:0x0004\n" +
                    c.scenarioMore);
    stmtest::StmctlRun run = RunSend(c.args);
    EXPECT_EQ(1u, run.exitCode);
    json out = json::parse(run.out, nullptr, false);
    ASSERT_TRUE(out.is_object()) << run.out;
    EXPECT_TRUE(out["error"].is_string());
    if (c.result != 1) {
      EXPECT_EQ(c.result, out["result"]);
    }
  }
  // An unknown command counts as a usage error: exit code 2 and nothing on stdout.
  stmtest::StmctlRun usage = RunSend(L"\"Sample Inkjet Local\" xx");
  EXPECT_EQ(2u, usage.exitCode);
  EXPECT_EQ("", usage.out);
}

}  // namespace

namespace {

// The cartridge information commands add the decoded chip: the default
// scenario's sample chips, and a reply that does not decode.
TEST(StmctlSend, CartridgeInformationAddsTheDecodedChip) {
  // This runs before any scenario is set in this test, so the default scenario's chip data is
  // used.
  stmtest::StmctlRun run = RunSend(L"\"Sample Inkjet Local\" ii1");
  EXPECT_EQ(0u, run.exitCode);
  json out = json::parse(run.out, nullptr, false);
  ASSERT_TRUE(out.is_object()) << run.out;
  // Comparing the whole object means any extra, missing or changed field fails the test.
  const json expected = json::parse(R"({"decoded":true,"version":1,"production_year":17,"production_month":11,
    "ic1":7,"ic2":8,"ik1":2,"ik2":0,"maker_text":"REFILL CO","genuine":false})");
  EXPECT_EQ(expected, out["chip"]);

  // From here on the local scenario applies, whose ii reply is "ii:NA;".
  stmtest::ScopedScenario scenario(kLocalScenario);
  run = RunSend(L"\"Sample Inkjet Local\" ii0");
  out = json::parse(run.out, nullptr, false);
  ASSERT_TRUE(out.is_object()) << run.out;
  EXPECT_EQ(false, out["chip"]["decoded"]);
  // A chip that does not decode keeps its fields with null values instead of dropping them.
  EXPECT_TRUE(out["chip"]["version"].is_null());
  EXPECT_EQ(false, out["chip"]["genuine"]);
}

}  // namespace
