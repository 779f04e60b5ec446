// The ink status text of shop addresses, driver patterns filled safely, and
// the job questions of the status object.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/status/printerstatus.h"
#include "foundation/baseinfo.h"
#include "tests/status_decode/status_test_util.h"
#include "tests/status_object/statusobject_fixture.h"
#include "tests/support/scoped_reg_text.h"
#include "tests/support/test_driver.h"

using namespace sotest;
using namespace statustest;

namespace {

StatusBuff Levels(std::initializer_list<uint8_t> levels) {
  StatusBuff record;
  ResetStatusBuff(record);
  record.inkCount = static_cast<uint8_t>(levels.size());
  std::memcpy(record.inkRemaining, levels.begin(), levels.size());
  return record;
}

class ScopedDebugNation : public stmtest::ScopedRegText {
 public:
  explicit ScopedDebugNation(const wchar_t* value)
      : ScopedRegText(HKEY_CURRENT_USER, L"Software\\Velmo\\Tesk\\Debug", L"Debug_Nation", value) {}
};

class InkStatusUrl : public StatusObjectTest {
 protected:
  void SetUp() override {
    StatusObjectTest::SetUp();
    SetModelDataFile(m_model.Path());
    SetResources(L"status_object_res.dll");
  }
  ScopedTempFile m_model{ModelData("TSS001=1\r\n")};
};

TEST_F(InkStatusUrl, LevelsAsTextWithoutHeader) {
  struct Case {
    StatusBuff record;
    const wchar_t* text;
  } cases[] = {
      {Levels({20, 253}), L"&st=2&ink1=20&ink2=NA"},
      {Levels({0, 100, 5}), L"&st=2&ink1=0&ink2=100"},
      {Levels({251, 252}), L"&st=2&ink1=251&ink2=NA"},
      {Levels({45}), L"&st=2&ink1=45&ink2=NA"},  // slot 1 not filled
      {Levels({}), L"&st=2&ink1=NA&ink2=NA"},
  };
  for (const Case& c : cases) EXPECT_EQ(std::wstring(c.text), CPrinterStatus::GetInkStatusURL(&c.record, false));
  EXPECT_EQ(L"", CPrinterStatus::GetInkStatusURL(nullptr, false));
  EXPECT_EQ(L"&st=2&ink1=20&ink2=NA", CPrinterStatus::GetInkStatusURL(20, 253, false));
}

TEST_F(InkStatusUrl, HeaderWithModelAndNation) {
  const StatusBuff record = Levels({60, 70});
  {
    ScopedDebugNation nation(L"81");
    EXPECT_EQ(L"?mdl=SXT&cn=81&st=2&ink1=60&ink2=70", CPrinterStatus::GetInkStatusURL(&record, true));
  }
  // The user's own setting, which the test value overrides.
  stmtest::ScopedRegText own(HKEY_CURRENT_USER, L"Control Panel\\International\\Geo", L"Nation", L"94");
  {
    ScopedDebugNation nation(nullptr);
    EXPECT_EQ(94, GetUserNationNumber());
  }
  {
    ScopedDebugNation nation(L"");  // empty: as if absent
    EXPECT_EQ(94, GetUserNationNumber());
  }
  {
    // The test value wins whenever it holds text: a text without digits
    // reads 0 and "-1" (no nation) gives 0 as well, whatever the user's own
    // setting says.
    ScopedDebugNation nation(L"x");
    EXPECT_EQ(0, GetUserNationNumber());
    EXPECT_EQ(L"?mdl=SXT&cn=0&st=2&ink1=60&ink2=70", CPrinterStatus::GetInkStatusURL(&record, true));
  }
  {
    ScopedDebugNation nation(L"-1");
    EXPECT_EQ(-1, GetUserNationNumber());
    EXPECT_EQ(L"?mdl=SXT&cn=0&st=2&ink1=60&ink2=70", CPrinterStatus::GetInkStatusURL(&record, true));
  }
  {
    ScopedDebugNation nation(L"244abc");
    EXPECT_EQ(244, GetUserNationNumber());
  }
  // No model data file: the model part stays empty.
  BaseInfo().m_szModelDataFile[0] = L'\0';
  ScopedDebugNation nation(L"7");
  EXPECT_EQ(L"?mdl=&cn=7&st=2&ink1=60&ink2=70", CPrinterStatus::GetInkStatusURL(&record, true));
}

TEST_F(InkStatusUrl, FromTheStatusObject) {
  CStatusInfo info;
  const Bytes reply = St2().Field(0x01, {0x04}).Field(0x0F, InkField(3, {{1, 0, 33}, {3, 1, 'n'}})).Build();
  std::unique_ptr<CPrinterStatus> status(
      info.CreateStatusObject(0x10000005, reply.data(), static_cast<int>(reply.size()), 0, 0, false));
  ASSERT_NE(nullptr, status);
  EXPECT_EQ(L"&st=2&ink1=33&ink2=NA", status->GetInkStatusURL(false));
  std::unique_ptr<CPrinterStatus> noRecord(info.CreateStatusObject(0, nullptr, 0, 1000, 0, false));
  ASSERT_NE(nullptr, noRecord);
  EXPECT_EQ(L"", noRecord->GetInkStatusURL(false));
}

TEST_F(StatusObjectTest, InkStatusUrlNeedsThePattern) {
  const StatusBuff record = Levels({20, 30});
  SetResources(L"sxbmp.dll");  // a library without the ink status strings
  EXPECT_EQ(L"", CPrinterStatus::GetInkStatusURL(&record, true));
  SetResources(L"");
  EXPECT_EQ(L"", CPrinterStatus::GetInkStatusURL(&record, false));
}

TEST(FillResourcePattern, DriverTextDecidesPlacesNotReads) {
  const std::wstring args[] = {L"A", L"B"};
  struct Case {
    const wchar_t* pattern;
    const wchar_t* text;
  } cases[] = {
      {L"x=%d&y=%s", L"x=A&y=B"},
      {L"%ls|%-5S|%08x", L"A|B|"},           // flags and widths; a third conversion has nothing left
      {L"%s%s%s%s", L"AB"},                  // more conversions than values
      {L"%n%p", L"%n%p"},                    // neither is filled: they stay as text
      {L"100%% %", L"100% %"},               // literal percent, trailing percent
      {L"%q%s", L"%qA"},                     // not a conversion
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(std::wstring(c.text), FillResourcePattern(c.pattern, args, 2)) << c.pattern;
  EXPECT_EQ(std::wstring(10, L'A'), FillResourcePattern(std::wstring(100, L'A'), args, 2, 10));
}

// --- Job data type ---------------------------------------------------------------

const wchar_t* g_dataType = nullptr;
DWORD g_askedJob = 0;

BOOL WINAPI JobWithDataType(HANDLE, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  g_askedJob = jobId;
  const DWORD textBytes = g_dataType != nullptr ? static_cast<DWORD>((wcslen(g_dataType) + 1) * sizeof(wchar_t)) : 0;
  *needed = sizeof(JOB_INFO_1W) + textBytes;
  if (level != 1 || buffer == nullptr || size < *needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* info = reinterpret_cast<JOB_INFO_1W*>(buffer);
  std::memset(info, 0, sizeof(*info));
  info->JobId = jobId;
  if (g_dataType != nullptr) {
    auto* text = reinterpret_cast<wchar_t*>(buffer + sizeof(JOB_INFO_1W));
    std::memcpy(text, g_dataType, textBytes);
    info->pDatatype = text;
  }
  return TRUE;
}

class EmfSpool : public ::testing::Test {
 protected:
  void TearDown() override { printerstatus_testing::SetGetJob(nullptr); }
};

TEST_F(EmfSpool, DataTypeOfTheJob) {
  stmtest::ScopedTestDriver driver("SO Emf", "");
  ASSERT_TRUE(driver.Ok());
  printerstatus_testing::SetGetJob(&JobWithDataType);
  struct Case {
    const wchar_t* dataType;
    bool emf;
  } cases[] = {{L"NT EMF 1.008", true}, {L"RAW", false}, {L"TEXT", false}, {nullptr, false}};
  for (const Case& c : cases) {
    g_dataType = c.dataType;
    EXPECT_EQ(c.emf, CPrinterStatus::IsEMFSpool(7, driver.Printer().c_str(), L"")) << (c.dataType ? "x" : "null");
    EXPECT_EQ(7u, g_askedJob);
  }
  // By the second name when the printer name is empty; nothing without names
  // or for a printer that cannot be opened.
  g_dataType = L"NT EMF 1.008";
  EXPECT_TRUE(CPrinterStatus::IsEMFSpool(9, L"", driver.Printer().c_str()));
  EXPECT_FALSE(CPrinterStatus::IsEMFSpool(9, L"", L""));
  EXPECT_FALSE(CPrinterStatus::IsEMFSpool(9, nullptr, nullptr));
  EXPECT_FALSE(CPrinterStatus::IsEMFSpool(9, L"SO No Such Printer", L""));
}

TEST_F(EmfSpool, RealSpoolerJob) {
  // Wine's spooler keeps the job in this process and reports no data type
  // for it, so a real job answers "not EMF"; an unknown job ID likewise.
  stmtest::ScopedTestDriver driver("SO Emf", "");
  ASSERT_TRUE(driver.Ok());
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(driver.Printer().c_str()), &printer, nullptr));
  DOC_INFO_1W doc = {const_cast<LPWSTR>(L"doc"), nullptr, const_cast<LPWSTR>(L"RAW")};
  DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&doc));
  ASSERT_NE(0u, job);
  EXPECT_FALSE(CPrinterStatus::IsEMFSpool(job, driver.Printer().c_str(), L""));
  EXPECT_FALSE(CPrinterStatus::IsEMFSpool(job + 100, driver.Printer().c_str(), L""));
  AbortPrinter(printer);
  ClosePrinter(printer);
}

}  // namespace
