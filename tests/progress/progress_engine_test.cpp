// The progress meter engine against the kit's print-job host, through the
// interface library and over RPC (ncalrpc and ncacn_np) on this machine.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/progress/pmcontract.h"
#include "core/progress/progressmeter.h"
#include "tests/progress/pmtest_util.h"

namespace {

using pmtest::CFakeSpooler;
using pmtest::CHostFiles;
using pmtest::CHostServer;
using pmtest::CNotifySink;

// This is the section the host serves for job 7, and each key matches a check in
// FollowsTheJobUntilItEnds; for example, Pages = 2, 6 shows up as dwProgress {2, 6}.
constexpr char kJob[] =
    "[Job1]\n"
    "WinJobId = 7\n"
    "Printer = Sample Inkjet Local\n"
    "Status = 0\n"
    "Document = Quarterly report.pdf\n"
    "PaperCodes = 1, 9, 4\n"
    "PaperSource = Rear tray\n"
    "MediaType = Plain paper\n"
    "PaperSize = A4\n"
    "Sheets = 1, 3\n"
    "Pages = 2, 6\n"
    "Remaining = 40\n"
    "HostInfo = 0A 01 \"REPORT\"\n";

// Because kJob ends inside the [Job1] section, the extra keys are added to that same job.
std::string JobWith(const std::string& extra) { return std::string(kJob) + extra; }

// name becomes the test name suffix. rpc marks the spooler as server-rendered and starts a host
// server for the test.
struct Transport {
  const char* name;
  const wchar_t* printer;
  bool rpc;
};

// The RPC printers are connections: "PMTESTHOST" is the stand-in spooler's
// computer name (so ncalrpc); a null printer stands for a connection to
// another server (so ncacn_np, which Wine delivers to the local pipe).
const Transport kLibrary{"Library", L"Sample Inkjet Local", false};
const Transport kLocalRpc{"Ncalrpc", L"\\\\PMTESTHOST\\Sample Inkjet Local", true};
const Transport kPipeRpc{"NcacnNp", nullptr, true};

class EngineTest : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    // kPipeRpc has no fixed printer, so every test gets a new server name from RemotePrinter.
    printer = GetParam().printer ? GetParam().printer : pmtest::RemotePrinter();
    // RPC is only chosen for server-rendered connections, so the library transport leaves the flag
    // off.
    spooler.SetServerRendered(GetParam().rpc);
    if (GetParam().rpc) {
      server = std::make_unique<CHostServer>();
      ASSERT_TRUE(server->Running());
    }
  }
  void TearDown() override {
    // The meter is ended first, and the host log is printed only when the test has failed.
    meter.reset();
    if (HasFailure())
      for (const std::string& line : files.Log()) printf("host: %s\n", line.c_str());
  }

  // A fresh engine for the transport; `mask` is its auto-clear mask.
  CProgressMeter& Start(ULONGLONG mask = 0) {
    // Assigning here destroys any meter that an earlier Start built.
    meter = std::make_unique<CProgressMeter>();
    EXPECT_EQ(1, pmtest::StartMeter(*meter, printer, spooler, sink));
    meter->SetAutoClearMask(mask);
    return *meter;
  }

  bool WaitForRecord(const std::function<bool(const CPMJobRecord&)>& pred) {
    return sink.WaitUntil([&] {
      CPMJobRecord r;
      // GetCurrentJob answers false until the record is valid, so pred only ever sees valid
      // records.
      return meter->GetCurrentJob(&r) && pred(r);
    });
  }

  std::wstring printer;
  CHostFiles files{""};  // before the server, which inherits its variables
  CFakeSpooler spooler;
  CNotifySink sink;
  std::unique_ptr<CHostServer> server;
  std::unique_ptr<CProgressMeter> meter;
};

