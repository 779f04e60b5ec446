// Status objects from replies of both forms, from the tagged form and from
// status numbers; the buttons per connection; the offline check and the
// offline sub button.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/status/printerstatus.h"
#include "foundation/baseinfo.h"
#include "tests/status_decode/status_test_util.h"
#include "tests/status_object/statusobject_fixture.h"
#include "tests/support/printer_state.h"
#include "tests/support/test_driver.h"

using namespace statustest;
using sotest::StatusObjectTest;

namespace {

// Channel identifiers passed to CreateStatusObject; kUsb matches the channel both scenario
// printers offer, and kTagged is the one used with replies of the tagged form.
constexpr uint32_t kUsb = 0x10000005;
constexpr uint32_t kOther = 0x10010003;
constexpr uint32_t kSnmp = 0x00000004;
constexpr uint32_t kTagged = 0x02000001;

// A reply of the tagged form: "hbm" and the items.
Bytes Tagged(const Bytes& items) {
  // The "hbm" prefix is required: the same items behind another prefix give no object.
  Bytes out = Text("hbm");
  out.insert(out.end(), items.begin(), items.end());
  return out;
}

// An empty reply is passed as a null buffer with size 0, as channel-zero and number-only cases
// need; the unique_ptr takes ownership so every created object is deleted.
std::unique_ptr<CPrinterStatus> Create(const CStatusInfo& info, uint32_t channel, const Bytes& reply,
                                       int32_t number = 0, uint32_t flags = 0, bool network = false) {
  return std::unique_ptr<CPrinterStatus>(info.CreateStatusObject(
      channel, reply.empty() ? nullptr : reply.data(), static_cast<int>(reply.size()), number, flags, network));
}

// One reply and its expected row; the first four fields are input, the rest the values the created
// object must report.
struct ReplyCase {
  const char* name;
  uint32_t channel;
  Bytes reply;
  int32_t number;  // caller's status number
  // Expected row values.
  int32_t status, display, notify, message, shortMessage, category, sound, main, sub;
  // Whether the object carries a decoded status record: binary and text replies do, tagged replies
  // and bare caller numbers do not.
  bool record;
};

class FromReply : public StatusObjectTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(FromReply, RowAndCategory) {
  const ReplyCase& c = GetParam();
  CStatusInfo info;
  auto status = Create(info, c.channel, c.reply, c.number);
  ASSERT_NE(nullptr, status);
  EXPECT_EQ(c.status, status->GetStatusNo());
  EXPECT_EQ(c.display, status->GetDisplayClass());
  EXPECT_EQ(c.notify, status->GetNotifyClass());
  EXPECT_EQ(c.message, status->GetMessageId());
  EXPECT_EQ(c.shortMessage, status->GetShortMessageId());
  // The category key is read twice so the shortcut and the full category struct must agree.
  EXPECT_EQ(c.category, status->GetCategoryKey());
  EXPECT_EQ(c.category, status->GetStatusCategory().key);
  EXPECT_EQ(c.sound, status->GetSoundNo());
  EXPECT_EQ(c.main, status->GetMainButton());
  EXPECT_EQ(c.sub, status->GetSubButton());
  EXPECT_EQ(c.record, status->IsRecordPresent());
  // No model data file: no trouble-shooting help is looked for.
  EXPECT_EQ(kTroubleNone, status->GetTroubleType());
  EXPECT_FALSE(status->IsNetwork());
}

const Bytes kInk = InkField(3, {{1, 0, 70}, {3, 1, 50}, {1, 2, 80}, {1, 3, 30}});

// Traces: the tagged item FE 01 16 yields status 0x16 = 22; item FE 01 05 names an unlisted number
// and gives status -1; the text reply "ST:00;" alone gives status 21, but with caller number 43
// the row of 43 is used while the record stays present.
INSTANTIATE_TEST_SUITE_P(
    Cases, FromReply,
    ::testing::Values(
        ReplyCase{"BinaryPrinting", kUsb, St2().Field(0x01, {0x04}).Field(0x0F, kInk).Build(), 0,
                  1, 1, 1, 3504, 3004, 1, 0, 1600, 0, true},
        ReplyCase{"BinaryInkOutNotGenuine", kUsb,
                  St2().Field(0x01, {0x00}).Field(0x02, {0x05}).Field(0x0F, InkField(3, {{1, 0, 50}, {1, 1, 50}, {1, 2, 'g'}})).Build(),
                  0, 65, 10, 12, 3601, 3123, 2, 16010, 1612, 0, true},
        ReplyCase{"BinaryLowInkWarning", kUsb, St2().Field(0x01, {0x04}).Field(0x04, {0x10}).Build(), 0,
                  20, 9, 9, 3555, 3051, 5, 16007, 1601, 0, true},
        ReplyCase{"TextPaperError", kUsb, Ascii("ST:00;ER:04;IQ:5050NA;"), 0,
                  6, 5, 12, 3510, 3010, 4, 16003, 1601, 0, true},
        ReplyCase{"TextIdleNoError", kUsb, Ascii("ST:00;"), 0, 21, 11, 11, 3528, 2002, 6, 16009, 1601, 0, true},
        ReplyCase{"TextCoverOpen", kUsb, Ascii("ST:00;ER:06;"), 0, 5, 3, 12, 3512, 3012, 12, 16001, 1606, 1608, true},
        ReplyCase{"TaggedNumber", kTagged, Tagged({0xFE, 0x01, 0x16}), 0,
                  22, 11, 11, 3528, 2002, 6, 16009, 1601, 0, false},
        ReplyCase{"TaggedUnlistedNumberTakesDefaultRow", kTagged, Tagged({0xFE, 0x01, 0x05}), 0,
                  -1, 11, 11, 3530, 2102, 6, 16009, 1601, 0, false},
        ReplyCase{"CallerNumberOnChannelZero", 0, {}, 1000, 1000, 1, 1, 3527, 2001, 1, 0, 1600, 0, false},
        ReplyCase{"NoReplyNoNumberOnChannelZero", 0, {}, 0, -1, 11, 11, 3528, 2002, 6, 16009, 1600, 0, false},
        ReplyCase{"CallerNumberReplacesDecoded", kUsb, Ascii("ST:00;"), 43, 43, 6, 12, 3550, 3046, 10, 16004, 1612, 0,
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// Field 0x19 carries the job: its bytes 34 12 00 00 after the leading 00 read little-endian as job
// ID 0x1234, and "doc" follows as the job name.
TEST_F(StatusObjectTest, BinaryRecordIsCopiedWithConditionWords) {
  CStatusInfo info;
  const Bytes reply = St2()
                          .Field(0x01, {0x04})
                          .Field(0x04, {0x10, 0x32})
                          .Field(0x0F, InkField(3, {{1, 0, 0}, {3, 1, 'r'}}))
                          .Field(0x13, {0x81})
                          .Field(0x19, {0x00, 0x34, 0x12, 0x00, 0x00, 'd', 'o', 'c'})
                          .Build();
  auto status = Create(info, kUsb, reply);
  ASSERT_NE(nullptr, status);
  const StatusBuff& r = status->GetStatusBuff();
  EXPECT_EQ(0x04, r.statusCode);
  EXPECT_EQ(2, r.inkCount);
  // The ink entry written with 'r' keeps 0xFE as its remaining level.
  EXPECT_EQ(0xFE, r.inkRemaining[1]);
  // One byte per ink slot: slot 0 sets 0x01 in the low byte and slot 1 sets 0x02 in the next,
  // giving 0x0201.
  EXPECT_EQ(0x0201ull, r.inkStateBits);        // slot 0 empty, slot 1 to replace
  EXPECT_EQ(0x01ull | 0x200ull, r.warningBits);  // warnings 0x10 and 0x32
  // Field 0x13 holding 0x81 is what makes the object report a cancel request.
  EXPECT_TRUE(status->IsCancelRequested());
  EXPECT_EQ("doc", StatusJobName(r));

  BOOL valid = FALSE;
  EXPECT_EQ(0x1234u, status->GetStatusJobID(&valid));
  EXPECT_TRUE(valid);
}

// The same reply is decoded twice with one CStatusInfo, before and after Initialize, so only the
// ink colour count read from the model data file changes.
TEST_F(StatusObjectTest, ModelInkColoursLimitTheInkStateBits) {
  // Four empty slots: only the model's ink colours count.
  const Bytes reply =
      St2().Field(0x01, {0x04}).Field(0x0F, InkField(3, {{1, 0, 0}, {3, 0, 0}, {1, 0, 0}, {1, 0, 0}})).Build();
  sotest::ScopedTempFile model(sotest::ModelData(""));
  SetModelDataFile(model.Path());
  CStatusInfo info;
  // Before Initialize the count is 4, so each of the four empty slots sets 0x01 in its own byte.
  EXPECT_EQ(0x01010101ull, Create(info, kUsb, reply)->GetStatusBuff().inkStateBits) << "default: 4";
  info.Initialize(model.Path().c_str());
  ASSERT_EQ(sotest::kModelInkColours, info.InkColorNum());
  EXPECT_EQ(0x010101ull, Create(info, kUsb, reply)->GetStatusBuff().inkStateBits);
  // Release drops the model data and returns the count to the default 4.
  info.Release();
  EXPECT_EQ(4, info.InkColorNum());
}

TEST_F(StatusObjectTest, WithoutRecordNoJobAndZeroRecord) {
  CStatusInfo info;
  auto status = Create(info, kTagged, Tagged({0xFE, 0x01, 0x16}));
  ASSERT_NE(nullptr, status);
  // valid starts TRUE so the test sees GetStatusJobID actually set it FALSE.
  BOOL valid = TRUE;
  EXPECT_EQ(0u, status->GetStatusJobID(&valid));
  EXPECT_FALSE(valid);
  EXPECT_FALSE(status->IsCancelRequested());
  // A value-initialised StatusBuff is the expected all-zero record of an object built from a
  // tagged reply.
  const StatusBuff zero = {};
  EXPECT_EQ(0, std::memcmp(&zero, &status->GetStatusBuff(), sizeof(zero)));
}

TEST_F(StatusObjectTest, UndecodableRepliesGiveNoObject) {
  CStatusInfo info;
  const Bytes cases[] = {
      Ascii("ST:00;", -1),                                  // no closing byte
      St2().Field(0x01, {0x04}).DeclaredLength(40).Build(),  // field area longer than received
      St2().Field(0x0F, InkField(3, {{0, 5, 0x30}})).Field(0x01, {0x04}).Build(),  // ink entry refused
      Text("garbage"),
  };
  // Each case is decoded on the binary channel; every one must fail as a whole rather than give a
  // partly filled object.
  for (const Bytes& reply : cases) EXPECT_EQ(nullptr, Create(info, kUsb, reply)) << reply.size();
  // Tagged items the decoder refuses, and status items behind a prefix other than "hbm", also
  // yield no object.
  EXPECT_EQ(nullptr, Create(info, kTagged, Tagged({0x01, 0x01, 0x00, 0xFF, 0x00})));
  EXPECT_EQ(nullptr, Create(info, kTagged, Bytes{'x', 'y', 'z', 0xFE, 0x01, 0x16}));
  // A caller's number does not rescue a reply that does not decode.
  EXPECT_EQ(nullptr, Create(info, kUsb, Text("garbage"), 5));
}

struct ButtonCase {
  const char* name;
  uint32_t channel;
  uint32_t flags;  // channel mode as the caller passes it
  bool network;
  int32_t number;
  int32_t main, sub;
};

class Buttons : public StatusObjectTest, public ::testing::WithParamInterface<ButtonCase> {};

// No reply is sent, so the buttons come only from the caller's number, the flags and the network
// switch.
TEST_P(Buttons, PerConnection) {
  const ButtonCase& c = GetParam();
  CStatusInfo info;
  auto status = Create(info, c.channel, {}, c.number, c.flags, c.network);
  ASSERT_NE(nullptr, status);
  EXPECT_EQ(c.main, status->GetMainButton());
  EXPECT_EQ(c.sub, status->GetSubButton());
  EXPECT_EQ(c.network, status->IsNetwork());
}

// Flags 0x0007 and 0x8007 mirror the channel modes the scenario gives SO Local and SO Remote;
// status 5 keeps buttons 1606 and 1608 only with 0x0007 on kUsb, and a network connection keeps
// main 1606 but drops the sub button.
INSTANTIATE_TEST_SUITE_P(
    Cases, Buttons,
    ::testing::Values(ButtonCase{"LocalKeepsJobButtons", kUsb, 0x0007, false, 5, 1606, 1608},
                      ButtonCase{"RemoteModeStopsOnly", kUsb, 0x8007, false, 5, 1601, 0},
                      ButtonCase{"OtherChannelStopsOnly", kOther, 0x0007, false, 5, 1601, 0},
                      ButtonCase{"NetworkKeepsInkCancelForCoverOpen", kOther, 0, true, 5, 1606, 0},
                      ButtonCase{"NetworkInkCancelOtherwiseStop", kSnmp, 0, true, 60, 1601, 0},
                      ButtonCase{"NetworkInkStopResetBecomesStop", kSnmp, 0, true, 34, 1601, 0},
                      ButtonCase{"NetworkStopResetBecomesStop", kSnmp, 0, true, 50, 1601, 0},
                      ButtonCase{"OfflineSubButtonNotAdjusted", kSnmp, 0x8000, true, 59, 1600, 1614},
                      ButtonCase{"CloseWithoutSubUntouched", kSnmp, 0x8000, false, 11, 1600, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Offline ------------------------------------------------------------------

constexpr int32_t kOfflineStatus = 59;

// Job enumeration that succeeds and reports an empty queue.
BOOL WINAPI EmptyQueue(HANDLE, DWORD, DWORD, DWORD, LPBYTE, DWORD, LPDWORD needed, LPDWORD returned) {
  *needed = 0;
  *returned = 0;
  return TRUE;
}

// Job enumeration that fails with ERROR_INSUFFICIENT_BUFFER and a nonzero needed size, which the
// status object takes as jobs waiting.
BOOL WINAPI QueueWithJobs(HANDLE, DWORD, DWORD, DWORD, LPBYTE, DWORD, LPDWORD needed, LPDWORD returned) {
  *needed = 2 * sizeof(JOB_INFO_1W) + 64;
  *returned = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return FALSE;
}

class Offline : public StatusObjectTest {
 protected:
  // The hook is reset before the base TearDown so later tests enumerate through the spooler again.
  void TearDown() override {
    printerstatus_testing::SetEnumJobs(nullptr);
    StatusObjectTest::TearDown();
  }
  static void SetWorkOffline(const std::wstring& printerName, bool offline) {
    EXPECT_TRUE(stmtest::SetWorkOffline(printerName, offline));
  }
};

// Setting and clearing the spooler's work-offline attribute flips the result; names that cannot be
// opened, empty or null give false.
TEST_F(Offline, CheckFollowsTheSpoolersAttribute) {
  stmtest::ScopedTestDriver driver("SO Offline", "");
  ASSERT_TRUE(driver.Ok());
  EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(driver.Printer().c_str()));
  SetWorkOffline(driver.Printer(), true);
  EXPECT_TRUE(CStatusInfo::CheckPrinterOffline(driver.Printer().c_str()));
  SetWorkOffline(driver.Printer(), false);
  EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(driver.Printer().c_str()));
  EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(L"SO No Such Printer"));
  EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(L""));
  EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(nullptr));
}

// One CStatusInfo serves every step; only the enumeration hook and the printer name in the record
// change between objects.
TEST_F(Offline, SubButtonOnlyWhileJobsWait) {
  stmtest::ScopedTestDriver driver("SO Offline", "");
  ASSERT_TRUE(driver.Ok());
  UsePrinter(driver.Printer().c_str());
  CStatusInfo info;

  printerstatus_testing::SetEnumJobs(&EmptyQueue);
  auto empty = Create(info, kUsb, {}, kOfflineStatus);
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(kOfflineStatus, empty->GetStatusNo());
  EXPECT_EQ(1600, empty->GetMainButton());
  EXPECT_EQ(0, empty->GetSubButton());

  printerstatus_testing::SetEnumJobs(&QueueWithJobs);
  auto queued = Create(info, kUsb, {}, kOfflineStatus);
  ASSERT_NE(nullptr, queued);
  EXPECT_EQ(1614, queued->GetSubButton());

  // The spooler's own answer (under Wine the job enumeration fails): a
  // failed call leaves the row as it is.
  printerstatus_testing::SetEnumJobs(nullptr);
  auto real = Create(info, kUsb, {}, kOfflineStatus);
  ASSERT_NE(nullptr, real);
  EXPECT_EQ(1614, real->GetSubButton());

  // A printer that cannot be opened is not asked at all.
  printerstatus_testing::SetEnumJobs(&EmptyQueue);
  UsePrinter(L"SO No Such Printer");
  auto missing = Create(info, kUsb, {}, kOfflineStatus);
  ASSERT_NE(nullptr, missing);
  // EmptyQueue is installed, yet the sub button stays 1614, showing the queue is never enumerated
  // when the printer cannot be opened.
  EXPECT_EQ(1614, missing->GetSubButton());
}

}  // namespace
