// CJobControl against the virtual printer: the job reset command checked
// against the printer's status on local, shared and network connections
// (what reaches the printer is read from its journal), the busy-reply rule,
// and the deletion of an offline printer's queued jobs through a recording
// spooler.
#include "core/statuswindow/jobcontrol.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/prncommand.h"
#include "core/comm/qvcmdchnl.h"
#include "core/progress/progressmeter.h"
#include "core/status/printerstatus.h"
#include "foundation/scopedwin.h"
#include "tests/comm_commands/test_util.h"
#include "tests/status_decode/status_test_util.h"
#include "tests/statuswindow_commands/spooler_recorder.h"
#include "tests/support/log_lines.h"
#include "tests/support/message_window.h"
#include "tests/support/trace_log.h"
#include "tests/support/vprinter_fixture.h"
#include "tests/support/wait_until.h"

namespace {

using cmdtest::Hex;
using statustest::Bytes;

constexpr prncmd::SnmpEnterprise kE{0xFF, 0x7F};  // 16383
constexpr DWORD kLocal = 0x10000005;
const DWORD kResetCandidates[] = {4, kLocal, 0};
constexpr DWORD kJob = 0x2A;
const char kName[] = "REPORT";

// A printer section: its channel list, SNMP framing on channel 4 when the
// device ID lists D4, and replies to the job reset.
std::string Section(const std::string& name, const std::string& channels, bool snmp) {
  return "[" + name + "]\nDeviceID = MFG:SAMPLE;CMD:ESCPL2,D4;MDL:SX-100;\nChannels = " + channels + "\n" +
         (snmp ? "Snmp = 1\n" : "") + "Reply.\"st\" = \"@BDC ST2\" 0D 0A\nReply.\"rj\" = \"rj:OK;\"\n";
}

// The printer's status while it works on a job: ID and name.
std::unique_ptr<CPrinterStatus> PrintingStatus(DWORD jobId, const std::string& jobName) {
  Bytes job = {0x00, static_cast<uint8_t>(jobId), static_cast<uint8_t>(jobId >> 8), static_cast<uint8_t>(jobId >> 16),
               static_cast<uint8_t>(jobId >> 24)};
  job.insert(job.end(), jobName.begin(), jobName.end());
  const Bytes reply = statustest::St2().Field(0x01, {0x03}).Field(0x19, job).Build();
  CStatusInfo info;
  info.Initialize(L"");
  return std::unique_ptr<CPrinterStatus>(
      info.CreateStatusObject(kLocal, reply.data(), static_cast<int>(reply.size()), 0, 0, false));
}

// The job the window shows: the host's name type, length and table.
CProgressInfo Progress(DWORD jobId, BYTE nameType, BYTE length, const std::string& table, bool hostInfoRead = true) {
  CProgressInfo progress;
  progress.valid = true;
  progress.record.dwJobId = jobId;
  progress.record.HostInfo[0] = length;
  progress.record.HostInfo[1] = nameType;
  std::memcpy(progress.record.HostInfo + 2, table.data(), std::min<size_t>(table.size(), pm::kHostInfoSize - 2));
  progress.record.dwHostInfoResult = hostInfoRead ? 1 : 0;
  return progress;
}

std::string LocalRj(DWORD jobId, BYTE nameType, const std::string& table) {
  prncmd::CommandBuffer out;
  const size_t n = prncmd::BuildLocalRJcommand(jobId, nameType, reinterpret_cast<const uint8_t*>(table.data()),
                                               table.size(), out);
  return Hex(out.data(), n);
}

std::string NetworkRj(DWORD jobId, BYTE nameType, const std::string& table) {
  prncmd::CommandBuffer out;
  const size_t n = prncmd::BuildNetWkRJcommandMibD4(kE, jobId, nameType,
                                                    reinterpret_cast<const uint8_t*>(table.data()), table.size(), out);
  return Hex(out.data(), n);
}

class JobControl : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(1, meter.Initialize(L"Job Control Test", L"LPT1:")); }
  void TearDown() override {
    if (channel) {
      channel->EndBlockingThread(1);
      channel->CloseChannel();
    }
    meter.Destroy();
  }

  // The reset command channel of `printer`, open (and, on channel 4, its
  // print server type known).
  void OpenResetChannel(const std::wstring& printer) {
    channel = std::make_unique<CQvCmdChnl>(qvapi::kNamePrinter, printer.c_str());
    channel->SetSnmpEnterprise(kE);
    ASSERT_EQ(1, channel->StartBlockingThread(window.Hwnd(), kResetCandidates, sizeof kResetCandidates));
    ASSERT_TRUE(stmtest::WaitUntil([&] { return channel->OpenState().handle > 0; }, 6000));
    if (channel->OpenState().channel == 4) {
      stmtest::WaitUntil([&] { return channel->PrintServerType() != -1; }, 6000);
    }
    jobs.SetNames(printer, L"LPT1:");
    jobs.SetResetChannel(channel.get());
  }
  // The reset commands the printer received (raw or framed, both hold "rj").
  std::vector<std::string> Resets() const {
    std::vector<std::string> out;
    for (const std::string& line : journal.Lines()) {
      if (line.find("726A", line.find(' ')) != std::string::npos) out.push_back(line);
    }
    return out;
  }
  // Waits until the channel has answered `count` requests.
  bool WaitForReplies(size_t count) { return window.WaitCount(count); }

  stmtest::ScopedJournal journal;
  stmtest::ScopedTraceLog trace{L"sjc"};
  stmtest::CMessageWindow window{WM_QVSENDREV, WM_QVSENDREV};
  CProgressMeter meter;
  CJobControl jobs{meter};
  std::unique_ptr<CQvCmdChnl> channel;
};

