// stmctl url: the sample printer's links as its driver's programs ask for
// them, from the driver's ink order key (made by the test) and its URL
// library (the kit's sxurl.dll in the driver directory).
#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "foundation/settings.h"
#include "tests/support/stmctl_runner.h"
#include "tests/support/tray_driver.h"

namespace {

using nlohmann::json;

TEST(StmctlUrl, PrintsResultSizeAndLink) {
  stmtest::CScopedMachineKey key(InkOrderKeyPath(L"Sample Inkjet Driver"));
  CRegistryKey values;
  ASSERT_TRUE(values.Open(HKEY_LOCAL_MACHINE, InkOrderKeyPath(L"Sample Inkjet Driver").c_str(), kRegFullAccess));
  values.WriteString(L"INK_OrderURL", L"shop.example.com/sx/order");

  const struct {
    const wchar_t* arguments;
    int result;
    unsigned size;
    const char* url;
  } cases[] = {
      {L"--category 2", 0, 68, "https://shop.example.com/sx/order"},
      {L"--category 2 --size 10", 2, 68, ""},
      {L"--category 5 --extra x", 0, 84, "https://links.example.com/5/SX-100 Series"},
      {L"--category 6", 1, 2048, ""},
  };
  for (const auto& c : cases) {
    const std::string out = stmtest::RunStmctl(L"url \"Sample Inkjet Local\" " + std::wstring(c.arguments));
    const json answer = json::parse(out, nullptr, false);
    ASSERT_TRUE(answer.is_object()) << out;
    EXPECT_EQ("Sample Inkjet Local", answer["printer"]);
    EXPECT_EQ(c.result, answer["result"]) << out;
    EXPECT_EQ(c.size, answer["size"]) << out;
    EXPECT_EQ(c.url, answer["url"]) << out;
  }
  EXPECT_NE(0u, stmtest::RunStmctlWithExitCode(L"url \"Sample Inkjet Local\"").exitCode) << "no category";
  EXPECT_NE(0u, stmtest::RunStmctlWithExitCode(L"url \"No Such Printer\" --category 2").exitCode);
}

}  // namespace
