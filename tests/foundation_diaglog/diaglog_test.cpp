// Trace log: exact bytes of the file, the nesting depth and the switch.
#include "diaglog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/foundation_diaglog/logtest_util.h"
#include "tests/support/log_switch.h"
#include "tests/support/scratch_dir.h"

using namespace logtest;
using stmtest::CommonLogFolder;
using stmtest::UserDwordValue;
using stmtest::FileExists;
using stmtest::ReadFileBytes;
using stmtest::ScratchDir;
using stmtest::Utf16Bytes;

namespace {

// 65 minutes, 7 seconds and 42 ms of uptime: 3,900,000 + 7,000 + 42 = 3,907,042 ms, which the log
// prints as "   65:07.042; ".
constexpr DWORD kTick65 = 65 * 60000 + 7 * 1000 + 42;
// Atomic so the tick hook can be read from any thread while a test changes it.
std::atomic<DWORD> g_tick{kTick65};
DWORD TestTick() { return g_tick.load(); }

// UTF-16 little-endian byte order mark; each expected file starts with it exactly once.
const std::string kBom = "\xFF\xFE";

// One trace line of this thread at the given uptime.
std::wstring Line(const std::wstring& body, const wchar_t* time = L"   65:07.042; ") {
  // Each line is the process;thread prefix, then the time field, then the body with its indent.
  return ProcessThreadPrefix() + time + body;
}
// The three lines that open a scope at the given indentation.
std::wstring Header(const std::wstring& indent, const std::wstring& name, const wchar_t* time = L"   65:07.042; ") {
  // E.g. Header(L"  ", L"CInner::Step") gives "  \n", "  ---\n" and "  CInner::Step\n", each
  // behind its own prefix and time.
  return Line(indent + L"\n", time) + Line(indent + L"---\n", time) + Line(indent + name + L"\n", time);
}

class TraceLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset first so no switch, path or depth from an earlier test leaks in; the switch is then
    // forced on and the path moved into the scratch folder.
    diaglog_testing::ResetTraceSettings();
    diaglog_testing::SetTraceSwitch(true);
    diaglog_testing::SetTracePath(m_log.c_str());
    g_tick = kTick65;
    // g_tick is restored before the hook is installed, so every line the test writes carries
    // 65:07.042.
    diaglog_testing::SetTickSource(&TestTick);
  }
  void TearDown() override { diaglog_testing::ResetTraceSettings(); }

  ScratchDir m_dir{L"logtest_"};
  // Declared after m_dir because members are initialised in declaration order and this one needs
  // m_dir.
  std::wstring m_log = m_dir.File(L"TESK_V5_BS.LOG");
};

TEST_F(TraceLogTest, NestedScopesWriteExactFile) {
  {
    CTraceScope outer(L"COuter::Run");
    // As the expected line shows, %s and %ls both print wide strings here and %hs prints a narrow
    // one; text inside a scope gets two spaces of indent.
    outer.Write(L"count %d, %s, %ls, %hs, %08X\n", 7, L"wide", L"also wide", "narrow", 0xBEEFu);
    {
      CTraceScope inner(L"CInner::Step");
      inner.Write(L"\n");
      const unsigned char bytes[] = {0x01, 0xAB, 0xFF};
      // Dump puts the label and each byte as two uppercase hex digits, separated by spaces, on one
      // line.
      inner.Dump(bytes, 3, L"Binary_Data:");
    }
    outer.Write(L"back\n");
  }
  // No closing lines are expected: leaving a scope only lowers the depth, which shows as "  back"
  // returning to two spaces.
  std::string expected = kBom + Utf16Bytes(Header(L"", L"COuter::Run") +
                                           Line(L"  count 7, wide, also wide, narrow, 0000BEEF\n") +
                                           Header(L"  ", L"CInner::Step") +
                                           Line(L"    \n") +
                                           Line(L"    Binary_Data:01 AB FF\n") +
                                           Line(L"  back\n"));
  EXPECT_EQ(expected, ReadFileBytes(m_log));
}

TEST_F(TraceLogTest, ExistingFileGetsNoSecondByteOrderMark) {
  { CTraceScope first(L"CFirst::Run"); }
  { CTraceScope second(L"CSecond::Run"); }
  EXPECT_EQ(kBom + Utf16Bytes(Header(L"", L"CFirst::Run") + Header(L"", L"CSecond::Run")), ReadFileBytes(m_log));
}

