// Decoding of status replies, binary and text forms: what lands in the
// record, and which replies are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/status/statusinfo.h"
#include "tests/status_decode/status_test_util.h"

using namespace statustest;

namespace {

// Returns what ConvertStatusInfo returns: 1 for a decoded reply and 0 for a refused one.
int Decode(const Bytes& reply, StatusBuff& record) {
  // The caller's record starts out zero-filled; dirty it to prove the
  // decoder sets every start value itself.
  std::memset(&record, 0xA5, sizeof(record));
  return CStatusInfo::ConvertStatusInfo(record, reply.data(), static_cast<int>(reply.size()));
}

// Start values are not all zero. Status, error, rcCode, inkExtra, reserved6 and serialData start
// at 0xFF, reserved1 at 0xFFFF, reserved4 at 2, and both flag words at -1.
void ExpectStartValues(const StatusBuff& r) {
  EXPECT_EQ(0xFF, r.statusCode);
  EXPECT_EQ(0xFF, r.errorCode);
  EXPECT_EQ(0, r.inkCount);
  EXPECT_EQ(0, r.inkIdCount);
  EXPECT_EQ(0u, r.inkStateBits);
  EXPECT_EQ(0u, r.warningBits);
  EXPECT_EQ(0, r.warningCount);
  EXPECT_EQ(0xFFFF, r.reserved1);
  EXPECT_EQ(0xFF, r.rcCode);
  EXPECT_EQ(0u, r.cancelRequest);
  EXPECT_EQ(0u, r.jobId);
  EXPECT_EQ(0u, r.reserved3);
  EXPECT_EQ(2u, r.reserved4);
  EXPECT_EQ(-1, r.logoFlags);
  EXPECT_EQ(-1, r.rcFlags);
  EXPECT_EQ(0u, r.serialLength);
  EXPECT_EQ(0, r.reserved5);
  EXPECT_EQ(0, r.field06);
  for (size_t i = 0; i < kStatusInkSlots; ++i) {
    EXPECT_EQ(0, r.inkRemaining[i]);
    EXPECT_EQ(0xFF, r.inkExtra[i]);
    EXPECT_EQ(0xFF, r.reserved6[i]);
  }
  for (uint16_t id : r.inkIds) EXPECT_EQ(0, id);
  for (uint8_t w : r.warnings) EXPECT_EQ(0, w);
  for (uint8_t b : r.jobName) EXPECT_EQ(0, b);
  for (uint8_t b : r.reserved2) EXPECT_EQ(0, b);
  for (uint8_t b : r.serialData) EXPECT_EQ(0xFF, b);
}

TEST(StatusDecode, OnlyStatusFieldDecodesOverStartValues) {
  StatusBuff r;
  ASSERT_EQ(1, Decode(St2().Field(0x01, {0x04}).Build(), r));
  EXPECT_EQ(4, r.statusCode);
  r.statusCode = 0xFF;  // the one field the reply set
  ExpectStartValues(r);
}

// A refused reply still leaves the start values, so the record is reset before the header is
// checked.
TEST(StatusDecode, UnknownHeaderGivesStartValuesAndZero) {
  StatusBuff r;
  EXPECT_EQ(0, Decode(Text("@BDC PS\r\nST:04;\x0c"), r));
  ExpectStartValues(r);
  EXPECT_EQ(0, Decode({}, r));
  // A null reply is refused even with a nonzero length.
  EXPECT_EQ(0, CStatusInfo::ConvertStatusInfo(r, nullptr, 20));
  EXPECT_EQ(0, Decode(Text("@BDC ST2\r"), r));  // a header cut short
}

// Multi-byte values differ in byte order. The job ID bytes 78 56 34 12 read little-endian as
// 0x12345678, while field 0x06 {12 34}, the last four bytes of 0x0E {00 00 01 02} and field 0x24
// {01 00} read big-endian as 0x1234, 0x102 and 0x100.
TEST(StatusDecode, BinaryFieldsLandInTheirPlaces) {
  const Bytes name = Text("report.doc");
  Bytes job = {0x02, 0x78, 0x56, 0x34, 0x12};
  job.insert(job.end(), name.begin(), name.end());
  const Bytes reply = St2()
                          .Field(0x01, {0x00})
                          .Field(0x02, {0x05})
                          .Field(0x04, {0x10, 0x23, 0x41})
                          .Field(0x06, {0x12, 0x34})
                          .Field(0x0E, {0xAA, 0xBB, 0x00, 0x00, 0x01, 0x02})  // last 4 bytes count
                          .Field(0x13, {0x81})
                          .Field(0x19, job)
                          .Field(0x1F, Text("SN0001"))
                          .Field(0x24, {0x01, 0x00})
                          .Field(0x37, {0x99, 0x99})  // unknown: skipped by its length
                          .Field(0x0F, InkField(4, {{0x01, 0x00, 0x32, 0x11}, {0x03, 0x00, 'g', 0x22}}))
                          .Build();
  StatusBuff r;
  ASSERT_EQ(1, Decode(reply, r));
  EXPECT_EQ(0x00, r.statusCode);
  EXPECT_EQ(0x05, r.errorCode);
  ASSERT_EQ(3, r.warningCount);
  EXPECT_EQ(0x23, r.warnings[1]);
  EXPECT_EQ(0x1234, r.field06);
  EXPECT_EQ(0x00000102, r.rcFlags);
  EXPECT_EQ(0x0100, r.logoFlags);
  EXPECT_EQ(1u, r.cancelRequest);
  EXPECT_EQ(0x12345678u, r.jobId);
  EXPECT_EQ("report.doc", StatusJobName(r));
  EXPECT_EQ(6u, r.serialLength);
  EXPECT_EQ(0, std::memcmp(r.serialData, "SN0001", 6));
  EXPECT_EQ(0xFF, r.serialData[6]);
  ASSERT_EQ(2, r.inkCount);
  EXPECT_EQ(2, r.inkIdCount);
  EXPECT_EQ(50, r.inkRemaining[0]);
  EXPECT_EQ(kInkRemainNotGenuine, r.inkRemaining[1]);
  // Ink codes sit at inkIds[i], and the colour code of slot i sits at inkIds[10 + i], so
  // inkIds[11] is slot 1's colour, here 0.
  EXPECT_EQ(3, r.inkIds[1]);
  EXPECT_EQ(0, r.inkIds[11]);
  EXPECT_EQ(0x11, r.inkExtra[0]);
  EXPECT_EQ(0x22, r.inkExtra[1]);
  EXPECT_EQ(0xFF, r.inkExtra[2]);
}

// Only cancel byte 0x81 sets cancelRequest. Status and error fields count only at length 1.
TEST(StatusDecode, CancelAndSingleByteFieldsNeedTheirExactLength) {
  StatusBuff r;
  // Cancel code other than 0x81; status and error fields of length 2 are ignored.
  EXPECT_EQ(1, Decode(St2().Field(0x13, {0x80}).Field(0x02, {0x04, 0x05}).Field(0x01, {0x07}).Build(), r));
  EXPECT_EQ(0u, r.cancelRequest);
  EXPECT_EQ(0xFF, r.errorCode);
  EXPECT_EQ(0, Decode(St2().Field(0x01, {0x04, 0x00}).Build(), r));  // no usable status field
}

TEST(StatusDecode, EmptyFlagFieldsLeaveTheFlagsNotReported) {
  // The cartridge check tells "not reported" (-1) from a reported 0.
  StatusBuff r;
  // An empty 0x0E or 0x24 field leaves -1. A one-byte 0x0E {00} and a two-byte 0x24 {00 00} both
  // already count as reported 0.
  ASSERT_EQ(1, Decode(St2().Field(0x0E, {}).Field(0x24, {}).Field(0x01, {0x04}).Build(), r));
  EXPECT_EQ(-1, r.rcFlags);
  EXPECT_EQ(-1, r.logoFlags);
  ASSERT_EQ(1, Decode(St2().Field(0x0E, {0x00}).Field(0x24, {0x00, 0x00}).Field(0x01, {0x04}).Build(), r));
  EXPECT_EQ(0, r.rcFlags);
  EXPECT_EQ(0, r.logoFlags);
}

// Ink entries: which are taken, with which codes and remaining values.
struct InkCase {
  const char* name;
  uint8_t entrySize;
  std::vector<Bytes> entries;
  int result;
  std::vector<uint16_t> codes;      // ink codes of the slots taken
  std::vector<uint16_t> colours;    // colour codes
  std::vector<uint8_t> remaining;
};

class StatusDecodeInk : public ::testing::TestWithParam<InkCase> {};

TEST_P(StatusDecodeInk, Entries) {
  const InkCase& c = GetParam();
  Bytes field = {c.entrySize};
  for (const Bytes& e : c.entries) field.insert(field.end(), e.begin(), e.end());
  StatusBuff r;
  ASSERT_EQ(c.result, Decode(St2().Field(0x01, {0x00}).Field(0x0F, field).Build(), r));
  if (c.result == 0) return;
  ASSERT_EQ(c.codes.size(), r.inkCount);
  EXPECT_EQ(c.codes.size(), r.inkIdCount);
  for (size_t i = 0; i < c.codes.size(); ++i) {
    EXPECT_EQ(c.codes[i], r.inkIds[i]) << "slot " << i;
    EXPECT_EQ(c.colours[i], r.inkIds[10 + i]) << "slot " << i;
    EXPECT_EQ(c.remaining[i], r.inkRemaining[i]) << "slot " << i;
  }
}

// Entry sizes 3 and 4 are accepted, while 0 and 5 refuse the reply. Code 0 with colour 5 refuses
// the reply. Unknown code 7 with colour 0 becomes 1 in slots 0 and 2 and 3 in slot 1. Remaining
// 0x9B (155) and 0x65 (101) both read as 100. An entry shorter than the entry size is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusDecodeInk,
    ::testing::Values(
        InkCase{"CodeOneTaken", 3, {{0x01, 0x00, 0x64}}, 1, {1}, {0}, {100}},
        InkCase{"UnknownCodeWithColourRefused", 3, {{0x00, 0x05, 0x30}}, 0, {}, {}, {}},
        InkCase{"UnknownCodeColourZeroBySlot", 3,
                {{0x07, 0x00, 0x30}, {0x07, 0x00, 0x31}, {0x07, 0x00, 0x32}, {0x03, 0x05, 0x33}},
                1, {1, 3, 1, 3}, {0, 0, 0, 5}, {0x30, 0x31, 0x32, 0x33}},
        InkCase{"AboveHundredReadsFull", 3, {{0x01, 0x00, 0x9B}, {0x03, 0x00, 0x65}}, 1, {1, 3}, {0, 0}, {100, 100}},
        InkCase{"SpecialLetters", 3,
                {{0x01, 0x00, 'n'}, {0x01, 0x00, 'r'}, {0x01, 0x00, 'w'}, {0x01, 0x00, 'i'}, {0x01, 0x00, 'g'}},
                1, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {0xFF, 0xFE, 0xFE, 0xFD, 0xFB}},
        InkCase{"PartialTrailingEntryIgnored", 3, {{0x01, 0x00, 0x10}, {0x03, 0x00}}, 1, {1}, {0}, {0x10}},
        InkCase{"EntrySizeZeroRefused", 0, {{0x01, 0x00, 0x10}}, 0, {}, {}, {}},
        InkCase{"EntrySizeFiveRefused", 5, {{0x01, 0x00, 0x10, 0x00, 0x00}}, 0, {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The second decode is refused, yet inkCount still reads 10. The slots filled before the refusal
// stay in the record.
TEST(StatusDecode, TenInkSlotsFillEleventhRefused) {
  const Bytes ten = InkField(3, {{1, 0, 1}, {1, 0, 2}, {1, 0, 3}, {1, 0, 4}, {1, 0, 5},
                                 {1, 0, 6}, {1, 0, 7}, {1, 0, 8}, {1, 0, 9}, {1, 0, 10}});
  StatusBuff r;
  ASSERT_EQ(1, Decode(St2().Field(0x01, {0}).Field(0x0F, ten).Build(), r));
  EXPECT_EQ(10, r.inkCount);
  EXPECT_EQ(10, r.inkRemaining[9]);
  // A second ink field goes on from the next slot, so it is the eleventh.
  EXPECT_EQ(0, Decode(St2().Field(0x01, {0}).Field(0x0F, ten).Field(0x0F, InkField(3, {{1, 0, 11}})).Build(), r));
  EXPECT_EQ(10, r.inkCount);
}

// 40 warnings keep 32, and a 40-byte name keeps 33 characters. serialLength records all 30 bytes,
// while the checks show serialData filled up to index 19 and inkExtra untouched.
TEST(StatusDecode, OverlongFieldsKeepWithinTheirArrays) {
  Bytes job = {0x00, 0x01, 0x00, 0x00, 0x00};
  const Bytes name = Repeat(Text("N"), 40);
  job.insert(job.end(), name.begin(), name.end());
  const Bytes warnings = Repeat({0x33}, 40);
  StatusBuff r;
  ASSERT_EQ(1, Decode(St2()
                          .Field(0x01, {0})
                          .Field(0x04, warnings)
                          .Field(0x19, job)
                          .Field(0x1F, Repeat({0x5A}, 30))
                          .Build(),
                      r));
  EXPECT_EQ(32, r.warningCount);
  EXPECT_EQ(std::string(33, 'N'), StatusJobName(r));
  EXPECT_EQ(0, r.reserved2[0]);  // nothing spilled past the name
  EXPECT_EQ(30u, r.serialLength);
  EXPECT_EQ(0x5A, r.serialData[19]);
  EXPECT_EQ(0xFF, r.inkExtra[0]);  // nothing spilled past the serial data
}

TEST(StatusDecode, JobFieldKindsAndShortFields) {
  StatusBuff r;
  // Kind byte 4 sets neither the job ID nor the name. Kind 2 in the earlier test sets both.
  ASSERT_EQ(1, Decode(St2().Field(0x01, {0}).Field(0x19, {0x04, 0x01, 0x02, 0x03, 0x04, 'x'}).Build(), r));
  EXPECT_EQ(0u, r.jobId);  // kind 4 is not a job
  EXPECT_EQ("", StatusJobName(r));
  // A job field too short for its job ID reads nothing beyond itself, even
  // though the next field's bytes follow.
  ASSERT_EQ(1, Decode(St2().Field(0x19, {0x00, 0x07}).Field(0x01, {0}).Build(), r));
  EXPECT_EQ(0u, r.jobId);
}

// Replies the binary decoder must refuse, each within its received length.
struct RefusedCase {
  const char* name;
  Bytes reply;
};

class StatusDecodeBinaryRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(StatusDecodeBinaryRefused, GivesZero) {
  StatusBuff r;
  EXPECT_EQ(0, Decode(GetParam().reply, r));
}

// Each reply here sends all its bytes. Refusal comes from the declared area length (0, or 10
// against 3), from a field or field header cut off by the end, or from no status field at all. A
// field that fails after a good status field still refuses the whole reply.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusDecodeBinaryRefused,
    ::testing::Values(
        RefusedCase{"HeaderOnly", Text("@BDC ST2\r\n\x03")},
        RefusedCase{"AreaLengthZero", St2().Field(0x01, {0x04}).DeclaredLength(0).Build()},
        RefusedCase{"DeclaredLengthPastReceived", St2().Field(0x01, {0x04}).DeclaredLength(10).Build()},
        RefusedCase{"FieldRunsPastEndAfterStatus", St2().Field(0x01, {0x04}).Raw({0x04, 0x05, 0x10}).Build()},
        RefusedCase{"FieldHeaderCutShort", St2().Field(0x01, {0x04}).Raw({0x02}).Build()},
        RefusedCase{"Field06ReadsTwoBytesPastEnd", St2().Field(0x01, {0x04}).Raw({0x06, 0x00}).Build()},
        RefusedCase{"NoStatusField", St2().Field(0x02, {0x00}).Build()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatusDecode, WalkEndsAtTheDeclaredLength) {
  // Bytes after the declared field area are not fields, even broken ones.
  StatusBuff r;
  // The declared length of 3 covers only the status field, so the 0x02 header after it is never
  // read and errorCode stays 0xFF.
  EXPECT_EQ(1, Decode(St2().Field(0x01, {0x04}).Raw({0x02, 0x7F}).DeclaredLength(3).Build(), r));
  EXPECT_EQ(0xFF, r.errorCode);
  // The field-0x06 value takes two bytes whatever its length says.
  ASSERT_EQ(1, Decode(St2().Field(0x01, {0x04}).Raw({0x06, 0x00, 0xAB, 0xCD}).DeclaredLength(5).Build(), r));
  EXPECT_EQ(0xABCD, r.field06);
}

// Text replies: result and, when decoded, a check of the record.
struct AsciiCase {
  const char* name;
  Bytes reply;
  int result;
  std::function<void(const StatusBuff&)> check;
};

class StatusDecodeAscii : public ::testing::TestWithParam<AsciiCase> {};

TEST_P(StatusDecodeAscii, Records) {
  const AsciiCase& c = GetParam();
  StatusBuff r;
  ASSERT_EQ(c.result, Decode(c.reply, r));
  if (c.check) c.check(r);
}

// Repeats the given text n times to build long record values.
std::string Pairs(const char* pair, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += pair;
  return s;
}

// Text values are hex pairs, so "IQ:50" gives 0x50 (80), not 50. IQ pairs NA, CI, RE and WE map to
// FF, FD, FE and FE, and 9B (155) reads as 100. The closing byte may be 0x0C or 0xFF, but not
// missing. Limits are 10 ink pairs, 30 warnings and 20 four-digit ink IDs, and one more refuses
// the reply. Unknown tags and stray text up to a semicolon are skipped, and commas between values
// are optional.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusDecodeAscii,
    ::testing::Values(
        AsciiCase{"StatusOnly", Ascii("ST:04;"), 1, [](const StatusBuff& r) {
                    EXPECT_EQ(4, r.statusCode);
                    EXPECT_EQ(0xFF, r.errorCode);
                  }},
        AsciiCase{"NoClosingByte", Ascii("ST:04;", -1), 0, nullptr},
        AsciiCase{"ClosingFF", Ascii("ST:04;", 0xFF), 1, nullptr},
        AsciiCase{"NoStatusRecord", Ascii("ER:00;"), 0, nullptr},
        AsciiCase{"AllRecords", Ascii("ST:00;ER:1a;IQ:NA50CIREWE9B;WR:10,23,41;RC:03;INK:0001,0a0B,FFFF;CA:81;"), 1,
                  [](const StatusBuff& r) {
                    EXPECT_EQ(0x1A, r.errorCode);
                    ASSERT_EQ(6, r.inkCount);
                    const uint8_t want[6] = {0xFF, 0x50, 0xFD, 0xFE, 0xFE, 100};
                    for (int i = 0; i < 6; ++i) EXPECT_EQ(want[i], r.inkRemaining[i]) << i;
                    ASSERT_EQ(3, r.warningCount);
                    EXPECT_EQ(0x41, r.warnings[2]);
                    EXPECT_EQ(3, r.rcCode);
                    ASSERT_EQ(3, r.inkIdCount);
                    EXPECT_EQ(0x0A0B, r.inkIds[1]);
                    EXPECT_EQ(0xFFFF, r.inkIds[2]);
                    EXPECT_EQ(1u, r.cancelRequest);
                  }},
        AsciiCase{"UnknownTagsAndBytesSkipped", Ascii("XY:12;\r\nST:02;ZZZ;CA:80;"), 1, [](const StatusBuff& r) {
                    EXPECT_EQ(2, r.statusCode);
                    EXPECT_EQ(0u, r.cancelRequest);
                  }},
        AsciiCase{"CommasOptional", Ascii("ST:00;WR:1011,12;INK:00010003;"), 1, [](const StatusBuff& r) {
                    EXPECT_EQ(3, r.warningCount);
                    EXPECT_EQ(2, r.inkIdCount);
                    EXPECT_EQ(3, r.inkIds[1]);
                  }},
        AsciiCase{"TenInkPairs", Ascii("ST:00;IQ:" + Pairs("10", 10) + ";"), 1,
                  [](const StatusBuff& r) { EXPECT_EQ(10, r.inkCount); }},
        AsciiCase{"ElevenInkPairs", Ascii("ST:00;IQ:" + Pairs("10", 11) + ";"), 0, nullptr},
        AsciiCase{"EmptyInkRecord", Ascii("ST:00;IQ:;"), 0, nullptr},
        AsciiCase{"ThirtyWarnings", Ascii("ST:00;WR:" + Pairs("20,", 30) + ";"), 1,
                  [](const StatusBuff& r) { EXPECT_EQ(30, r.warningCount); }},
        AsciiCase{"ThirtyOneWarnings", Ascii("ST:00;WR:" + Pairs("20", 31) + ";"), 0, nullptr},
        AsciiCase{"TwentyInkIds", Ascii("ST:00;INK:" + Pairs("0001,", 20) + ";"), 1,
                  [](const StatusBuff& r) { EXPECT_EQ(20, r.inkIdCount); }},
        AsciiCase{"TwentyOneInkIds", Ascii("ST:00;INK:" + Pairs("0001", 21) + ";"), 0, nullptr},
        AsciiCase{"NonHexDigit", Ascii("ST:0G;"), 0, nullptr},
        AsciiCase{"MissingSemicolon", Ascii("ST:04ER:00;"), 0, nullptr},
        AsciiCase{"RecordCutByEnd", Ascii("ST:04;ER:0", -1), 0, nullptr},
        AsciiCase{"InkIdGroupCutShort", Ascii("ST:04;INK:001;"), 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
