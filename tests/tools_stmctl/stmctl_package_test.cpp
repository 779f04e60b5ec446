// stmctl package: PrPackagePopUp with the sample printer's own driver, port
// and model ID. The pop-up itself is covered by the packagepopup suite;
// here an ink number that is not two digits shows nothing, so the call
// returns at once.
#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/stmctl_runner.h"

namespace {

using nlohmann::json;

TEST(StmctlPackage, PassesThePrintersValues) {
  const std::string out = stmtest::RunStmctl(L"package \"Sample Inkjet Local\" 5 L");
  const json answer = json::parse(out, nullptr, false);
  ASSERT_TRUE(answer.is_object()) << out;
  EXPECT_EQ("Sample Inkjet Local", answer["printer"]);
  EXPECT_EQ("Sample Inkjet Driver", answer["driver"]);
  EXPECT_EQ("SX-100", answer["model_id"]);
  EXPECT_FALSE(answer["port"].get<std::string>().empty());
  EXPECT_EQ("5", answer["ink"]);
  EXPECT_EQ("L", answer["status"]);
  EXPECT_EQ(1, answer["result"]);
  EXPECT_NE(0u, stmtest::RunStmctlWithExitCode(L"package \"Sample Inkjet Local\" 01 X").exitCode);
  EXPECT_NE(0u, stmtest::RunStmctlWithExitCode(L"package \"Sample Inkjet Local\" 01").exitCode);
  EXPECT_NE(0u, stmtest::RunStmctlWithExitCode(L"package \"No Such Printer\" 01 E").exitCode);
}

}  // namespace
