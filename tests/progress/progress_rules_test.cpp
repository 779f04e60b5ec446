// Rules of the engine that need no host: wait reason order, the RPC binding,
// the settings Initialize reads, and the real spooler calls under Wine.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <vector>

#include "core/progress/pmrpcbinding.h"
#include "core/progress/pmspooler.h"
#include "core/progress/progressmeter.h"
#include "foundation/scopedwin.h"
#include "tests/support/test_driver.h"

namespace {

// Selection follows a fixed priority, not bit order: 0x8000 beats 0x40, yet 0x4000 beats 0x8000,
// and 0x20 beats 0x10. Exactly one reason comes back, and 0 gives 0.
TEST(ProgressRules, WaitReasonSelectionOrder) {
  const struct {
    DWORD reasons;
    DWORD selected;
  } cases[] = {
      {0x0, 0x0},           {0x1 | 0x4000, 0x1},  {0x8000 | 0x4000, 0x4000}, {0x8000 | 0x40, 0x8000},
      {0x80 | 0x100, 0x80}, {0x20 | 0x10, 0x20},   {0x10 | 0x200, 0x10},      {0x8 | 0x400, 0x8},
      {0x2 | 0x4, 0x2},     {0x2000 | 0x800, 0x2000}, {0x800 | 0x1000, 0x800}, {0x80000000, 0x80000000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.selected, SelectWaitReason(c.reasons)) << std::hex << c.reasons;
}

TEST(ProgressRules, RpcBindingForAServer) {
  const struct {
    const wchar_t* printer;
    const wchar_t* service;
    bool ok;
    const wchar_t* protseq;
    const wchar_t* address;
    const wchar_t* endpoint;
  } cases[] = {
      {L"\\\\HOST\\P", L"", true, L"ncalrpc", L"", L""},             // this computer
      {L"\\\\host\\P", L"Svc", true, L"ncalrpc", L"", L""},          // without regard to case
      {L"\\\\.\\P", L"", true, L"ncalrpc", L"", L""},
      {L"\\\\.other\\P", L"", true, L"ncalrpc", L"", L""},
      {L"\\\\SRV\\P", L"", true, L"ncacn_np", L"SRV", L"\\pipe\\VELMO_PM_RPCV2_01"},
      {L"\\\\srv-2.lan\\Queue\\x", L"Sample_PM_01", true, L"ncacn_np", L"srv-2.lan", L"\\pipe\\Sample_PM_01"},
      {L"\\\\SRV\\P", L"x]:opt", false, L"", L"", L""},
      {L"\\\\SR,V\\P", L"", false, L"", L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.printer << " / " << c.service);
    std::wstring server;
    // The second out-parameter receives the server; for \\srv-2.lan\Queue\x it is srv-2.lan.
    ASSERT_TRUE(pm::SplitServerPrinter(c.printer, &server, nullptr));
    pm::CRpcBinding binding;
    ASSERT_EQ(c.ok, pm::ChooseRpcBinding(server, c.service, L"HOST", &binding));
    EXPECT_EQ(c.protseq, binding.protseq);
    EXPECT_EQ(c.address, binding.networkAddress);
    EXPECT_EQ(c.endpoint, binding.endpoint);
  }
  // Rejected names: no leading \\, an empty server, no printer part, or a single backslash.
  for (const wchar_t* local : {L"P", L"\\\\\\P", L"\\\\SRV", L"\\P"})
    EXPECT_FALSE(pm::SplitServerPrinter(local, nullptr, nullptr)) << local;
  std::wstring printer;
  ASSERT_TRUE(pm::SplitServerPrinter(L"\\\\SRV\\Office Inkjet", nullptr, &printer));
  EXPECT_EQ(L"Office Inkjet", printer);
}

TEST(ProgressRules, InitializeReadsTheDriverSettings) {
  CProgressMeter sample;
  ASSERT_EQ(1, sample.Initialize(L"Sample Inkjet Local", L"SXPORT:"));
  // A second Initialize on the same meter answers 0.
  EXPECT_EQ(0, sample.Initialize(L"Sample Inkjet Local", L"SXPORT:"));
  EXPECT_EQ(L"sxpgi.dll", sample.InterfaceName());
  EXPECT_EQ(2u, sample.InterfaceLevel());
  EXPECT_EQ(L"SampleInkjet_PM_RPC_01", sample.ServiceName());

  CProgressMeter unknown;
  // An unknown printer still initializes, with veipgi10.dll at level 1 and no service.
  ASSERT_EQ(1, unknown.Initialize(L"No Such Printer", L"LPT1:"));
  EXPECT_EQ(L"veipgi10.dll", unknown.InterfaceName());
  EXPECT_EQ(1u, unknown.InterfaceLevel());
  EXPECT_EQ(L"", unknown.ServiceName());
}

// Wine keeps a job visible only to the process that started it, which is
// enough to see the real spooler calls answer for a job of this process.
TEST(ProgressRules, RealSpoolerTellsKnownFromGoneJobs) {
  CScopedPrinter printer;
  ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(L"Sample Inkjet Local"), printer.Receive(), nullptr));
  DOC_INFO_1W doc = {const_cast<wchar_t*>(L"progress test"), nullptr, nullptr};
  DWORD job = StartDocPrinterW(printer.Get(), 1, reinterpret_cast<BYTE*>(&doc));
  ASSERT_NE(0u, job);
  CWinPMSpooler spooler;
  // The query runs before EndDocPrinter so the job still exists, while job + 1000 is taken to be
  // no job.
  auto gone = spooler.FindGoneJobs(L"Sample Inkjet Local", {job, job + 1000});
  EndDocPrinter(printer.Get());
  ASSERT_EQ(1u, gone.size());
  EXPECT_EQ(job + 1000, gone[0]);
  // A printer that cannot be found reports no job as gone.
  EXPECT_TRUE(spooler.FindGoneJobs(L"No Such Printer", {job}).empty());
  EXPECT_FALSE(spooler.ComputerName().empty());
}

TEST(ProgressRules, RealSpoolerReadsTheDespoolingSettingAsANumberOnly) {
  stmtest::ScopedTestDriver driver("PM Despool", "");
  ASSERT_TRUE(driver.Ok());
  CWinPMSpooler spooler;
  EXPECT_FALSE(spooler.IsEmfDespooling(driver.Printer())) << "no setting";
  CScopedPrinter printer;
  PRINTER_DEFAULTSW admin = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(driver.Printer().c_str()), printer.Receive(), &admin));
  const struct {
    const char* what;
    DWORD type;
    std::vector<BYTE> data;
    bool despooling;
  } cases[] = {
      {"number 1", REG_DWORD, {1, 0, 0, 0}, true},
      {"number 0", REG_DWORD, {0, 0, 0, 0}, false},
      {"four bytes", REG_BINARY, {1, 0, 0, 0}, false},
      {"text \"1\"", REG_SZ, {'1', 0, 0, 0}, false},
      {"number of two bytes", REG_DWORD, {1, 0}, false},
      {"number of eight bytes", REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0}, false},
  };
  // Each case overwrites the same value on the same printer. Of these cases, only a four-byte
  // REG_DWORD holding 1 counts as despooling.
  for (const auto& c : cases) {
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              SetPrinterDataW(printer.Get(), const_cast<wchar_t*>(L"EMFDespoolingSetting"), c.type,
                              const_cast<BYTE*>(c.data.data()), static_cast<DWORD>(c.data.size())))
        << c.what;
    EXPECT_EQ(c.despooling, spooler.IsEmfDespooling(driver.Printer())) << c.what;
  }
}

}  // namespace