// 0xFFFFFFFF ms is 4,294,967,295 ms = 71582 min and 47.295 s; minutes are never folded into hours
// and sit right-aligned in five characters, so 65 gets three leading spaces and 71582 fills the
// field.
TEST_F(TraceLogTest, TimeFieldKeepsWholeMinutes) {
  const struct {
    DWORD tick;
    const wchar_t* time;
  } cases[] = {
      {0, L"    0:00.000; "},
      {59999, L"    0:59.999; "},
      {kTick65, L"   65:07.042; "},
      {0xFFFFFFFFu, L"71582:47.295; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tick);
    // Each case starts with no file, so its expected bytes begin with a fresh BOM.
    DeleteFileW(m_log.c_str());
    g_tick = c.tick;
    { CTraceScope scope(L"CTime::Run"); }
    EXPECT_EQ(kBom + Utf16Bytes(Header(L"", L"CTime::Run", c.time)), ReadFileBytes(m_log));
  }
}

// Two exits: the error path returns from inside the scope, the normal path also opens and closes a
// nested scope; both must leave the depth as they found it.
int TracedStep(bool fail) {
  CTraceScope trace(L"CStep::Run");
  if (fail) {
    trace.Write(L"Error : step failed\n");
    return -1;
  }
  { CTraceScope inner(L"CStep::Inner"); }
  return 0;
}

TEST_F(TraceLogTest, EveryExitPathLowersDepthOnce) {
  unsigned before = diaglog_testing::TraceDepth();
  EXPECT_EQ(-1, TracedStep(true));
  EXPECT_EQ(before, diaglog_testing::TraceDepth());
  EXPECT_EQ(0, TracedStep(false));
  EXPECT_EQ(before, diaglog_testing::TraceDepth());
  { CTraceScope after(L"CAfter::Run"); }
  // The second CStep::Run header is back at the top level, showing the failed call restored the
  // depth; CAfter::Run shows the same after the nested call.
  std::string expected = kBom + Utf16Bytes(Header(L"", L"CStep::Run") + Line(L"  Error : step failed\n") +
                                           Header(L"", L"CStep::Run") + Header(L"  ", L"CStep::Inner") +
                                           Header(L"", L"CAfter::Run"));
  EXPECT_EQ(expected, ReadFileBytes(m_log));
}

TEST_F(TraceLogTest, SwitchOffCreatesNoFile) {
  diaglog_testing::SetTraceSwitch(false);
  unsigned before = diaglog_testing::TraceDepth();
  {
    CTraceScope scope(L"COff::Run");
    // With the switch off the scope is inactive and does not raise the depth, and Write and Dump
    // inside it do nothing, so no file appears.
    EXPECT_FALSE(scope.IsActive());
    EXPECT_EQ(before, diaglog_testing::TraceDepth());
    scope.Write(L"text %d\n", 1);
    const unsigned char byte = 0x12;
    scope.Dump(&byte, 1, L"Data:");
  }
  EXPECT_EQ(before, diaglog_testing::TraceDepth());
  EXPECT_FALSE(FileExists(m_log));
}

TEST_F(TraceLogTest, DumpOfNothingWritesNoLine) {
  const unsigned char bytes[] = {0x01, 0x02};
  const struct {
    const void* data;
    int length;
    const wchar_t* label;
  } cases[] = {
      {nullptr, 2, L"Data:"}, {bytes, 0, L"Data:"}, {bytes, -1, L"Data:"}, {bytes, 2, L""}, {bytes, 2, nullptr},
  };
  CTraceScope scope(L"CDump::Run");
  // The constructor has already written the header lines, so the file must exist before any Dump.
  auto header = ReadFileBytes(m_log);
  ASSERT_TRUE(header);
  // Null data, a length of 0 or -1, an empty label and a null label each make Dump write nothing;
  // Write(nullptr) writes nothing as well.
  for (const auto& c : cases) scope.Dump(c.data, c.length, c.label);
  scope.Write(nullptr);
  EXPECT_EQ(header, ReadFileBytes(m_log));
}

TEST_F(TraceLogTest, UnavailableFileLosesOnlyThatLine) {
  const struct {
    const char* name;
    DWORD access;
    DWORD share;
  } holders[] = {
      {"held exclusively", GENERIC_READ, 0},
      {"held by another writer", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ},
  };
  for (const auto& h : holders) {
    SCOPED_TRACE(h.name);
    DeleteFileW(m_log.c_str());
    CTraceScope scope(L"CHeld::Run");
    auto before = ReadFileBytes(m_log);
    ASSERT_TRUE(before);
    // Both holders use a sharing mode that blocks the logger from opening the file for writing, so
    // the "lost" line is dropped; once the handle is closed, the next line is written again.
    HANDLE holder = CreateFileW(m_log.c_str(), h.access, h.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    scope.Write(L"lost\n");
    CloseHandle(holder);
    EXPECT_EQ(before, ReadFileBytes(m_log));
    scope.Write(L"kept\n");
    // The dropped line leaves no bytes, and "kept" still has two spaces of indent, so a failed
    // write does not disturb the depth.
    EXPECT_EQ(*before + Utf16Bytes(Line(L"  kept\n")), ReadFileBytes(m_log));
  }

  // A missing folder is never created: the line is dropped.
  std::wstring missing = m_dir.File(L"absent\\TESK_V5_BS.LOG");
  diaglog_testing::SetTracePath(missing.c_str());
  { CTraceScope scope(L"CMissing::Run"); }
  EXPECT_FALSE(FileExists(m_dir.File(L"absent")));
}

TEST_F(TraceLogTest, ThreadsShareOneDepthCounter) {
  // Lines are dropped (missing folder) so only the counter is exercised.
  std::wstring missing = m_dir.File(L"absent\\TESK_V5_BS.LOG");
  // 4 threads × 300 rounds × 2 scopes give 2,400 raises and 2,400 lowers on one shared counter,
  // which must cancel out exactly.
  diaglog_testing::SetTracePath(missing.c_str());
  unsigned before = diaglog_testing::TraceDepth();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 300; ++i) {
        CTraceScope outer(L"CWorker::Outer");
        CTraceScope inner(L"CWorker::Inner");
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(before, diaglog_testing::TraceDepth());
}

// The real switch under HKCU and the real common data folder of the prefix.
TEST(TraceLogRegistry, SwitchValueAndDefaultPath) {
  // Reset so the registry switch is read again in this test instead of being taken from an earlier
  // one.
  diaglog_testing::ResetTraceSettings();
  CommonLogFolder folder;
  std::wstring log = folder.File(L"TESK_V5_BS.LOG");
  bool existed = FileExists(log);
  UserDwordValue value(L"Software\\Velmo\\Tesk", L"log", std::nullopt);

  // A missing value or 0 keeps tracing off; any nonzero value, 1 or 0x100, turns it on.
  const struct {
    std::optional<DWORD> value;
    bool on;
  } cases[] = {{std::nullopt, false}, {0, false}, {1, true}, {0x100, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? static_cast<int>(*c.value) : -1);
    value.Set(c.value);
    // Reset after changing the value so the first scope of this case reads it again; the tick hook
    // is installed again after the reset.
    diaglog_testing::ResetTraceSettings();
    diaglog_testing::SetTickSource(&TestTick);
    g_tick = kTick65;
    // The shared log may already hold lines from other runs, so only the appended bytes are
    // compared, with a BOM expected only when the file was empty.
    std::string before = ReadFileBytes(log).value_or("");
    { CTraceScope scope(L"CRegistry::Case"); }
    std::string after = ReadFileBytes(log).value_or("");
    if (!c.on) {
      EXPECT_EQ(before, after);
      continue;
    }
    std::string added = Utf16Bytes(Header(L"", L"CRegistry::Case"));
    EXPECT_EQ((before.empty() ? kBom : before) + added, after);

    // Read once per process: switching the value off now changes nothing.
    value.Set(0);
    { CTraceScope scope(L"CRegistry::Again"); }
    EXPECT_EQ(after + Utf16Bytes(Header(L"", L"CRegistry::Again")), ReadFileBytes(log).value_or(""));
  }
  diaglog_testing::ResetTraceSettings();
  // Only a log this test created is removed; a file that already existed keeps the lines appended
  // here.
  if (!existed) DeleteFileW(log.c_str());
}

}  // namespace
