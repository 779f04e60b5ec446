// What the engine does when the interface, the host or the spooler fail it:
// the owner is never held up and Destroy always returns.
#include <gtest/gtest.h>

#include <string>

#include "core/progress/pmcontract.h"
#include "core/progress/progressmeter.h"
#include "tests/progress/pmtest_util.h"

namespace {

using pmtest::CEngine;
using pmtest::CHostFiles;
using pmtest::CHostServer;

constexpr char kJob[] =
    "[Job1]\n"
    "WinJobId = 7\n"
    "Document = Letter\n"
    "Status = 0\n"
    "Sheets = 1, 1\n"
    "Pages = 1, 2\n";

TEST(ProgressFailure, InterfaceThatCannotBeLoadedDropsTheOldestJob) {
  // Missing, and present but lacking operation 300.
  for (const wchar_t* library : {L"nosuch.dll", L"pmif_lacking.dll"}) {
    SCOPED_TRACE(testing::Message() << library);
    CHostFiles files(kJob);
    CEngine e;
    e.meter.SetInterfaceForTesting(library, pm::kLevelDefault);
    ASSERT_TRUE(e.meter.AddPMJob(7, 1));
    ASSERT_TRUE(e.sink.WaitUntil([&] { return e.meter.GetJobCount() == 0; }));
    // The list is empty again, so the next job starts a new attempt.
    ASSERT_TRUE(e.meter.AddPMJob(8, 1));
    ASSERT_TRUE(e.sink.WaitUntil([&] { return e.meter.GetJobCount() == 0; }));
    e.meter.Destroy();
    EXPECT_TRUE(files.Log().empty());
  }
}

TEST(ProgressFailure, DriverLibraryThatCannotBeLoadedFallsBackToTheDefault) {
  CHostFiles files(kJob);
  CEngine e;
  e.meter.SetInterfaceForTesting(L"nosuch.dll", pm::kLevelDriver);
  ASSERT_TRUE(e.meter.AddPMJob(7, 1));
  ASSERT_TRUE(e.sink.WaitUntil([&] { return e.sink.Count(WM_PROGRESSIF_STATUS) > 0; }));
  e.meter.Destroy();
  EXPECT_FALSE(files.Find({"veipgi10.dll VEMA_Open", "level=1", "job=7"}).empty());
}

TEST(ProgressFailure, OpenFailingForEveryJobIsRetriedWhileJobsRemain) {
  CHostFiles files(std::string("[Host]\nFault.VEMA_Open = 0\n") + kJob);
  CEngine e;
  ASSERT_TRUE(e.meter.AddPMJob(7, 1));
  ASSERT_TRUE(e.meter.AddPMJob(9, 1));
  // Both jobs are tried in order, again a second later.
  ASSERT_TRUE(e.sink.WaitUntil([&] { return files.Find({"VEMA_Open", "job=9", "=> 0"}).size() >= 2; }));
  auto opens = files.Find({"VEMA_Open"});
  EXPECT_NE(std::string::npos, opens[0].find("job=7"));
  EXPECT_NE(std::string::npos, opens[1].find("job=9"));
  EXPECT_EQ(2, e.meter.GetJobCount());
  e.meter.Destroy();  // returns although the jobs never open
}

TEST(ProgressFailure, GarbageSizesAndOverlongTextsStayInsideTheRecord) {
  // 70 characters: the host sends 130 bytes with no terminator.
  const std::string longName(70, 'D');
  CHostFiles files("[Host]\nReportedSize = 0xFFFFFFFF\n[Job1]\nWinJobId = 7\nStatus = 0\nSheets = 1, 1\n"
                   "Pages = 1, 2\nPaperSize = A4\nDocument = " +
                   longName + "\n");
  CEngine e;
  ASSERT_TRUE(e.meter.AddPMJob(7, 1));
  CPMJobRecord r;
  ASSERT_TRUE(e.sink.WaitUntil([&] { return e.meter.GetCurrentJob(&r); }));
  EXPECT_EQ(std::wstring(63, L'D'), r.szDocument);
  EXPECT_STREQ(L"A4", r.szPaperSize);
  EXPECT_EQ(2u, r.dwProgress[1]);
  EXPECT_EQ(0u, r.dwHostInfoResult);  // the host has none
  e.meter.Destroy();
}

TEST(ProgressFailure, UnreadableStatusKeepsTheRecordInvalid) {
  CHostFiles files(std::string(kJob) + "Fail = 101\n");
  CEngine e;
  ASSERT_TRUE(e.meter.AddPMJob(7, 1));
  ASSERT_TRUE(e.sink.WaitUntil([&] { return !files.Find({"VEMA_StartProgress"}).empty(); }));
  // The worker retries every 10 ms; nothing valid ever reaches the window.
  CPMJobRecord r;
  EXPECT_FALSE(e.sink.WaitUntil([&] { return e.meter.GetCurrentJob(&r); }, 1500));
  EXPECT_EQ(0, e.sink.Count(WM_PROGRESSIF_STATUS));
  // Readable again: the record becomes valid.
  files.Update(kJob);
  EXPECT_TRUE(e.sink.WaitUntil([&] { return e.meter.GetCurrentJob(&r); }));
  e.meter.Destroy();
}

TEST(ProgressFailure, JobTheSpoolerNoLongerKnowsLeavesTheList) {
  CHostFiles files(kJob);  // the host never had job 12
  CEngine e;
  ASSERT_TRUE(e.meter.AddPMJob(12, 1));
  ASSERT_TRUE(e.sink.WaitUntil([&] { return !files.Find({"job=12"}).empty(); }));
  e.spooler.MarkGone(12);
  ASSERT_TRUE(e.sink.WaitUntil([&] { return e.meter.GetJobCount() == 0; }));
  e.meter.Destroy();
}

TEST(ProgressFailure, RpcServerAbsentDropsTheOldestJob) {
  CHostFiles files(kJob);
  for (const std::wstring& printer : {std::wstring(L"\\\\PMTESTHOST\\Sample Inkjet Local"), pmtest::RemotePrinter()}) {
    CEngine e(printer);
    e.spooler.SetServerRendered(true);
    ASSERT_TRUE(e.meter.AddPMJob(7, 1));
    ASSERT_TRUE(e.sink.WaitUntil([&] { return e.meter.GetJobCount() == 0; }));
    e.meter.Destroy();
  }
  EXPECT_TRUE(files.Log().empty());
}

TEST(ProgressFailure, RpcServerDisappearingMidJobEndsTheJob) {
  CHostFiles files(kJob);
  CHostServer server;
  ASSERT_TRUE(server.Running());
  CEngine e(pmtest::RemotePrinter());
  e.spooler.SetServerRendered(true);
  ASSERT_TRUE(e.meter.AddPMJob(7, 1));
  ASSERT_TRUE(e.meter.AddPMJob(8, 1));
  ASSERT_TRUE(e.sink.WaitUntil([&] { return e.sink.Count(WM_PROGRESSIF_STATUS) > 0; }));
  server.Kill();
  // The job in progress is reported as ended; the other one stays listed
  // while its opens fail.
  ASSERT_TRUE(e.sink.WaitUntil([&] { return e.meter.GetJobCount() == 1; }));
  CPMJobRecord r;
  EXPECT_FALSE(e.meter.GetCurrentJob(&r));
  EXPECT_EQ(8u, e.meter.GetJobId(0));
  e.meter.Destroy();
}

TEST(ProgressFailure, RpcServerStartingAgainIsFollowedAgain) {
  const std::string second = "[Job2]\nWinJobId = 8\nStatus = 0\nSheets = 1, 1\nPages = 1, 2\n";
  CHostFiles files(kJob + second);
  auto server = std::make_unique<CHostServer>();
  ASSERT_TRUE(server->Running());
  CEngine e(pmtest::RemotePrinter());
  e.spooler.SetServerRendered(true);
  ASSERT_TRUE(e.meter.AddPMJob(7, 1));
  ASSERT_TRUE(e.meter.AddPMJob(8, 1));
  ASSERT_TRUE(e.sink.WaitUntil([&] { return e.sink.Count(WM_PROGRESSIF_STATUS) > 0; }));
  server->Kill();
  ASSERT_TRUE(e.sink.WaitUntil([&] { return e.meter.GetJobCount() == 1; }));
  // Job 7 ended meanwhile; the host comes back with job 8.
  files.Update(std::string(kJob) + "Done = 1\n" + second);
  server = std::make_unique<CHostServer>();
  ASSERT_TRUE(server->Running());
  EXPECT_TRUE(e.sink.WaitUntil([&] {
    for (LPARAM id : e.sink.JobIds(WM_PROGRESSIF_STATUS))
      if (id == 8) return true;
    return false;
  }));
  e.meter.Destroy();
}

}  // namespace