TEST_P(EngineTest, FollowsTheJobUntilItEnds) {
  files.Update(kJob);
  CProgressMeter& m = Start();
  ASSERT_TRUE(m.AddPMJob(7, 1));
  // Adding the same id again is refused, and the list keeps one entry.
  EXPECT_FALSE(m.AddPMJob(7, 1));
  EXPECT_EQ(1, m.GetJobCount());
  EXPECT_EQ(7u, m.GetJobId(0));

  ASSERT_TRUE(sink.WaitUntil([&] { return sink.Count(WM_PROGRESSIF_STATUS) > 0; }));
  CPMJobRecord r;
  ASSERT_TRUE(m.GetCurrentJob(&r));
  EXPECT_EQ(7u, r.dwJobId);
  EXPECT_EQ(1u, r.dwParam);
  EXPECT_STREQ(L"Quarterly report.pdf", r.szDocument);
  EXPECT_EQ(1, r.wPaperCodes[0]);
  EXPECT_EQ(9, r.wPaperCodes[1]);
  EXPECT_EQ(4, r.wPaperCodes[2]);
  EXPECT_STREQ(L"Rear tray", r.szPaperSource);
  EXPECT_STREQ(L"Plain paper", r.szMediaType);
  EXPECT_STREQ(L"A4", r.szPaperSize);
  EXPECT_EQ(1u, r.dwSheets[0]);
  EXPECT_EQ(3u, r.dwSheets[1]);
  EXPECT_EQ(2u, r.dwProgress[0]);
  EXPECT_EQ(6u, r.dwProgress[1]);
  EXPECT_EQ(1u, r.dwRemainingTimeValid);
  EXPECT_EQ(40u, r.dwRemainingTime);
  EXPECT_EQ(0u, r.dwJobStatus);
  EXPECT_EQ(1u, r.dwHostInfoResult);
  BYTE host[pm::kHostInfoSize];
  DWORD hostResult = 0;
  m.GetJobHostInfo(host, &hostResult);
  EXPECT_EQ(1u, hostResult);
  // HostInfo 0A 01 "REPORT" comes back as the two bytes followed by the six characters, padded
  // with two zero bytes, which makes 10 bytes compared.
  EXPECT_EQ(0, memcmp(host, "\x0A\x01REPORT\0\0", 10));
  EXPECT_EQ(7, sink.JobIds(WM_PROGRESSIF_STATUS).front());

  // Progress moves on; the record follows.
  std::string moved = kJob;
  // The 9 characters "Pages = 2" are replaced, giving Pages = 5, 6 while the total stays 6.
  moved.replace(moved.find("Pages = 2"), 9, "Pages = 5");
  files.Update(moved);
  EXPECT_TRUE(WaitForRecord([](const CPMJobRecord& rec) { return rec.dwProgress[0] == 5; }));

  // Done = 1 ends the job, so the meter drops it from its list and sends one last status message.
  files.Update(JobWith("Done = 1\n"));
  ASSERT_TRUE(sink.WaitUntil([&] { return m.GetJobCount() == 0; }));
  EXPECT_FALSE(m.GetCurrentJob(&r));
  EXPECT_EQ(7, sink.JobIds(WM_PROGRESSIF_STATUS).back());
  m.Destroy();

  // Each host call is expected exactly once over the job's whole life, whichever transport is in
  // use.
  EXPECT_EQ(1u, files.Find({"VEMA_Open \"Sample Inkjet Local\" \"SXPORT:\"", "job=7"}).size());
  EXPECT_EQ(1u, files.Find({"VEMA_StartProgress job="}).size());
  EXPECT_EQ(1u, files.Find({"VEMA_EndProgress job="}).size());
  EXPECT_EQ(1u, files.Find({"VEMA_Close"}).size());
  if (GetParam().rpc) {
    // The RPC load is logged with the printer name exactly as the meter was given it, converted to
    // ANSI.
    std::string load = "rpc VEMA_Load \"" + stmtest::ToAnsi(printer) + "\" \"";
    EXPECT_EQ(1u, files.Find({load}).size());
    EXPECT_EQ(1u, files.Find({"rpc VEMA_Free"}).size());
  }
}

TEST_P(EngineTest, DeleteSendsTheReasonThenTheCommand) {
  files.Update(JobWith("Status = 0\n"));
  CProgressMeter& m = Start();
  ASSERT_TRUE(m.AddPMJob(7, 1));
  ASSERT_TRUE(sink.WaitUntil([&] { return sink.Count(WM_PROGRESSIF_STATUS) > 0; }));
  m.CancelJob(7, 0x10000);
  // The host ends a deleted job, so the job leaves the list.
  ASSERT_TRUE(sink.WaitUntil([&] { return m.GetJobCount() == 0; }));
  m.Destroy();
  auto sets = files.Find({"VEMA_SetJobInfo"});
  // The order is checked by index: the reason (info 202) has to come before the command (info
  // 201).
  ASSERT_EQ(2u, sets.size());
  EXPECT_NE(std::string::npos, sets[0].find("info=202 value=00000100"));
  EXPECT_NE(std::string::npos, sets[1].find("info=201 value=03000000"));
}

