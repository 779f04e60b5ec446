// Simple log: line forms, text-mode line ends, sharing and the switch.
#include "simplelog.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "diaglog.h"
#include "tests/foundation_diaglog/logtest_util.h"
#include "tests/support/log_switch.h"
#include "tests/support/scratch_dir.h"

using namespace logtest;
using stmtest::CommonLogFolder;
using stmtest::UserDwordValue;
using stmtest::FileExists;
using stmtest::ReadFileBytes;
using stmtest::ScratchDir;

namespace {

// Fixed uptime of 3,907,042 ms, printed as 65:07.042, so whole lines can be compared byte for
// byte.
DWORD Tick65() { return 65 * 60000 + 7 * 1000 + 42; }

// Simple log lines are narrow text carrying only the process id, with no thread id, and end in
// CRLF.
std::string Line(const std::string& body) {
  char prefix[16];
  snprintf(prefix, sizeof(prefix), "%04X;", static_cast<unsigned>(GetCurrentProcessId()));
  return prefix + std::string("   65:07.042; ") + body + "\r\n";
}

class SimpleLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The simple log takes its time from the trace log's tick hook, so Tick65 is installed there.
    diaglog_testing::SetTickSource(&Tick65);
    simplelog_testing::SetSimpleLog(true, m_log.c_str());
  }
  void TearDown() override {
    simplelog_testing::ResetSimpleLog();
    // Both are reset because SetUp changed settings in both logs.
    diaglog_testing::ResetTraceSettings();
  }

  ScratchDir m_dir{L"logtest_"};
  std::wstring m_log = m_dir.File(L"V_S40IC.LOG");
};

TEST_F(SimpleLogTest, ThreeLineFormsInTextMode) {
  SimpleLogWrite(L"***** LOG START ******");
  SimpleLogWriteText(L"Printer", L"Office Jet");
  SimpleLogWriteNumber(L"Result", -5);
  // The embedded \n is written as \r\n, as in a text-mode file; labelled lines come out as "label
  // : text" and "label : number".
  SimpleLogWrite(L"two\nparts");
  // Null pieces write nothing.
  SimpleLogWrite(nullptr);
  SimpleLogWriteText(nullptr, L"text");
  SimpleLogWriteText(L"label", nullptr);
  SimpleLogWriteNumber(nullptr, 1);
  EXPECT_EQ(Line("***** LOG START ******") + Line("Printer : Office Jet") + Line("Result : -5") +
                Line("two\r\nparts"),
            ReadFileBytes(m_log));
}

TEST_F(SimpleLogTest, AppendsWhileOthersHoldTheFileOpen) {
  SimpleLogWrite(L"first");
  // This handle shares both read and write, so the log's own open must also share reading and
  // writing for "second" to land after "first".
  HANDLE other = CreateFileW(m_log.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, other);
  SimpleLogWrite(L"second");
  CloseHandle(other);
  EXPECT_EQ(Line("first") + Line("second"), ReadFileBytes(m_log));
}

TEST_F(SimpleLogTest, SwitchOffCreatesNoFile) {
  simplelog_testing::SetSimpleLog(false, m_log.c_str());
  SimpleLogWrite(L"text");
  SimpleLogWriteText(L"label", L"text");
  SimpleLogWriteNumber(L"label", 3);
  // With the switch off not even an empty file is created.
  EXPECT_FALSE(FileExists(m_log));
}

// The real switch under HKCU, read by SimpleLogInit, and the real default file.
TEST(SimpleLogRegistry, SwitchValueAndDefaultPath) {
  CommonLogFolder folder;
  std::wstring log = folder.File(L"V_S40IC.LOG");
  bool existed = FileExists(log);
  // A different key spelling and value name from the trace switch; a missing value or 0 leaves the
  // log off and 2 turns it on.
  UserDwordValue value(L"SOFTWARE\\VELMO\\Tesk", L"V_SIC", std::nullopt);
  diaglog_testing::SetTickSource(&Tick65);

  const struct {
    std::optional<DWORD> value;
    bool on;
  } cases[] = {{std::nullopt, false}, {0, false}, {2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? static_cast<int>(*c.value) : -1);
    value.Set(c.value);
    // Reset before each SimpleLogInit so the value is read again for each case.
    simplelog_testing::ResetSimpleLog();
    SimpleLogInit();
    EXPECT_EQ(c.on, SimpleLogEnabled());
    std::string before = ReadFileBytes(log).value_or("");
    SimpleLogWriteNumber(L"Case", 1);
    // The real log may hold earlier lines, so only the line appended by this case is checked.
    EXPECT_EQ(c.on ? before + Line("Case : 1") : before, ReadFileBytes(log).value_or(""));
  }
  // Read once: a second SimpleLogInit keeps the first answer.
  value.Set(0);
  SimpleLogInit();
  EXPECT_TRUE(SimpleLogEnabled());

  // Both logs are reset, and the real file is removed only if this test created it.
  simplelog_testing::ResetSimpleLog();
  diaglog_testing::ResetTraceSettings();
  if (!existed) DeleteFileW(log.c_str());
}

}  // namespace
