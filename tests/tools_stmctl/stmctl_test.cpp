// stmctl as scripts use it: one JSON object per call.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/stmctl_runner.h"
#include "tests/support/vprinter_fixture.h"

namespace {

using nlohmann::json;
using stmtest::RunStmctl;

// A binary reply: ready, two inks at 70 % and 5 %, one warning.
const char kReplyHex[] = "40424443205354320d0a0f000101040f0703010146030205040110";

TEST(Stmctl, QueryPrintsTheReplyOfThePrinter) {
  // The reply bytes go into the scenario as the Status= value.
  stmtest::ScopedScenario scenario(
      "[Sample Inkjet Local]\nDeviceID=MFG:SAMPLE;MDL:SX-100;\nChannels=0x10000005:0x0007\nStatus=" +
      std::string(kReplyHex) + "\n");
  json out = json::parse(RunStmctl(L"query \"Sample Inkjet Local\""), nullptr, false);
  ASSERT_TRUE(out.is_object());
  EXPECT_EQ("Sample Inkjet Local", out["printer"]);
  // 27 is the byte count of kReplyHex: 54 hex digits divided by 2.
  EXPECT_EQ(27, out["result"]);
  EXPECT_EQ(27, out["length"]);
  // The reply comes back as the same lowercase hex it was written in.
  EXPECT_EQ(kReplyHex, out["reply_hex"]);
  EXPECT_EQ(0, out["cartridge_result"]);
  EXPECT_EQ(true, out["decoded"]);
  EXPECT_EQ(70, out["inks"][0]["remaining"]);
}

// A failed query still prints an object, with the error code as the result, zero length and empty
// hex.
TEST(Stmctl, QueryReportsTheCodeOfAFailedQuery) {
  json out = json::parse(RunStmctl(L"query \"No Such Printer\""), nullptr, false);
  ASSERT_TRUE(out.is_object());
  EXPECT_EQ(-53, out["result"]);
  EXPECT_EQ(0, out["length"]);
  EXPECT_EQ("", out["reply_hex"]);
}

TEST(Stmctl, DecodeClassifiesAReplyWithoutAPrinter) {
  // Widens the char array; sizeof - 1 leaves out the terminating NUL.
  json out = json::parse(RunStmctl(L"decode " + std::wstring(kReplyHex, kReplyHex + sizeof(kReplyHex) - 1)),
                         nullptr, false);
  ASSERT_TRUE(out.is_object());
  ASSERT_EQ(true, out["decoded"]);
  EXPECT_EQ(1, out["format"]);
  EXPECT_EQ(4, out["status_code"]);
  ASSERT_EQ(2u, out["inks"].size());
  EXPECT_EQ(70, out["inks"][0]["remaining"]);
  EXPECT_EQ(3, out["inks"][1]["ink_code"]);
  EXPECT_EQ(2, out["inks"][1]["color_code"]);
  EXPECT_EQ(5, out["inks"][1]["remaining"]);
  EXPECT_EQ(json::array({0x10}), out["warnings"]);
  // Only the presence of these keys is checked, not their values.
  for (const char* key : {"status_number", "display_class", "notify_class", "message_id", "short_message_id", "category",
                          "sound", "main_button", "sub_button", "error_code", "job_id", "cancel_request"})
    EXPECT_TRUE(out.contains(key)) << key;

  // A reply too short to decode still gives JSON, with decoded set to false.
  json bad = json::parse(RunStmctl(L"decode 4042"), nullptr, false);
  EXPECT_EQ(false, bad["decoded"]);
  EXPECT_EQ("", RunStmctl(L"decode 4g"));  // not hex: an error on stderr, nothing on stdout
}

TEST(Stmctl, RegDefaultWritesTheDefaultsOfASpoolerPrinter) {
  json out = json::parse(RunStmctl(L"regdefault \"Sample Inkjet Local\""), nullptr, false);
  ASSERT_TRUE(out.is_object());
  EXPECT_EQ("Sample Inkjet Local", out["printer"]);
  EXPECT_EQ(0, out["result"]);
  EXPECT_EQ("", RunStmctl(L"regdefault \"No Such Printer\""));  // an error on stderr, nothing on stdout
}

}  // namespace
