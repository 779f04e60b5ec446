// The driver's job information block: the parser's bounds, and a job that
// prints to a file port handed to a progress meter instead of monitoring.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/jobinfoblock.h"
#include "monitoring_exports.h"
#include "tests/support/vprinter_fixture.h"
#include "tests/support/wait_until.h"

namespace {

using namespace montest;

// Writes v as four raw bytes in host order at offset at, first growing the buffer if it ends
// before at + 4, so a test can overwrite any single header or entry field.
void Put(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  memcpy(b.data() + at, &v, 4);
}

// Header, one entry per text (types given), the data area, then the texts.
std::vector<uint8_t> MakeBlock(const std::vector<std::pair<uint32_t, std::u16string>>& entries,
                               const std::vector<uint8_t>& data) {
  // The header is a = 24 bytes and each entry is 16 bytes: text offset at +0, byte length at +4
  // and type at +8, with the last four bytes left zero. Text offsets count from the block's start,
  // and texts have no terminator. For one entry u"42" with data {7}, the table is at 24, the data
  // byte at 40 and the text at 41 with length 4, for a total of 45.
  const uint32_t a = 24, tableSize = static_cast<uint32_t>(entries.size() * 16);
  std::vector<uint8_t> b(a + tableSize + data.size());
  memcpy(b.data() + a + tableSize, data.data(), data.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint32_t at = static_cast<uint32_t>(b.size());
    const std::u16string& text = entries[i].second;
    b.resize(at + text.size() * 2);
    memcpy(b.data() + at, text.data(), text.size() * 2);
    Put(b, a + i * 16, at);
    Put(b, a + i * 16 + 4, static_cast<uint32_t>(text.size() * 2));
    Put(b, a + i * 16 + 8, entries[i].first);
  }
  // The header is written last so that the total at offset 0 includes the appended texts; offset
  // 12 stays zero.
  Put(b, 0, static_cast<uint32_t>(b.size()));
  Put(b, 4, a);
  Put(b, 8, tableSize);
  Put(b, 16, static_cast<uint32_t>(entries.size()));
  Put(b, 20, static_cast<uint32_t>(data.size()));
  return b;
}

// True only when the block parses, its data area holds the print-to-file byte, and a job ID entry
// reads as a number; the && chain stops at the first failure.
bool JobId(const std::vector<uint8_t>& b, int32_t* id) {
  jobinfo::Block block;
  return jobinfo::Parse(b.data(), b.size(), block) && block.DataContains(jobinfo::kDataPrintToFile) &&
         block.EntryNumber(jobinfo::kTypeJobId, id);
}

// Type 10 is the job ID entry. Leading blanks and a sign are accepted, and reading stops at the
// first non-digit ("+42x" gives 42). A value past 2147483647, an empty text or a text without
// digits is refused.
TEST(JobInfoBlock, JobIdTextForms) {
  struct Case {
    std::u16string text;
    bool ok;
    int32_t id;
  } cases[] = {
      {u"42", true, 42},           {u" \t+42x", true, 42}, {u"-7", true, -7},
      {u"2147483647", true, 2147483647}, {u"2147483648", false, 0}, {u"", false, 0},
      {u"abc", false, 0},
  };
  for (const Case& c : cases) {
    int32_t id = 0;
    EXPECT_EQ(c.ok, JobId(MakeBlock({{10, c.text}}, {1, 7}), &id)) << std::string(c.text.begin(), c.text.end());
    if (c.ok) {
      EXPECT_EQ(c.id, id);
    }
  }
  int32_t id = 0;
  EXPECT_FALSE(JobId(MakeBlock({{10, u"42"}}, {1, 8}), &id)) << "no byte 7 in the data";
  EXPECT_FALSE(JobId(MakeBlock({{11, u"42"}}, {7}), &id)) << "no job ID entry";
  // The lookup skips the type 11 entry and reads the type 10 one, so the result is 5, not 9.
  EXPECT_TRUE(JobId(MakeBlock({{11, u"9"}, {10, u"5"}}, {7}), &id));
  EXPECT_EQ(5, id);
}

// Each case overwrites one field of a block that parses: the total at 0, the table offset at 4,
// the field at 8, the entry count at 16, the data size at 20, and the first entry's offset at 24
// and length at 28. An entry count of 0x10000001 times 16 bytes wraps to 16 in 32 bits, which
// equals the real table size.
TEST(JobInfoBlock, PartsOutsideTheBlockAreRefused) {
  const std::vector<uint8_t> good = MakeBlock({{10, u"42"}}, {7});
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"total beyond the bytes", 0, static_cast<uint32_t>(good.size() + 1)},
      {"total below the header", 0, 20},
      {"entry table past the end", 4, static_cast<uint32_t>(good.size() - 8)},
      {"entry count overflowing", 16, 0x10000001},
      {"data area past the end", 20, 0x1000},
      {"data offset wrapping", 8, 0xFFFFFFF0},
      {"entry data past the end", 24 + 4, 0x100},
      {"entry offset wrapping", 24, 0xFFFFFFFE},
  };
  jobinfo::Block block;
  ASSERT_TRUE(jobinfo::Parse(good.data(), good.size(), block));
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    Put(bad, c.at, c.value);
    EXPECT_FALSE(jobinfo::Parse(bad.data(), bad.size(), block)) << c.what;
  }
  // 23 bytes is one short of the 24-byte header.
  EXPECT_FALSE(jobinfo::Parse(good.data(), 23, block)) << "shorter than a header";
}

