// stmctl decode --printer: decoded inks carry their cartridge's name and
// type codes, and the status its composed ink message, as the printer's
// driver files give them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/consumables/inkdriver_fixture.h"
#include "tests/support/stmctl_runner.h"

namespace {

using inktest::InkDriver;

// Status 0, error 0x05, black slot (ink code 1) empty, colour slot (ink
// code 3) at 64 %, and a third slot, which no cartridge row covers.
constexpr wchar_t kReply[] = L"4042444320535432 0d0a 1200 010100 020105 0f0a03 010000 030040 070010";

nlohmann::json Decode(const std::wstring& extra) {
  std::string text = stmtest::RunStmctl(std::wstring(L"decode \"") + kReply + L"\"" + extra);
  return nlohmann::json::parse(text, nullptr, false);
}

TEST(StmctlInks, PrinterNamesTheCartridgesAndComposesTheMessage) {
  ASSERT_TRUE(InkDriver().Ok());
  InkDriver().WriteDataFile(InkDriver().SampleDataFile());

  nlohmann::json out = Decode(L" --printer \"Ink Info Test\"");
  ASSERT_FALSE(out.is_discarded());
  ASSERT_EQ(true, out["decoded"]);
  EXPECT_EQ(2, out["status_number"]);
  const nlohmann::json& inks = out["inks"];
  ASSERT_EQ(3u, inks.size());
  EXPECT_EQ("Black", inks[0]["name"]);
  EXPECT_EQ("SXI-10BK/SXI-11BK", inks[0]["type_code"]);
  EXPECT_EQ("Color", inks[1]["name"]);
  EXPECT_EQ("SXI-10CL/SXI-11CL", inks[1]["type_code"]);
  EXPECT_TRUE(inks[2]["name"].is_null());
  EXPECT_TRUE(inks[2]["type_code"].is_null());
  EXPECT_EQ("Ink is out. Replace the following ink cartridge:\r\nBlack ink cartridge: SXI-10BK/SXI-11BK\r\n",
            out["ink_message"]);

  // Without a printer nothing of the driver is asked for.
  nlohmann::json plain = Decode(L"");
  ASSERT_FALSE(plain.is_discarded());
  EXPECT_FALSE(plain["inks"][0].contains("name"));
  EXPECT_FALSE(plain.contains("ink_message"));

  // A printer that cannot be read: the fields are there, empty.
  nlohmann::json unknown = Decode(L" --printer \"No Such Printer\"");
  ASSERT_FALSE(unknown.is_discarded());
  EXPECT_TRUE(unknown["inks"][0]["name"].is_null());
  EXPECT_EQ("", unknown["ink_message"]);
}

}  // namespace