// The name check by connection: a local printer resets on the job ID
// alone; a network printer and a shared printer need the name too.
TEST_F(JobControl, CheckedResetComparesTheNameOnlyOverTheNetworkAndOnSharedPrinters) {
  struct Case {
    const char* what;
    std::string channels;
    bool snmp;
    ResetConnection connection;
    std::string printerJobName;
    int sent;
  } cases[] = {
      {"local, other name", "0x10000005:0x0007", false, ResetConnection::kLocal, "OTHER1", 1},
      {"network, same name", "4:0x8007", true, ResetConnection::kNetwork, kName, 1},
      {"network, other name", "4:0x8007", true, ResetConnection::kNetwork, "OTHER1", 0},
      {"shared, same name", "0x10000005:0x8007", false, ResetConnection::kSharedPrinter, kName, 1},
      {"shared, other name", "0x10000005:0x8007", false, ResetConnection::kSharedPrinter, "OTHER1", 0},
  };
  const CProgressInfo progress = Progress(kJob, 1, 6, kName);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring printer = L"Reset Printer " + std::to_wstring(++n);
    stmtest::ScopedScenario scenario(Section(stmtest::ToAnsi(printer), c.channels, c.snmp));
    journal.Clear();
    OpenResetChannel(printer);
    EXPECT_EQ(c.connection, jobs.Connection());
    auto status = PrintingStatus(kJob, c.printerJobName);
    ASSERT_NE(nullptr, status);
    EXPECT_EQ(c.sent, jobs.SendResetCommand(0, status.get(), progress));
    if (c.sent) {
      ASSERT_TRUE(WaitForReplies(window.Recorded().size() + 1));
      const std::string expected = c.connection == ResetConnection::kNetwork ? "4 " + NetworkRj(kJob, 1, kName)
                                                                             : "10000005 " + LocalRj(kJob, 1, kName);
      EXPECT_EQ((std::vector<std::string>{expected}), Resets());
    } else {
      ASSERT_TRUE(window.Flush());
      EXPECT_TRUE(Resets().empty());
    }
    channel->EndBlockingThread(1);
    channel->CloseChannel();
    channel.reset();
  }
}

