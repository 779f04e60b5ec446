// Classification: status numbers from decoded records, the condition words,
// the tagged form, table rows and the buttons that fit the connection.
#include <gtest/gtest.h>

#include <cstring>

#include "core/status/statusinfo.h"
#include "tests/status_decode/status_test_util.h"

using namespace statustest;

namespace {

// Channel values handed to ClassifyStatus. The row cases expect kChannelUsb and kChannelOther to
// give format 1, kChannelTagged to give format 2 read from the tagged form, and channels 0 and 7
// to give format 0 without reading any reply.
constexpr uint32_t kChannelUsb = 0x10000005;
constexpr uint32_t kChannelOther = 0x10010003;
constexpr uint32_t kChannelTagged = 0x02000001;

// Hand-built input for GetStatusNo. By default there is no error (0xFF), no warnings, no ink slots
// and four ink colours.
struct Record {
  Record(uint8_t s, uint8_t e = 0xFF, std::vector<uint8_t> w = {}, std::vector<uint8_t> r = {}, int colours = 4)
      : status(s), error(e), warnings(std::move(w)), remaining(std::move(r)), inkColours(colours) {}
  uint8_t status;
  uint8_t error;
  std::vector<uint8_t> warnings;
  std::vector<uint8_t> remaining;  // ink slots
  // Passed to SetInkColorNum. Only that many slots are looked at. In Error05SlotBeyondColourCount
  // the FB in slot 4 is ignored with 4 colours and gives 57, while with 5 colours the same slot
  // gives 65.
  int inkColours;
};

struct StatusNoCase {
  const char* name;
  Record in;
  uint16_t statusNumber;
};

class GetStatusNo : public ::testing::TestWithParam<StatusNoCase> {};

// Fills a record reset by ResetStatusBuff, so every field not set here keeps its reset value.
TEST_P(GetStatusNo, Number) {
  const Record& in = GetParam().in;
  StatusBuff r;
  ResetStatusBuff(r);
  r.statusCode = in.status;
  r.errorCode = in.error;
  r.warningCount = static_cast<uint8_t>(in.warnings.size());
  // The copy lengths come from the case vectors, so no case may hold more bytes than the warnings
  // and inkRemaining arrays. Both memcpy calls copy zero bytes when a vector is empty.
  std::memcpy(r.warnings, in.warnings.data(), in.warnings.size());
  r.inkCount = static_cast<uint8_t>(in.remaining.size());
  std::memcpy(r.inkRemaining, in.remaining.data(), in.remaining.size());
  CStatusInfo info;
  info.SetInkColorNum(in.inkColours);
  EXPECT_EQ(GetParam().statusNumber, info.GetStatusNo(r));
}

// Short names for the special remaining values, so the case rows stay narrow. The decode tests
// show that the letters g, r or w, n and i become FB, FE, FF and FD.
const uint8_t FB = kInkRemainNotGenuine, FE = kInkRemainReplace, FF = kInkRemainNotAvailable,
              FD = kInkRemainCheck;

// A set error code decides the number, e.g. 0x04 gives 6 and unknown 0x33 gives 9. Error 0x05 also
// reads the ink slots. In Error05UnfilledSlotsAreNotEmpty only two of four slots are reported. The
// reset zeros in slots 2 and 3 are not read as empty, so the number stays 57 rather than the 2 an
// empty slot gives. The warning cases show that a chosen warning with a row of its own outranks
// the status row.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetStatusNo,
    ::testing::Values(
        StatusNoCase{"IdleNoErrorNoWarnings", {0, 0xFF, {}, {50, 50, 50, 50}}, 21},
        StatusNoCase{"IdleWarningsNoError", {0, 0xFF, {0x99}, {}}, 9},
        StatusNoCase{"Error00", {0, 0x00}, 14},
        StatusNoCase{"Error04", {0, 0x04}, 6},
        StatusNoCase{"Error06", {0, 0x06}, 5},
        StatusNoCase{"Error1A", {0, 0x1A}, 43},
        StatusNoCase{"ErrorOther", {0, 0x33}, 9},
        StatusNoCase{"Error05NotGenuineSlot2", {0, 0x05, {}, {50, 50, FB, 0}}, 65},
        StatusNoCase{"Error05EmptySlot1", {0, 0x05, {}, {50, 0, 50, 50}}, 2},
        StatusNoCase{"Error05NoSpecialSlot", {0, 0x05, {}, {50, 50, 50, 50}}, 57},
        StatusNoCase{"Error05ReplaceSlot", {0, 0x05, {}, {FE, 0, 50, 50}}, 57},
        StatusNoCase{"Error05NotAvailableSlot", {0, 0x05, {}, {0, FF, 50, 50}}, 25},
        StatusNoCase{"Error05CheckSlotOnly", {0, 0x05, {}, {FD, 50, 50, 50}}, 57},
        StatusNoCase{"Error05SlotBeyondColourCount", {0, 0x05, {}, {50, 50, 50, 50, FB}, 4}, 57},
        StatusNoCase{"Error05SlotWithinColourCount", {0, 0x05, {}, {50, 50, 50, 50, FB}, 5}, 65},
        StatusNoCase{"Error05UnfilledSlotsAreNotEmpty", {0, 0x05, {}, {50, 50}}, 57},
        StatusNoCase{"Busy", {0x08}, 19},
        StatusNoCase{"WarningRowBeatsStatusRow", {0x04, 0xFF, {0x17}}, 20},
        StatusNoCase{"ChosenWarningHighNibble2", {0x04, 0xFF, {0x10, 0x20}}, 32},
        StatusNoCase{"ChosenWarningHighNibble4NotInTable", {0x04, 0xFF, {0x10, 0x41}}, 1},
        StatusNoCase{"ChosenWarningNibble3Before1", {0x01, 0xFF, {0x10, 0x31}}, 17},
        StatusNoCase{"ChosenWarningNibble1", {0x01, 0xFF, {0x99, 0x10}}, 20},
        StatusNoCase{"Warnings41And23Status09", {0x09, 0xFF, {0x41, 0x23}}, 21},
        StatusNoCase{"Status01", {0x01}, 17},
        StatusNoCase{"Status03", {0x03}, 11},
        StatusNoCase{"Status05", {0x05}, 50},
        StatusNoCase{"Status07", {0x07}, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// ChosenWarning returns -1 for no warnings. When none of the warnings is one it prefers, as here
// with 0x99, 0x05 and 0xF1, it returns the first one.
TEST(StatusClassify, ChosenWarningFallsBackToTheFirst) {
  StatusBuff r;
  ResetStatusBuff(r);
  EXPECT_EQ(-1, CStatusInfo::ChosenWarning(r));
  r.warningCount = 3;
  r.warnings[0] = 0x99;
  r.warnings[1] = 0x05;
  r.warnings[2] = 0xF1;
  EXPECT_EQ(0x99, CStatusInfo::ChosenWarning(r));
}

// GetInkStateBits puts one byte per slot, slot i at bits 8i. Remaining 0 gives 0x01, FE 0x02, FF
// 0x04, FD 0x08, FB 0x10, and a normal value such as 50 gives 0.
TEST(StatusClassify, ConditionWords) {
  StatusBuff r;
  ResetStatusBuff(r);
  const uint8_t remaining[7] = {0, FE, FF, FD, FB, 50, 0};
  r.inkCount = 7;
  std::memcpy(r.inkRemaining, remaining, sizeof(remaining));
  const uint8_t warnings[4] = {0x10, 0x31, 0x99, 0x37};
  r.warningCount = 4;
  std::memcpy(r.warnings, warnings, sizeof(warnings));
  CStatusInfo info;
  info.SetInkColorNum(8);
  // With 8 colours and 7 slots, the bytes from slot 0 upward are 01 02 04 08 10 00 01. Slot 7 lies
  // past inkCount and stays 00.
  EXPECT_EQ(0x0001001008040201ull, info.GetInkStateBits(r));
  info.SetInkColorNum(2);
  // With 2 colours only slots 0 and 1 count, giving 0x0201.
  EXPECT_EQ(0x0201ull, info.GetInkStateBits(r));
  // Warning 0x10 gives bit 0, as in the decoded-reply test. The four warnings yield only three
  // bits in all.
  EXPECT_EQ(0x01ull | 0x20000000ull | 0x20ull, CStatusInfo::GetWarningBits(r));
}

// A full path: the reply is decoded, numbered, given a row and a category. Error 0x05 with a
// not-genuine ink (the 'g' in slot 1) gives 65, and that slot sets byte 1 of the ink word, 0x1000.
TEST(StatusClassify, DecodedReplySetsWordsRowAndCategory) {
  const Bytes reply = St2()
                          .Field(0x01, {0x00})
                          .Field(0x02, {0x05})
                          .Field(0x04, {0x10})
                          .Field(0x0F, InkField(3, {{1, 0, 40}, {3, 0, 'g'}}))
                          .Build();
  CStatusInfo info;
  StatusClassResult out;
  // Arguments in order: channel, reply bytes and length, caller's status number (0 for none), the
  // remote flag, the network flag, and the result.
  ASSERT_TRUE(info.ClassifyStatus(kChannelUsb, reply.data(), static_cast<int>(reply.size()), 0, false, false, out));
  EXPECT_TRUE(out.recordPresent);
  EXPECT_EQ(kReplyFormatStatus, out.format);
  EXPECT_EQ(65, out.statusNumber);
  EXPECT_EQ(0x1000ull, out.record.inkStateBits);
  EXPECT_EQ(0x01ull, out.record.warningBits);
  EXPECT_EQ(65, out.row.statusNumber);
  EXPECT_EQ(3601, out.row.messageId);
  EXPECT_EQ(1612, out.row.mainButton);  // local channel: buttons as the table has them
  EXPECT_EQ(2, out.category.key);
  EXPECT_EQ(761, out.category.values[2]);
}

TEST(StatusClassify, UndecodableReplyGivesNothing) {
  CStatusInfo info;
  StatusClassResult out;
  const Bytes broken = St2().Field(0x01, {0x04}).DeclaredLength(40).Build();
  // The declared area length of 40 exceeds the three field bytes actually sent, so decoding fails
  // and ClassifyStatus returns false.
  EXPECT_FALSE(info.ClassifyStatus(kChannelUsb, broken.data(), static_cast<int>(broken.size()), 0, false, false, out));
  // Even a status number from the caller does not rescue an undecodable reply.
  EXPECT_FALSE(info.ClassifyStatus(kChannelUsb, broken.data(), static_cast<int>(broken.size()), 5, false, false, out));
}

// Which row a channel, reply and caller's number lead to.
struct RowCase {
  const char* name;
  uint32_t channel;
  // -1 marks the row taken for a number that has no row of its own, as the UnknownNumber cases
  // show.
  Bytes reply;  // empty: no reply
  int32_t callerNumber;
  // The expected return of ClassifyStatus. When it is false, nothing else is checked.
  bool classified;
  // 0 where the channel reads no reply, 1 for the binary status form, 2 for the tagged form.
  int32_t format;
  int32_t statusNumber;  // of the row found
  bool recordPresent;
};

class StatusClassifyRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(StatusClassifyRow, Row) {
  const RowCase& c = GetParam();
  CStatusInfo info;
  StatusClassResult out;
  // An empty reply is passed as a null pointer with length 0.
  const uint8_t* reply = c.reply.empty() ? nullptr : c.reply.data();
  ASSERT_EQ(c.classified,
            info.ClassifyStatus(c.channel, reply, static_cast<int>(c.reply.size()), c.callerNumber, false, false, out));
  if (!c.classified) return;
  EXPECT_EQ(c.format, out.format);
  EXPECT_EQ(c.format, out.row.format);
  EXPECT_EQ(c.statusNumber, out.row.statusNumber);
  // rowIndex must index StatusInfoTable at the same row that out.row holds.
  EXPECT_EQ(c.statusNumber, StatusInfoTable[out.rowIndex].statusNumber);
  EXPECT_EQ(c.recordPresent, out.recordPresent);
}

// The tagged form is "hbm" followed by items of type, length and data. Item 0xFE holds the status
// number, so 0x16 gives 22. An 0xFF item ends the walk before any status is found, and an item
// whose length runs past the reply fails the whole reply. An 0xFE item cut short still yields the
// one byte present. A caller's number replaces a decoded one but keeps recordPresent true.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusClassifyRow,
    ::testing::Values(
        RowCase{"CallerNumberOnChannelZero", 0, {}, 1000, true, 0, 1000, false},
        RowCase{"NothingOnChannelZero", 0, {}, 0, true, 0, -1, false},
        RowCase{"UnlistedChannelIgnoresReply", 7, St2().Field(0x01, {4}).Build(), 0, true, 0, -1, false},
        RowCase{"CallerNumberReplacesDecoded", kChannelUsb, St2().Field(0x01, {4}).Build(), 5, true, 1, 5, true},
        RowCase{"UnknownNumberTakesDefaultRow", kChannelOther, {}, 77, true, 1, -1, false},
        RowCase{"TaggedStatus", kChannelTagged, Bytes{'h', 'b', 'm', 0x01, 0x02, 'x', 'y', 0xFE, 0x01, 0x16}, 0, true, 2, 22, false},
        RowCase{"TaggedUnknownNumber", kChannelTagged, Bytes{'h', 'b', 'm', 0xFE, 0x02, 0x30, 0x00}, 0, true, 2, -1, false},
        RowCase{"TaggedEndBeforeStatus", kChannelTagged, Bytes{'h', 'b', 'm', 0xFF, 0x00, 0xFE, 0x01, 0x16}, 0, false, 0, 0, false},
        RowCase{"TaggedNoStatusItem", kChannelTagged, Bytes{'h', 'b', 'm', 0x01, 0x01, 'z'}, 0, false, 0, 0, false},
        RowCase{"TaggedStatusCutShortKeepsItsNumber", kChannelTagged, Bytes{'h', 'b', 'm', 0xFE, 0x05, 0x16}, 0, true, 2, 22, false},
        RowCase{"TaggedStatusWithoutData", kChannelTagged, Bytes{'h', 'b', 'm', 0xFE, 0x05}, 0, false, 0, 0, false},
        RowCase{"TaggedOtherItemPastEnd", kChannelTagged, Bytes{'h', 'b', 'm', 0x01, 0x05, 0xFE, 0x01, 0x16}, 0, false, 0, 0, false},
        RowCase{"TaggedWrongMagic", kChannelTagged, Bytes{'h', 'b', 'x', 0xFE, 0x01, 0x16}, 0, false, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Buttons by connection. Status numbers come from the caller, so the row is
// that of the number.
struct ButtonCase {
  const char* name;
  uint32_t channel;
  bool remote;
  bool network;
  int32_t statusNumber;
  int32_t mainButton;
  int32_t subButton;
};

class StatusClassifyButtons : public ::testing::TestWithParam<ButtonCase> {};

// The row comes from the caller's number with no reply, so only the connection flags and the
// channel change the buttons.
TEST_P(StatusClassifyButtons, Buttons) {
  const ButtonCase& c = GetParam();
  CStatusInfo info;
  StatusClassResult out;
  ASSERT_TRUE(info.ClassifyStatus(c.channel, nullptr, 0, c.statusNumber, c.remote, c.network, out));
  ASSERT_EQ(c.statusNumber, out.row.statusNumber);
  EXPECT_EQ(c.mainButton, out.row.mainButton);
  EXPECT_EQ(c.subButton, out.row.subButton);
}

// Local kChannelUsb keeps the table's 1606 and 1608. Another channel, or remote use without
// network, turns the main button to 1601 and clears the sub button. With network, status 5 keeps
// main 1606 but the sub button still goes to 0. Rows with main 1600 are left as they are, sub
// button included.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusClassifyButtons,
    ::testing::Values(
        ButtonCase{"LocalKeepsTableButtons", kChannelUsb, false, false, 5, 1606, 1608},
        ButtonCase{"OtherChannelNoNetworkStops", kChannelOther, false, false, 5, 1601, 0},
        ButtonCase{"RemoteNoNetworkStops", kChannelUsb, true, false, 34, 1601, 0},
        ButtonCase{"NetworkKeepsInkCancelFor5", kChannelUsb, true, true, 5, 1606, 0},
        ButtonCase{"NetworkInkCancelOtherStatusStops", kChannelOther, false, true, 60, 1601, 0},
        ButtonCase{"NetworkInkStopResetStops", kChannelOther, false, true, 34, 1601, 0},
        ButtonCase{"NetworkStopResetStops", kChannelOther, false, true, 50, 1601, 0},
        ButtonCase{"NetworkStopStays", kChannelOther, false, true, 9, 1601, 0},
        ButtonCase{"PlainCloseUntouched", kChannelOther, true, false, 11, 1600, 0},
        ButtonCase{"OfflineSubButtonUntouched", kChannelOther, true, false, 59, 1600, 1614}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