TEST_P(EngineTest, WaitReasonsAreAcknowledgedAutoClearedOrPassedToTheWindow) {
  files.Update(JobWith("Status = 0\nWait = 0x80000041\n"));
  // The mask has every bit set except bit 0. Reason 0x1 is therefore passed to the window while
  // 0x40 is cleared without it.
  CProgressMeter& m = Start(~0ull & ~1ull);  // as the status window sets it
  ASSERT_TRUE(m.AddPMJob(7, 1));
  ASSERT_TRUE(sink.WaitUntil([&] { return sink.Count(WM_PROGRESSIF_WAIT) > 0; }));
  EXPECT_EQ(7, sink.JobIds(WM_PROGRESSIF_WAIT).front());
  DWORD reason = 0;
  ASSERT_TRUE(m.GetWaitReason(&reason));
  // Of Wait = 0x80000041, the mark has been acknowledged and 0x40 auto-cleared, which leaves only
  // 0x1.
  EXPECT_EQ(1u, reason);
  // New-reason mark acknowledged, 0x40 cleared without the window.
  EXPECT_EQ(1u, files.Find({"info=203 value=00000080"}).size());
  EXPECT_EQ(1u, files.Find({"info=203 value=40000000"}).size());
  // The job waits: no progress is reported meanwhile.
  EXPECT_EQ(0, sink.Count(WM_PROGRESSIF_STATUS));

  // Clearing reason 1 is logged as 01000000, and after that status reports start again.
  m.ClearWaitReason(1);
  ASSERT_TRUE(sink.WaitUntil([&] { return sink.Count(WM_PROGRESSIF_STATUS) > 0; }));
  EXPECT_FALSE(m.GetWaitReason(&reason));
  EXPECT_EQ(1u, files.Find({"info=203 value=01000000"}).size());
  m.Destroy();
}

// Test names end in the transport name, for example
// Transports/EngineTest.FollowsTheJobUntilItEnds/NcacnNp.
INSTANTIATE_TEST_SUITE_P(Transports, EngineTest, ::testing::Values(kLibrary, kLocalRpc, kPipeRpc),
                         [](const auto& info) { return std::string(info.param.name); });

// Pause and resume against the job status the host reports.
TEST(ProgressCommands, PauseAndResumeFollowTheJobStatus) {
  struct Case {
    const char* what;
    DWORD status;
    DWORD command;
    DWORD target;
    const char* sent;  // value of info 201, or null for nothing sent
  };
  // All cases share one meter and job 7 and run in order, and each one first sets the status it
  // needs.
  const Case cases[] = {
      {"pause a running job", 0x0, pm::VEM_COMMAND_PAUSE, 7, "01000000"},
      {"pause a paused job", 0x10, pm::VEM_COMMAND_PAUSE, 7, nullptr},
      {"resume a paused job", 0x10, pm::VEM_COMMAND_RESUME, 7, "02000000"},
      {"resume a running job", 0x0, pm::VEM_COMMAND_RESUME, 7, nullptr},
      {"pause a job that cannot pause", 0x8, pm::VEM_COMMAND_PAUSE, 7, nullptr},
      {"resume a job that cannot resume", 0x18, pm::VEM_COMMAND_RESUME, 7, nullptr},
      {"pause meant for another job", 0x0, pm::VEM_COMMAND_PAUSE, 8, nullptr},
  };
  CHostFiles files(JobWith("Status = 0\n"));
  CFakeSpooler spooler;
  CNotifySink sink;
  CProgressMeter m;
  ASSERT_EQ(1, pmtest::StartMeter(m, kLibrary.printer, spooler, sink));
  ASSERT_TRUE(m.AddPMJob(7, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The status is written in decimal, so 0x10 becomes "Status = 16" and 0x18 becomes "Status =
    // 24".
    files.Update(JobWith("Status = " + std::to_string(c.status) + "\n"));
    // The command is only sent once the record shows the new status, so it is judged against that
    // status.
    ASSERT_TRUE(sink.WaitUntil([&] {
      CPMJobRecord r;
      return m.GetCurrentJob(&r) && r.dwJobStatus == c.status;
    }));
    // Counting first means only a send caused by this case is compared.
    size_t before = files.Find({"info=201"}).size();
    // Target 8 is not in the meter's list, which is why its case expects nothing to be sent.
    c.command == pm::VEM_COMMAND_PAUSE ? m.PauseJob(c.target) : m.ResumeJob(c.target);
    // The command is taken right after a status report; after three more
    // reports it has certainly been handled.
    ASSERT_TRUE(sink.WaitForMore(WM_PROGRESSIF_STATUS, 3));
    auto sent = files.Find({"info=201"});
    if (c.sent) {
      ASSERT_EQ(before + 1, sent.size());
      EXPECT_NE(std::string::npos, sent.back().find(std::string("value=") + c.sent));
    } else {
      EXPECT_EQ(before, sent.size());
    }
  }
  m.Destroy();
}

}  // namespace
