// Printer command bytes and their SNMP framing, compared with packets written
// out by hand, and decoded back with the virtual printer's own decoder.
#include "core/comm/prncommand.h"

#include <gtest/gtest.h>

#include "kit/vprinter/snmp.h"
#include "tests/comm_commands/test_util.h"

namespace {

using cmdtest::Bytes;
using cmdtest::FromHex;
using cmdtest::Hex;

// The two bytes are the base-128 sub-identifier form of 16383, which is 127·128+127 and gives 0xFF
// 0x7F.
constexpr prncmd::SnmpEnterprise kE{0xFF, 0x7F};  // 16383

// Only the first length bytes are turned into hex, so whatever is left in the buffer after the
// packet never enters a comparison.
std::string Built(size_t length, const prncmd::CommandBuffer& out) { return Hex(out.data(), length); }

// Only two-byte base-128 forms are accepted. 300 is 2·128+44, so high is 0x80|2 = 0x82 and low is
// 44 = 0x2C. 127 would take one byte and 16384 would take three, so both give no value, and so
// does 0.
TEST(EnterpriseNumber, OnlyTwoByteSubIdentifiersAreAccepted) {
  struct Case {
    uint32_t number;
    bool fits;
    uint8_t high, low;
  } cases[] = {
      {0, false, 0, 0},         {127, false, 0, 0},      {128, true, 0x81, 0x00},
      {300, true, 0x82, 0x2C},  {16383, true, 0xFF, 0x7F}, {16384, false, 0, 0},
      {0xFFFFFFFFu, false, 0, 0},
  };
  for (const Case& c : cases) {
    auto e = prncmd::EncodeEnterprise(c.number);
    ASSERT_EQ(e.has_value(), c.fits) << c.number;
    if (e) {
      EXPECT_EQ(e->high, c.high) << c.number;
      EXPECT_EQ(e->low, c.low) << c.number;
    }
  }
}

TEST(MakeSnmpPacket, StatusRequestIsTheFiftyTwoByteGetRequest) {
  prncmd::CommandBuffer out;
  // Pre-filling with 0xEE gives the tail check below its meaning: a zero after the packet can only
  // come from MakeSnmpPacket clearing the rest of the buffer.
  out.fill(0xEE);
  size_t n = prncmd::MakeSnmpPacket(kE, prncmd::kStatusRequest, sizeof(prncmd::kStatusRequest), out);
  EXPECT_EQ(Built(n, out),
            Hex(FromHex("30 32 02 01 00 04 06 70 75 62 6C 69 63 A0 25 02 01 01 02 01 00 02 01 00"
                        "30 1A 30 18 06 14 2B 06 01 04 01 FF 7F 01 02 02 2C 01 01 02 01"
                        "73 74 01 00 01 05 00")));
  for (size_t i = n; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "buffer zero-filled after the packet";
}

// At the longest accepted command, the outer length byte reaches 0x7F, the largest short-form BER
// length. One more command byte must therefore be refused with 0 rather than need a long-form
// length.
TEST(MakeSnmpPacket, LengthsStaySingleByteUpToTheLongestCommand) {
  Bytes command(prncmd::kMaxSnmpCommand, 0x41);
  prncmd::CommandBuffer out;
  size_t n = prncmd::MakeSnmpPacket(kE, command.data(), command.size(), out);
  ASSERT_EQ(n, prncmd::kMaxSnmpCommand + prncmd::kSnmpOverhead);
  EXPECT_EQ(out[1], 0x7F);  // message length m + 45
  // The packet still ends with the 05 00 NULL value after the command bytes.
  EXPECT_EQ(out[n - 2], 0x05);

  command.push_back(0x41);
  EXPECT_EQ(prncmd::MakeSnmpPacket(kE, command.data(), command.size(), out), 0u);
  // A zero length is refused with 0, and so is a null command with a nonzero length.
  EXPECT_EQ(prncmd::MakeSnmpPacket(kE, command.data(), 0, out), 0u);
  EXPECT_EQ(prncmd::MakeSnmpPacket(kE, nullptr, 5, out), 0u);
}

// Job 0x80 (its low byte needs escaping), name type 1, name "A" C3.
const uint8_t kName[] = {0x41, 0xC3};

// The raw form is ten header bytes followed by the name table as it stands. No escaping applies
// here, so 0x80 and 0xC3 appear unchanged.
TEST(JobReset, RawForm) {
  prncmd::CommandBuffer out;
  size_t n = prncmd::BuildLocalRJcommand(0x80, 1, kName, sizeof(kName), out);
  EXPECT_EQ(Built(n, out), "726A0800000180000000" "41C3");
}

// In the framed form, each byte of 0x80 or more becomes a two-byte sub-identifier. 0x80 = 1·128+0
// gives 81 00, and 0xC3 = 195 = 1·128+67 gives 81 43, while 0x41 stays one byte.
TEST(JobReset, SnmpFramedFormEscapesJobIdAndName) {
  prncmd::CommandBuffer out;
  size_t n = prncmd::BuildNetWkRJcommandMibD4(kE, 0x80, 1, kName, sizeof(kName), out);
  EXPECT_EQ(Built(n, out),
            Hex(FromHex("30 3B 02 01 00 04 06 70 75 62 6C 69 63 A0 2E 02 01 01 02 01 00 02 01 00"
                        "30 23 30 21 06 1D 2B 06 01 04 01 FF 7F 01 02 02 2C 01 01 02 01"
                        "72 6A 08 00 00 01 81 00 00 00 00 41 81 43 05 00")));
}

TEST(JobReset, OlderNetworkFormCarriesTheLengthArcs) {
  prncmd::CommandBuffer out;
  size_t n = prncmd::BuildNetWkRJcommand(kE, 0x80, 1, kName, sizeof(kName), out);
  // L = 12: sub-identifiers 15, 8, 0, 12 before the escaped command.
  EXPECT_EQ(Built(n, out),
            Hex(FromHex("30 3E 02 01 00 04 06 70 75 62 6C 69 63 A0 31 02 01 01 02 01 00 02 01 00"
                        "30 26 30 24 06 20 2B 06 01 04 01 FF 7F 01 02 02 28 01 01 02 0F 08 00 0C"
                        "72 6A 08 00 00 01 81 00 00 00 00 41 81 43 05 00")));
}

// A name type of 0x80 or more is escaped like the job ID and the name: as a
// raw byte it would not be a valid sub-identifier.
TEST(JobReset, NameTypeAboveSeventyFIsEscapedInBothNetworkForms) {
  const uint8_t name[] = {'a'};
  prncmd::CommandBuffer out;
  // 0x90 is 144 = 1·128+16, so the name type goes out as 81 10, while the job ID 1 stays a single
  // byte.
  size_t n = prncmd::BuildNetWkRJcommandMibD4(kE, 1, 0x90, name, sizeof(name), out);
  EXPECT_EQ(Built(n, out),
            Hex(FromHex("30 39 02 01 00 04 06 70 75 62 6C 69 63 A0 2C 02 01 01 02 01 00 02 01 00"
                        "30 21 30 1F 06 1B 2B 06 01 04 01 FF 7F 01 02 02 2C 01 01 02 01"
                        "72 6A 07 00 00 81 10 01 00 00 00 61 05 00")));
  // The older form escapes the type the same way; only the arcs ahead of the command differ from
  // the D4 MIB form.
  n = prncmd::BuildNetWkRJcommand(kE, 1, 0x90, name, sizeof(name), out);
  EXPECT_EQ(Built(n, out),
            Hex(FromHex("30 3C 02 01 00 04 06 70 75 62 6C 69 63 A0 2F 02 01 01 02 01 00 02 01 00"
                        "30 24 30 22 06 1E 2B 06 01 04 01 FF 7F 01 02 02 28 01 01 02 0E 08 00 0B"
                        "72 6A 07 00 00 81 10 01 00 00 00 61 05 00")));
}

// Both network forms must carry exactly the raw command, whatever its bytes:
// the printer side unescapes the identifier and must get the raw form back.
TEST(JobReset, NetworkFormsDecodeToTheRawCommand) {
  struct Case {
    const char* what;
    uint32_t jobId;
    uint8_t type;
    Bytes table;
  } cases[] = {
      {"no name", 7, 1, {}},
      {"every escaping boundary", 0x7F80FF00, 2, {0x00, 0x01, 0x7F, 0x80, 0x81, 0xC3, 0xFE, 0xFF}},
      {"name type above 0x7F", 1, 0x90, {'a'}},
      {"longest: 32 bytes of FF, all-FF job", 0xFFFFFFFF, 0xFF, Bytes(32, 0xFF)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prncmd::CommandBuffer raw, framed;
    // The raw form is the reference that each network form must decode back to, and each case
    // checks that its length is the table size plus ten.
    size_t rawLength = prncmd::BuildLocalRJcommand(c.jobId, c.type, c.table.data(), c.table.size(), raw);
    ASSERT_EQ(rawLength, c.table.size() + 10);
    const Bytes expected(raw.begin(), raw.begin() + rawLength);

    // false builds the D4 MIB form and true builds the older form.
    for (bool older : {false, true}) {
      size_t n = older ? prncmd::BuildNetWkRJcommand(kE, c.jobId, c.type, c.table.data(), c.table.size(), framed)
                       : prncmd::BuildNetWkRJcommandMibD4(kE, c.jobId, c.type, c.table.data(), c.table.size(),
                                                          framed);
      ASSERT_GT(n, 0u) << "older " << older;
      // Even the longest case, where the 32 name bytes, the type and the job ID bytes all escape
      // to two bytes each, must keep a one-byte message length.
      ASSERT_LE(framed[1], 0x7F) << "short-form message length";
      // The virtual printer's decoder unescapes the sub-identifiers, and the command it recovers
      // must match the raw form byte for byte.
      auto decoded = vprinter::ParseSnmpCommand(framed.data(), n);
      ASSERT_TRUE(decoded.has_value()) << "older " << older << ": " << Hex(framed.data(), n);
      EXPECT_EQ(Hex(decoded->command), Hex(expected)) << "older " << older;
    }
  }
}

// A 33-byte table is one past the 32-byte limit, and each of the three builders returns 0 for it.
// A null table with a nonzero length is refused too.
TEST(JobReset, NameTablesAboveThirtyTwoBytesAreRefused) {
  const Bytes table(33, 'x');
  prncmd::CommandBuffer out;
  EXPECT_EQ(prncmd::BuildLocalRJcommand(1, 1, table.data(), table.size(), out), 0u);
  EXPECT_EQ(prncmd::BuildNetWkRJcommandMibD4(kE, 1, 1, table.data(), table.size(), out), 0u);
  EXPECT_EQ(prncmd::BuildNetWkRJcommand(kE, 1, 1, table.data(), table.size(), out), 0u);
  EXPECT_EQ(prncmd::BuildLocalRJcommand(1, 1, nullptr, 3, out), 0u);
}

}  // namespace