// A real job in the spooler's queue, from the start of its document to its end.
class SpoolerJob {
 public:
  // Opens the printer and starts a RAW document; m_id stays 0 if either step fails, which the test
  // asserts against.
  explicit SpoolerJob(const wchar_t* printer) {
    if (!OpenPrinterW(const_cast<wchar_t*>(printer), &m_printer, nullptr)) return;
    DOC_INFO_1W doc = {const_cast<wchar_t*>(L"file port job"), nullptr, const_cast<wchar_t*>(L"RAW")};
    m_id = StartDocPrinterW(m_printer, 1, reinterpret_cast<BYTE*>(&doc));
  }
  ~SpoolerJob() {
    End();
    if (m_printer != nullptr) ClosePrinter(m_printer);
  }
  DWORD Id() const { return m_id; }
  // Zeroing m_id means the document is ended at most once, so the destructor does nothing after an
  // explicit End.
  void End() {
    if (m_id != 0) EndDocPrinter(m_printer);
    m_id = 0;
  }

 private:
  HANDLE m_printer = nullptr;
  DWORD m_id = 0;
};

TEST(JobInfoBlock, FilePortJobGoesToAProgressMeterInsteadOfMonitoring) {
  MonitoringExports api;
  ASSERT_TRUE(api.Load());
  SpoolerJob job(L"Sample Inkjet Local");
  ASSERT_NE(0u, job.Id());
  const std::string jobId = std::to_string(job.Id());
  stmtest::ScopedEnvFile hostScenario(L"PMHOST_SCENARIO", L"pms");
  stmtest::ScopedEnvFile hostLog(L"PMHOST_LOG", L"pml");
  // Rewrites the whole host scenario file (CREATE_ALWAYS) with the spooler job ID and a Done flag:
  // 0 before Start, 1 before the job ends.
  auto writeHost = [&](const char* done) {
    std::string text = "[Job]\nWinJobId = " + jobId + "\nStatus = 0\nWait = 0x4\nDone = " + done + "\n";
    HANDLE h = CreateFileW(hostScenario.Path().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0,
                           nullptr);
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
  };
  writeHost("0");

  const std::vector<uint8_t> block = MakeBlock({{10, std::u16string(jobId.begin(), jobId.end())}}, {7});
  // A well-formed block with the print-to-file byte makes Start answer 1 and open no channel, so
  // PrGetChannel also answers 1.
  EXPECT_EQ(1, api.Start(L"Sample Inkjet Local", block.data())) << "no monitoring for a file port job";
  DWORD channel = 0;
  EXPECT_EQ(1, api.PrGetChannel(&channel));

  auto logged = [&](const std::string& what) {
    for (const std::string& line : hostLog.Lines())
      if (line.find(what) != std::string::npos) return true;
    return false;
  };
  // The meter opens the job and clears what the host waits for by itself.
  EXPECT_TRUE(stmtest::WaitUntil([&] { return logged("info=203"); }));
  EXPECT_TRUE(logged("VEMA_Open")) << "the job is followed";
  EXPECT_TRUE(logged("info=203")) << "the wait reason is cleared without a window";

  // Once the job is done the meter goes, and the interface library with it.
  writeHost("1");
  job.End();
  EXPECT_TRUE(stmtest::WaitUntil([] { return !IsModuleLoaded(L"sxpgi.dll") && !IsModuleLoaded(L"veipgi10.dll"); }))
      << "the short-lived meter ends with its job";

  // A block with parts outside it is refused: monitoring starts as usual.
  std::vector<uint8_t> bad = block;
  // An entry offset of 0x7FFFFFF0 lies past the block's end, so the block is refused and Start
  // goes on to monitor normally, answering 0.
  Put(bad, 24, 0x7FFFFFF0);
  EXPECT_EQ(0, api.Start(L"Sample Inkjet Local", bad.data()));
  EXPECT_EQ(0, api.PrMonitoringEnd());
}

}  // namespace
