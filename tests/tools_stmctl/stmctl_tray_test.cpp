// stmctl tray: the sample printer's tray icon switched on (logon entry and a
// running agent of the installed driver) and off again (both gone).
#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "foundation/runentry.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/stmctl_runner.h"
#include "tests/support/tray_agent.h"

namespace {

using nlohmann::json;

// The printer's name, which is also the value name under the Run key.
constexpr wchar_t kPrinter[] = L"Sample Inkjet Local";

std::string Utf8(const std::wstring& text) {
  // The first call only measures. Because the length is given as -1, the count includes the
  // terminator.
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  // A size of n - 1 leaves out the terminator; a failed or empty conversion gives an empty string.
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  return out;
}

TEST(StmctlTray, OnRegistersAndStartsTheAgentOffRemovesBoth) {
  json on = json::parse(stmtest::RunStmctl(L"tray \"Sample Inkjet Local\" on"), nullptr, false);
  ASSERT_TRUE(on.is_object());
  EXPECT_EQ("Sample Inkjet Local", on["printer"]);
  EXPECT_EQ(1, on["enable"]);
  EXPECT_EQ(1, on["started"]);
  const std::wstring value = ReadRunValue(HKEY_CURRENT_USER, kRunKeyPath, kPrinter);
  // The JSON must report exactly what was written to the registry, in UTF-8.
  EXPECT_EQ(Utf8(value), on["run_value"]);
  EXPECT_TRUE(StartsTrayAgent(value)) << Utf8(value);
  HWND agent = nullptr;
  EXPECT_TRUE(stmtest::WaitUntil([&] { return (agent = stmtest::RunningTrayAgent(kPrinter)) != nullptr; }));

  json off = json::parse(stmtest::RunStmctl(L"tray \"Sample Inkjet Local\" off"), nullptr, false);
  ASSERT_TRUE(off.is_object());
  EXPECT_EQ(0, off["enable"]);
  EXPECT_TRUE(off["run_value"].is_null());
  // started is 1 here as well: switching off also starts the agent, and that start closes the
  // running agent.
  EXPECT_EQ(1, off["started"]);
  EXPECT_EQ(L"", ReadRunValue(HKEY_CURRENT_USER, kRunKeyPath, kPrinter));
  EXPECT_TRUE(stmtest::WaitUntil([&] { return !IsWindow(agent); })) << "the /R start closes the agent";
  // The command file named in the old Run value is deleted together with the value.
  EXPECT_FALSE(stmtest::FileExists(RunValueCmdFile(value)));
}

}  // namespace