// A shared printer whose Windows job is spooled as EMF skips the name
// check. Wine's spooler shows a job only to the process that started it and
// keeps no data type, so the job lookup answers from here.
const wchar_t* g_jobDataType = nullptr;
BOOL WINAPI JobOfDataType(HANDLE, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  const size_t textBytes = (wcslen(g_jobDataType) + 1) * sizeof(wchar_t);
  *needed = static_cast<DWORD>(sizeof(JOB_INFO_1W) + textBytes);
  if (level != 1 || buffer == nullptr || size < *needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* info = reinterpret_cast<JOB_INFO_1W*>(buffer);
  *info = {};
  info->JobId = jobId;
  info->pDatatype = reinterpret_cast<wchar_t*>(buffer + sizeof(JOB_INFO_1W));
  std::memcpy(info->pDatatype, g_jobDataType, textBytes);
  return TRUE;
}

TEST_F(JobControl, SharedPrinterPrintingEmfSkipsTheNameCheck) {
  const std::wstring printer = L"Sample Inkjet Local";  // a printer of the spooler
  stmtest::ScopedScenario scenario(Section(stmtest::ToAnsi(printer), "0x10000005:0x8007", false));
  OpenResetChannel(printer);
  printerstatus_testing::SetGetJob(&JobOfDataType);
  auto status = PrintingStatus(kJob, "OTHER1");
  for (const wchar_t* dataType : {L"RAW", L"NT EMF 1.008"}) {
    g_jobDataType = dataType;
    EXPECT_EQ(dataType[0] == L'N' ? 1 : 0, jobs.SendResetCommand(0, status.get(), Progress(kJob, 1, 6, kName)));
  }
  printerstatus_testing::SetGetJob(nullptr);
  ASSERT_TRUE(WaitForReplies(1));
  EXPECT_EQ(1u, Resets().size());
}

// What stops a checked reset, and what a forced one ignores.
TEST_F(JobControl, ResetNeedsAnOpenChannelValidHostInfoAndTheSameJob) {
  stmtest::ScopedScenario scenario(Section("Reset Rules", "0x10000005:0x0007", false));
  auto status = PrintingStatus(kJob, kName);
  // Nothing open yet.
  EXPECT_EQ(0, jobs.SendResetCommand(1, status.get(), Progress(kJob, 1, 6, kName)));
  OpenResetChannel(L"Reset Rules");

  struct Case {
    const char* what;
    int send;
    const CPrinterStatus* status;
    CProgressInfo progress;
    int result;
    const char* log;
  } cases[] = {
      {"host info not read", 1, status.get(), Progress(kJob, 1, 6, kName, false), 0, "HostInfo is invalid"},
      {"length beyond the name table", 1, status.get(), Progress(kJob, 1, 33, kName), 0, "beyond the job name table"},
      {"other job", 0, status.get(), Progress(kJob + 1, 1, 6, kName), 0, "Printer job 42, name check 1"},
      {"no status record", 0, nullptr, Progress(kJob, 1, 6, kName), 0, "No status record"},
      {"no job followed at all", 0, status.get(), CProgressInfo{}, 0, "HostInfo is invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trace.Clear();
    EXPECT_EQ(c.result, jobs.SendResetCommand(c.send, c.status, c.progress));
    EXPECT_NE(std::string::npos, trace.Text().find(c.log)) << trace.Text();
  }
  ASSERT_TRUE(window.Flush());
  EXPECT_TRUE(Resets().empty());
  EXPECT_EQ(0, jobs.ResetRetry());

  // Forced: no comparison at all, and the counter goes up.
  auto other = PrintingStatus(kJob + 5, "OTHER1");
  EXPECT_EQ(1, jobs.SendResetCommand(1, other.get(), Progress(kJob, 2, 6, kName)));
  EXPECT_EQ(1, jobs.ResetRetry());
  ASSERT_TRUE(WaitForReplies(1));
  EXPECT_EQ((std::vector<std::string>{"10000005 " + LocalRj(kJob, 2, kName)}), Resets());
}

// The busy rule: only an SNMP-framed channel repeats, while fewer than three
// resets went out since the counter was last set back; "rj:OK;" and any
// text on another channel set it back; an empty reply changes nothing.
TEST_F(JobControl, BusyRepliesAskForARepeatUntilThreeWereSent) {
  stmtest::ScopedScenario scenario(Section("Busy Printer", "4:0x8007", true));
  OpenResetChannel(L"Busy Printer");
  ASSERT_EQ(qvcmd::kServerSnmpFramed, channel->PrintServerType());
  auto reply = [](const std::string& text, int result) {
    CQvSendReply r;
    r.reply.assign(text.begin(), text.end());
    r.result = result;
    return r;
  };
  const CProgressInfo progress = Progress(kJob, 1, 6, kName);
  auto status = PrintingStatus(kJob, kName);

  EXPECT_EQ(0, jobs.RepeatResetCommand()) << "nothing to repeat yet";
  ASSERT_EQ(1, jobs.SendResetCommand(0, status.get(), progress));  // counter 1
  EXPECT_TRUE(jobs.OnResetReply(reply("rj:BUSY;", 8)));
  EXPECT_TRUE(jobs.OnResetReply(reply("rj:NA;", 6)));
  // The repeat is the same command, whatever the window shows by now.
  ASSERT_EQ(1, jobs.RepeatResetCommand());  // 2
  ASSERT_EQ(1, jobs.RepeatResetCommand());  // 3
  ASSERT_TRUE(WaitForReplies(3));
  EXPECT_EQ(std::vector<std::string>(3, "4 " + NetworkRj(kJob, 1, kName)), Resets());
  EXPECT_FALSE(jobs.OnResetReply(reply("rj:BUSY;", 8))) << "three sent: no more";
  EXPECT_FALSE(jobs.OnResetReply(reply("", 0))) << "no reply text";
  EXPECT_FALSE(jobs.OnResetReply(reply("rj:NG;", 6))) << "other text";
  EXPECT_EQ(3, jobs.ResetRetry()) << "neither sets the counter back";
  EXPECT_FALSE(jobs.OnResetReply(reply("rj:OK;", 6)));
  EXPECT_EQ(0, jobs.ResetRetry());
  EXPECT_TRUE(jobs.OnResetReply(reply("rj:BUSY;", 8)));

  // The same texts on a channel that is not SNMP-framed.
  ASSERT_EQ(1, jobs.SendResetCommand(1, status.get(), progress));
  channel->SetPrintServerType(qvcmd::kServerOlderForm);
  EXPECT_FALSE(jobs.OnResetReply(reply("rj:BUSY;", 8)));
  EXPECT_EQ(0, jobs.ResetRetry()) << "any text sets it back";
}

class OfflineJobs : public JobControl {
 protected:
  void SetUp() override {
    JobControl::SetUp();
    meter.SetSpoolerForTesting(&spooler);
    jobs.SetNames(L"Offline Printer", L"LPT1:");
  }
  // Lists the jobs in the meter, then stops its worker (the jobs stay): the
  // trace log drops the lines of a writer that meets another one, so only
  // this thread writes while the queue is worked on.
  void Follow(std::initializer_list<DWORD> jobIds) {
    for (DWORD jobId : jobIds) ASSERT_TRUE(meter.AddPMJob(jobId, 1));
    meter.StopOwnWorker();
    ASSERT_EQ(static_cast<int>(jobIds.size()), meter.GetJobCount());
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const std::string& line : stmtest::SplitLines(trace.Text())) {
      for (const char* part : {"OpenPriner", "Max Job Num", "Cancel Job ID", "Found ", "SetJob(", "DeleteJobArray"}) {
        if (line.find(part) != std::string::npos) {
          out.push_back(line.substr(line.find(part)));
          break;
        }
      }
    }
    return out;
  }

  cmdtest::CRecordingSpooler spooler;
};

// One pass per job the meter follows, each deleting the first two queued
// jobs; a pass that found jobs drops the meter's placeholder job (-1).
TEST_F(OfflineJobs, EachFollowedJobMakesOnePassOverTheFirstTwoQueuedJobs) {
  spooler.SetQueue({11, 12, 13, 14, 15});
  Follow({static_cast<DWORD>(-1), 21});
  trace.Clear();
  jobs.CancelJobsAtOffline();

  EXPECT_EQ((std::vector<DWORD>{11, 12, 13, 14}), spooler.Deleted());
  EXPECT_EQ((std::vector<DWORD>{15}), spooler.Queue());
  ASSERT_EQ(1u, spooler.Opens().size());
  EXPECT_EQ(L"Offline Printer", spooler.Opens()[0].printer);
  EXPECT_EQ(static_cast<DWORD>(PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER), spooler.Opens()[0].access);
  EXPECT_EQ(1, meter.GetJobCount());
  EXPECT_EQ(21u, meter.GetJobId(0));
  EXPECT_EQ((std::vector<std::string>{"Max Job Num: 2", "Cancel Job ID: -1 , mm: 0",
                                      "Found 11, Delete Job on Spooler (ALL)", "Found 12, Delete Job on Spooler (ALL)",
                                      "DeleteJobArray ID: -1", "Cancel Job ID: -1 , mm: 1",
                                      "Found 13, Delete Job on Spooler (ALL)", "Found 14, Delete Job on Spooler (ALL)",
                                      "DeleteJobArray ID: -1"}),
            Lines());
}

// Refused administration falls back to plain use; refused deletions are
// logged and the next job is tried; without any open the passes still
// count as done; an empty queue drops nothing.
TEST_F(OfflineJobs, RefusalsAreLoggedAndSkipped) {
  spooler.SetQueue({31, 32, 33});
  spooler.RefuseOpen(PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER, ERROR_ACCESS_DENIED);
  spooler.RefuseDelete(31, ERROR_ACCESS_DENIED);
  spooler.RefuseDelete(32, ERROR_INVALID_PARAMETER);
  Follow({static_cast<DWORD>(-1)});
  trace.Clear();
  jobs.CancelJobsAtOffline();
  EXPECT_EQ((std::vector<DWORD>{31, 32}), spooler.Deleted());
  ASSERT_EQ(2u, spooler.Opens().size());
  EXPECT_EQ(static_cast<DWORD>(PRINTER_ACCESS_USE), spooler.Opens()[1].access);
  EXPECT_EQ(0, meter.GetJobCount()) << "the pass found jobs, so the placeholder went";
  EXPECT_EQ((std::vector<std::string>{"OpenPriner is failed. <1> (ERROR_ACCESS_DENIED).", "Max Job Num: 1",
                                      "Cancel Job ID: -1 , mm: 0", "Found 31, Delete Job on Spooler (ALL)",
                                      "SetJob(JOB_CONTROL_CANCEL) is failed. <2> (ERROR_ACCESS_DENIED).",
                                      "Found 32, Delete Job on Spooler (ALL)",
                                      "SetJob(JOB_CONTROL_CANCEL) is failed. <2> (87).", "DeleteJobArray ID: -1"}),
            Lines());

  // Neither open works: nothing is asked of the queue, the placeholder goes.
  spooler.RefuseOpen(PRINTER_ACCESS_USE, ERROR_INVALID_PRINTER_NAME);
  Follow({static_cast<DWORD>(-1)});
  trace.Clear();
  jobs.CancelJobsAtOffline();
  EXPECT_EQ(2u, spooler.Deleted().size());
  EXPECT_EQ(0, meter.GetJobCount());
  EXPECT_EQ((std::vector<std::string>{"OpenPriner is failed. <1> (ERROR_ACCESS_DENIED).",
                                      "OpenPriner is failed. <2> (1801).", "Max Job Num: 1",
                                      "Cancel Job ID: -1 , mm: 0", "DeleteJobArray ID: -1"}),
            Lines());

  // An empty queue: the pass finds nothing and the placeholder stays.
  spooler.RefuseOpen(PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER, 0);
  spooler.SetQueue({});
  Follow({static_cast<DWORD>(-1)});
  jobs.CancelJobsAtOffline();
  EXPECT_EQ(1, meter.GetJobCount());
}

}  // namespace
