// "stmctl cmdline": the option record of a command line or a command file as JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/foundation_cmdline/cmdtest_util.h"
#include "tests/support/stmctl_runner.h"

namespace {

using stmtest::RunStmctl;

// The command file mixes forms the parser must take apart: a quoted printer name holding an inner
// quote, a slash and a space, a quoted negative number for /HWND and a root name for /EF, each
// ending in its own JSON field.
TEST(StmctlCmdline, PrintsTheFieldsOfACommandLineOrACommandFile) {
  cmdtest::ScopedTempFolder temp;
  const std::wstring file = temp.Path() + L"V_SE5.tmp";
  cmdtest::WriteText(file, L"/P7 \"a\"b/c d\"\n/SPL\n/HWND \"-5\"\n/EF \"HKLM\"\n");

  auto fromFile = nlohmann::json::parse(RunStmctl(L"cmdline --file \"" + file + L"\""), nullptr, false);
  ASSERT_TRUE(fromFile.is_object());
  EXPECT_EQ(1, fromFile["result"]);
  EXPECT_EQ("a\"b/c d", fromFile["m_szPrinterName"]);
  EXPECT_EQ(1, fromFile["m_fSpool"]);
  EXPECT_EQ(-5, fromFile["m_hWndCaller"]);
  EXPECT_EQ(2, fromFile["m_IconFrom"]);
  EXPECT_TRUE(fromFile.contains("m_fTD") && fromFile.contains("m_szCmdLine"));
  EXPECT_TRUE(stmtest::FileExists(file)) << "--file only reads";

  // As a receiver: /FU is followed and the file deleted.
  cmdtest::WriteText(file, L"/P \"x\"\n/R\n");
  // Each quote is escaped twice, so the command receives /FU "V_SE5.tmp" /M "SX-1"; the printer
  // name and /R come from the file, /M from the text.
  auto fromText = nlohmann::json::parse(RunStmctl(L"cmdline \"/FU \\\"V_SE5.tmp\\\" /M \\\"SX-1\\\"\""), nullptr, false);
  ASSERT_TRUE(fromText.is_object());
  EXPECT_EQ("x", fromText["m_szPrinterName"]);
  EXPECT_EQ("SX-1", fromText["m_szModelID"]);
  EXPECT_EQ(1, fromText["m_fRemove"]);
  EXPECT_EQ("V_SE5.tmp", fromText["m_szCmdFile"]);
  EXPECT_FALSE(stmtest::FileExists(file));

  // A missing command file gives empty output, not a JSON record.
  EXPECT_EQ("", RunStmctl(L"cmdline --file \"" + temp.Path() + L"missing.tmp\""));
}

}  // namespace
