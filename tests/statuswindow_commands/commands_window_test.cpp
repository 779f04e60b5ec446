// The buttons of a real status window (PrStartView on a thread of the test,
// the virtual printer and the kit's print-job host as peers). Each test
// brings the printer into a state, presses a button as a user would (a
// real click, or the WM_COMMAND the button sends) and looks at what the
// peers received: the printer's journal, the host's log, the recording
// spooler, the utility library's journal, the front-end's journal, and what
// would have opened.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/comm/prncommand.h"
#include "core/progress/pmspooler.h"
#include "core/statuswindow/detail.h"
#include "core/statuswindow/statusres.h"
#include "foundation/jobinfoblock.h"
#include "foundation/settings.h"
#include "tests/comm_commands/test_util.h"
#include "tests/statuswindow_commands/commands_util.h"
#include "tests/statuswindow_commands/spooler_recorder.h"
#include "tests/statuswindow_detail/detail_fixture.h"
#include "tests/support/program_journal.h"

namespace detailtest {
namespace {

using cmdtest::Hex;

constexpr int kJob = 7;
constexpr prncmd::SnmpEnterprise kE{0xFF, 0x7F};  // the driver's 16383
const Bytes kInks = statustest::InkField(3, {{1, 1, 70}, {3, 2, 45}});

// A status reply: status code, error code (none when negative), the job the
// printer works on, and a cancel request when asked.
std::string Reply(uint8_t status, int error, const std::string& jobName = "REPORT", bool cancel = false) {
  statustest::St2 reply;
  reply.Field(0x01, {status});
  if (error >= 0) reply.Field(0x02, {static_cast<uint8_t>(error)});
  Bytes job = {0x00, kJob, 0, 0, 0};
  job.insert(job.end(), jobName.begin(), jobName.end());
  reply.Field(0x19, job);
  if (cancel) reply.Field(0x13, {0x81});
  reply.Field(0x0F, kInks);
  return HexText(reply.Build());
}
std::string Printing(const std::string& jobName = "REPORT") { return Reply(0x03, -1, jobName); }

const char kReplies[] =
    "Reply.\"pe\" = \"pe:01:\"\r\nReply.\"pj\" = \"pj:01:\"\r\nReply.\"rs\" = \"rs:01:\"\r\n"
    "Reply.\"rj\" = \"rj:OK;\"\r\nReply.\"st\" = \"@BDC ST2\" 0D 0A\r\n";

std::string LocalRj() {
  prncmd::CommandBuffer out;
  const uint8_t name[] = {'R', 'E', 'P', 'O', 'R', 'T'};
  return Hex(out.data(), prncmd::BuildLocalRJcommand(kJob, 1, name, sizeof name, out));
}
std::string NetworkRj() {
  prncmd::CommandBuffer out;
  const uint8_t name[] = {'R', 'E', 'P', 'O', 'R', 'T'};
  return Hex(out.data(), prncmd::BuildNetWkRJcommandMibD4(kE, kJob, 1, name, sizeof name, out));
}

class CommandsWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gui::EnterTestDesktop(); }

  void SetUp() override {
    ASSERT_TRUE(printer.Ok());
    for (const wchar_t* name : {L"PopupPOSX", L"PopupPOSY", L"ComStatus", L"Status"}) printer.DeleteKeyValue(name);
    pmspooler_testing::SetDefaultSpooler(&spooler);
  }
  void TearDown() override { pmspooler_testing::SetDefaultSpooler(nullptr); }

  // The job the window follows: host job 7 with its host info, started as
  // the driver starts a progress window.
  std::unique_ptr<CWindowRun> StartPrinting(const std::string& status, const std::string& more = kReplies) {
    scenario.Update(printer.Section(status, more));
    host->SetJobs(JobSection(kJob, printer.Printer(), 2, 6) + "HostInfo = 06 01 \"REPORT\"\r\n");
    return std::make_unique<CWindowRun>(printer, STM_DLGTYPE_PROGRESS, jobinfo::BuildJobBlock(kJob, 1));
  }
  // The window shows the job, its status object the printer's job, and its
  // reset channel is open (the buttons act only then).
  bool WaitForJob(HWND window) {
    return WaitFor([&] { return ItemText(window, IDC_PRN_DOCUMENT) == L"Garden plan.pdf"; }) &&
           WaitFor([&] {
             DWORD printerJob = 0;
             bool resetOpen = false;
             cmdtest::OnWindowThread(window, [&] {
               CDetail* detail = LiveDetail();
               if (detail == nullptr) return;
               if (detail->PrinterStatus()) printerJob = detail->PrinterStatus()->GetStatusBuff().jobId;
               resetOpen = detail->ResetChannelOpen();
             });
             return printerJob == kJob && resetOpen;
           });
  }
  // Another instance hands the window job 7 to follow.
  void AddJob(HWND window) {
    std::vector<uint8_t> job = jobinfo::BuildJobBlock(kJob, 1);
    COPYDATASTRUCT block{0, static_cast<DWORD>(job.size()), job.data()};
    SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
  }
  void Press(HWND window, int id) { SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // A real click in the middle of the button.
  void Click(HWND window, int id) {
    HWND button = GetDlgItem(window, id);
    RECT rc{};
    GetClientRect(button, &rc);
    gui::PostMouse(button, WM_LBUTTONDOWN, rc.right / 2, rc.bottom / 2, MK_LBUTTON);
    gui::PostMouse(button, WM_LBUTTONUP, rc.right / 2, rc.bottom / 2, 0);
  }
  static bool Enabled(HWND window, int id) { return IsWindowEnabled(GetDlgItem(window, id)) != FALSE; }
  // Journal lines of the printer that carry this hex text.
  std::vector<std::string> Sent(const std::string& hex) const {
    std::vector<std::string> out;
    for (const std::string& line : journal.Lines())
      if (line.find(hex) != std::string::npos) out.push_back(line);
    return out;
  }
  bool WaitForSent(const std::string& hex, size_t count = 1) const {
    return WaitFor([&] { return Sent(hex).size() >= count; });
  }
  // The host deleted job 7 for the status window's reason 0x10000.
  bool WaitForHostDelete() const {
    return host->WaitForJobDeleted();
  }
  // A host with an empty log (one case of several in a test).
  void FreshHost() {
    host.reset();  // its environment goes first
    host = std::make_unique<CJobHost>();
  }

  static inline CDetailPrinter printer{"Commands Window Test",
                                       {"SupportDialog=1\r\n", "REGENTER=DRV,SnmpEnterprise,16383\r\n",
                                        "TSS001=1\r\nTSS002=1\r\n", "td_cmdwin_help.chm", ""}};
  stmtest::ScopedTraceLog trace{L"scw"};
  stmtest::ScopedScenario scenario{printer.Section(ReadyReply(), kReplies)};
  stmtest::ScopedJournal journal;
  std::unique_ptr<CJobHost> host = std::make_unique<CJobHost>();
  cmdtest::CRecordingSpooler spooler;
  cmdtest::CRecordingOpener opener;
};

// The progress view's stop button (a real click): the printer drops the
// job it works on (same ID: enough on a local printer) and the host stops
// sending it.
TEST_F(CommandsWindow, StopResetsTheLocalPrinterAndTheHostDeletesTheJob) {
  auto run = StartPrinting(Printing("OTHER NAME"));
  HWND window = run->Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitFor([&] { return ShownType(window) == 3; }));
  ASSERT_TRUE(WaitForJob(window));
  ASSERT_TRUE(Enabled(window, IDC_PRNSTOP_BTN));
  Click(window, IDC_PRNSTOP_BTN);
  ASSERT_TRUE(WaitForSent("10000005 " + LocalRj()));
  EXPECT_TRUE(WaitForHostDelete());
  EXPECT_FALSE(Enabled(window, IDC_PRNSTOP_BTN));
  EXPECT_FALSE(Enabled(window, IDC_PRNPAUSE_BTN));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, IDC_PRNPAUSE_BTN))) << "disabled, not hidden";
}

// Cancel (no button of the sample template, the command all the same)
// deletes the job without a reset.
TEST_F(CommandsWindow, CancelDeletesTheJobWithoutAReset) {
  auto run = StartPrinting(Printing());
  HWND window = run->Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitForJob(window));
  Press(window, IDC_PRNCANCEL_BTN);
  ASSERT_TRUE(WaitForHostDelete());
  EXPECT_TRUE(Sent("726A").empty());
}

// Pause asks the host to pause the job; once the host reports it paused
// the button offers to resume, and resumes it.
TEST_F(CommandsWindow, PauseThenResume) {
  auto run = StartPrinting(Printing());
  HWND window = run->Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitForJob(window));
  const std::wstring pause = cmdtest::ResourceText(IDS_PAUSE);
  const std::wstring resume = cmdtest::ResourceText(IDS_RESUME);
  ASSERT_EQ(pause, ItemText(window, IDC_PRNPAUSE_BTN));
  Click(window, IDC_PRNPAUSE_BTN);
  ASSERT_TRUE(host->WaitForLog("info=201 value=01000000"));
  ASSERT_TRUE(WaitFor([&] { return ItemText(window, IDC_PRNPAUSE_BTN) == resume && Enabled(window, IDC_PRNPAUSE_BTN); }));
  Click(window, IDC_PRNPAUSE_BTN);
  EXPECT_TRUE(host->WaitForLog("info=201 value=02000000"));
}

// A network printer answers "rj:BUSY;": the reset goes again 500 ms later,
// three times in all; "rj:OK;" sets the count back.
TEST_F(CommandsWindow, BusyNetworkPrinterGetsTheResetThreeTimesInAll) {
  struct Case {
    int busyReplies;
    size_t sends;
    int counterAfter;
  } cases[] = {{5, 3, 3}, {1, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.busyReplies);
    journal.Clear();
    const std::string network =
        "[" + printer.AnsiPrinter() + "]\r\nDeviceID = MFG:SAMPLE;CMD:ESCPL2,D4;MDL:SX-100;\r\n"
        "Channels = 4:0x8007\r\nSnmp = 1\r\nStatus = " + Printing() + "\r\n" + kReplies +
        "ReplyFirst.\"rj\" = \"rj:BUSY;\"\r\nReplyFirstCount.\"rj\" = " + std::to_string(c.busyReplies) + "\r\n";
    scenario.Update(network);
    FreshHost();
    host->SetJobs(JobSection(kJob, printer.Printer(), 2, 6) + "HostInfo = 06 01 \"REPORT\"\r\n");
    // A detail start stays open when the job is gone, so every repeat can go.
    CWindowRun run(printer, STM_DLGTYPE_DETAIL);
    HWND window = run.Window();
    ASSERT_NE(nullptr, window);
    AddJob(window);
    ASSERT_TRUE(WaitForJob(window));
    // The reset channel knows the printer takes SNMP-framed commands.
    ASSERT_TRUE(WaitFor([&] { return !Sent("4 ").empty(); }));
    Click(window, IDC_PRNSTOP_BTN);
    ASSERT_TRUE(WaitForSent(NetworkRj(), c.sends)) << [&] {
      std::string all;
      for (const std::string& l : journal.Lines()) all += l + "\n";
      return all + "expected " + NetworkRj() + "\n" + trace.Text();
    }();
    // Once no repeat waits, nothing more goes out.
    int counter = -1;
    ASSERT_TRUE(WaitFor([&] {
      bool pending = true;
      cmdtest::OnWindowThread(window, [&] {
        if (CDetail* detail = LiveDetail()) {
          pending = detail->ResetRepeatPending();
          counter = detail->ResetRetry();
        }
      });
      return !pending && counter == c.counterAfter;
    }));
    EXPECT_EQ(c.sends, Sent(NetworkRj()).size());
    EXPECT_TRUE(WaitForHostDelete());
    run.Close();
  }
}

// Errors while printing show the pop-up, whose main button acts on the job:
// 1601 deletes it, 1622 resets the printer and deletes it, 1612 on a local
// printer sends the stop reset "rs" and deletes it.
TEST_F(CommandsWindow, PopupMainButtonsActOnTheJob) {
  struct Case {
    const char* what;
    std::string status;
    int mainType;
    std::string sent;  // "" none
  } cases[] = {
      {"paper jam: stop", Reply(0x00, 0x04), 1601, ""},
      {"status 50: stop and reset", Reply(0x05, -1), 1622, "10000005 " + LocalRj()},
      {"ink error: stop reset", Reply(0x00, 0x02), 1612, "10000005 " + Hex(prncmd::kStopReset, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    journal.Clear();
    FreshHost();
    auto run = StartPrinting(c.status);
    HWND window = run->Window();
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WaitFor([&] { return ShownType(window) == 1; }));
    ASSERT_TRUE(WaitForJob(window));
    ASSERT_EQ(cmdtest::ResourceText(c.mainType), ItemText(window, IDOK));
    Click(window, IDOK);
    ASSERT_TRUE(WaitForHostDelete());
    if (!c.sent.empty()) {
      EXPECT_TRUE(WaitForSent(c.sent));
    } else {
      EXPECT_TRUE(Sent("726A").empty());
    }
    EXPECT_FALSE(Enabled(window, IDOK));
    run->Close();
  }
}

// The printer asks to cancel the print data: the window resets it (same
// job) and the host deletes the job.
TEST_F(CommandsWindow, PrinterCancelRequestResetsAndDeletesTheJob) {
  auto run = StartPrinting(Printing());
  HWND window = run->Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitForJob(window));
  scenario.Update(printer.Section(Reply(0x03, -1, "REPORT", true), kReplies));
  ASSERT_TRUE(WaitForSent("10000005 " + LocalRj()));
  EXPECT_TRUE(WaitForHostDelete());
}

// Paper out: the sub button returns the ink ("pe") and the printer's
// "pe:01:" enables the buttons again; the main button of the detail (1606,
// a local printer) sends the stop reset "rs".
TEST_F(CommandsWindow, SubAndMainButtonsSendPrinterCommands) {
  scenario.Update(printer.Section(Reply(0x00, 0x06), std::string(kReplies) + "ReplyDelay = 300\r\n"));
  CWindowRun run(printer, STM_DLGTYPE_DETAIL);
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitFor([&] { return ItemText(window, IDC_SUB_BTN) == cmdtest::ResourceText(IDS_INK_RETURN); }));
  ASSERT_TRUE(Enabled(window, IDC_SUB_BTN));
  Click(window, IDC_SUB_BTN);
  ASSERT_TRUE(WaitFor([&] { return !Enabled(window, IDC_SUB_BTN); }));
  EXPECT_FALSE(Enabled(window, IDOK));
  ASSERT_TRUE(WaitForSent("10000005 " + Hex(prncmd::kInkReturn, 5)));
  ASSERT_TRUE(WaitFor([&] { return Enabled(window, IDC_SUB_BTN) && Enabled(window, IDOK); })) << "pe:01: arrived";

  ASSERT_EQ(cmdtest::ResourceText(IDS_INK_CANCEL), ItemText(window, IDOK));
  Press(window, IDOK);
  EXPECT_TRUE(WaitForSent("10000005 " + Hex(prncmd::kStopReset, 5)));
  EXPECT_FALSE(Enabled(window, IDOK));
}

// The printer's spooler entry says it works offline while the object lives.
class CScopedOffline {
 public:
  explicit CScopedOffline(const std::wstring& printer) : m_printer(printer) { Set(true); }
  ~CScopedOffline() { Set(false); }

 private:
  void Set(bool offline) {
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(m_printer.c_str()), &handle, &access)) return;
    DWORD needed = 0;
    GetPrinterW(handle, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed != 0 && GetPrinterW(handle, 2, buffer.data(), needed, &needed)) {
      auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
      info->Attributes = offline ? (info->Attributes | PRINTER_ATTRIBUTE_WORK_OFFLINE)
                                 : (info->Attributes & ~PRINTER_ATTRIBUTE_WORK_OFFLINE);
      SetPrinterW(handle, 2, buffer.data(), 0);
    }
    ClosePrinter(handle);
  }
  std::wstring m_printer;
};

// An offline printer: the sub button deletes the first two queued jobs once
// for each job the window follows, then enables the buttons again.
TEST_F(CommandsWindow, OfflineSubButtonDeletesQueuedJobs) {
  spooler.SetQueue({41, 42, 43});
  CScopedOffline offline(printer.Printer());
  scenario.Update("[Nobody]\r\n");  // the printer does not answer
  CWindowRun run(printer, STM_DLGTYPE_DETAIL);
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitFor([&] { return ItemText(window, IDC_SUB_BTN) == cmdtest::ResourceText(IDS_INK_OFFLINE_CANCEL); },
                      30000));
  // One job followed (the host does not know it, so it stays listed).
  AddJob(window);
  Press(window, IDC_SUB_BTN);
  EXPECT_EQ((std::vector<DWORD>{41, 42}), spooler.Deleted());
  EXPECT_EQ((std::vector<DWORD>{43}), spooler.Queue());
  EXPECT_TRUE(Enabled(window, IDC_SUB_BTN));
}

// How to fix: the paper jam's step guide opens over the window, and the
// window reads the status again once it is closed; a status with utility
// help calls the utility library with the printer's names.
TEST_F(CommandsWindow, TroubleShootingOpensTheGuideOrCallsTheUtility) {
  stmtest::ScopedEnvFile utilityJournal(L"SXUTY_JOURNAL", L"suj");
  scenario.Update(printer.Section(Reply(0x00, 0x04), kReplies));
  CWindowRun run(printer, STM_DLGTYPE_DETAIL);
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitFor([&] { return ItemText(window, IDC_STATUS_TITLE) == TitleOfStatus(6); }));
  ASSERT_TRUE(IsWindowVisible(GetDlgItem(window, IDC_TROUBLE_SHOOT_BTN)));
  Click(window, IDC_TROUBLE_SHOOT_BTN);
  HWND guide = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (guide = DialogOfThread(run.ThreadId(), IDC_GUIDE_TEXT)) != nullptr; }));
  wchar_t caption[128] = {};
  GetWindowTextW(guide, caption, 128);
  EXPECT_STREQ(L"Clearing the paper path", caption);
  EXPECT_FALSE(IsWindowEnabled(window)) << "the guide is modal";
  PostMessageW(guide, WM_COMMAND, MAKEWPARAM(IDC_GUIDE_NEXT, BN_CLICKED), 0);
  PostMessageW(guide, WM_COMMAND, MAKEWPARAM(IDC_GUIDE_CANCEL, BN_CLICKED), 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(guide) && IsWindowEnabled(window); }));
  EXPECT_TRUE(utilityJournal.Lines().empty());

  // Status 19: the utility's help (local printer: the program).
  scenario.Update(printer.Section(Reply(0x08, -1), kReplies));
  ASSERT_TRUE(WaitFor([&] { return ItemText(window, IDC_STATUS_TITLE) == TitleOfStatus(19); }));
  Press(window, IDC_TROUBLE_SHOOT_BTN);
  // (The status's classification asked UtIsSupportTypeW already.)
  const std::string names = " " + printer.AnsiPrinter() + "|" + printer.AnsiPrinter() + "|LPT1:|SX-100";
  EXPECT_TRUE(utilityJournal.WaitForLine([&](const std::string& line) {
    return line.rfind("UtInkReplacementW" + names, 0) == 0;
  }));
}

// Tips fold and unfold in the progress view, remembered in the monitoring
// key.
TEST_F(CommandsWindow, TipsFoldAndUnfold) {
  printer.SetKeyValue(L"DisplayTips", 1);
  auto run = StartPrinting(Printing());
  HWND window = run->Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitForJob(window));
  ASSERT_TRUE(IsWindowVisible(GetDlgItem(window, IDC_TIPS_BTN)));
  RECT before{}, after{};
  GetWindowRect(window, &before);
  Click(window, IDC_TIPS_BTN);
  ASSERT_TRUE(WaitFor([&] { return printer.KeyValue(L"DisplayTips") == 0; }));
  GetWindowRect(window, &after);
  EXPECT_LT(after.bottom - after.top, before.bottom - before.top) << "the tip row folded away";
  Press(window, IDC_TIPS_BTN);
  EXPECT_EQ(1u, printer.KeyValue(L"DisplayTips"));
  GetWindowRect(window, &after);
  EXPECT_EQ(before.bottom - before.top, after.bottom - after.top);
}

// Help opens the driver's help file at the current tip's context; while its
// window shows, the close button only hides the status window.
TEST_F(CommandsWindow, HelpOpensTheDriversHelpFile) {
  CWindowRun run(printer, STM_DLGTYPE_DETAIL);
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitFor([&] { return ItemText(window, IDC_STATUS_TITLE) == TitleOfStatus(1); }));
  HWND helpWindow = CreateWindowExW(0, L"STATIC", L"help", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  opener.SetHelpWindow(helpWindow);
  Press(window, IDC_TIP_HELP_BTN);
  const std::vector<std::wstring> opened = opener.Opened();
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ(0u, opened[0].rfind(L"htmlhelp ", 0));
  EXPECT_NE(std::wstring::npos, opened[0].find(L"\\td_cmdwin_help.chm 200")) << stmtest::ToAnsi(opened[0]);
  Press(window, IDOK);
  EXPECT_EQ(4, ShownType(window)) << "hidden while the help shows";
  EXPECT_FALSE(run.Ended(0));
  DestroyWindow(helpWindow);
}

// The support button opens the driver's support address after the
// question the model asks for.
TEST_F(CommandsWindow, SupportOpensTheAddressAfterTheQuestion) {
  CRegistryKey support;
  const std::wstring key = L"software\\VELMO\\" + printer.Driver() + L" TS_URL";
  ASSERT_TRUE(support.Create(HKEY_LOCAL_MACHINE, (key + L"\\E").c_str()));
  ASSERT_TRUE(support.WriteString(L"TSupportURL", L"https://support.example/sx"));
  CWindowRun run(printer, STM_DLGTYPE_DETAIL);
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(IsWindowVisible(GetDlgItem(window, IDC_SUPPORT_BTN)));
  Click(window, IDC_SUPPORT_BTN);
  const cmdtest::CMessageBoxSeen box =
      cmdtest::AnswerMessageBox(cmdtest::WaitForDialogOfThread(run.ThreadId(), 0, window), IDYES);
  EXPECT_EQ(cmdtest::ResourceText(IDS_SUPPORT_QUESTION), box.text);
  ASSERT_TRUE(WaitFor([&] { return !opener.Opened().empty(); }));
  EXPECT_EQ((std::vector<std::wstring>{L"document https://support.example/sx"}), opener.Opened());
  run.Close();
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
}

// The front-end button starts the driver's front-end with a command file
// that names the printer and this window.
TEST_F(CommandsWindow, FrontEndButtonStartsTheFrontEnd) {
  stmtest::ScopedProgramJournal programs;
  CWindowRun run(printer, STM_DLGTYPE_DETAIL);
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  Click(window, IDC_BTN_FRONTEND);
  ASSERT_TRUE(programs.WaitForLines(1));
  const stmtest::ProgramStart start = programs.Starts().at(0);
  EXPECT_EQ("statrun.exe", start.program);
  const std::wstring handle = std::to_wstring(static_cast<int32_t>(reinterpret_cast<INT_PTR>(window)));
  EXPECT_NE(std::wstring::npos, start.commandFileText.find(L"/HWND \"" + handle + L"\""))
      << stmtest::ToAnsi(start.commandFileText);
  EXPECT_NE(std::wstring::npos, start.commandFileText.find(L"/SPL"));
}

// The service call message shows what the driver stored for the printer.
TEST_F(CommandsWindow, ServiceCallShowsTheStoredMessage) {
  CRegistryKey data;
  ASSERT_TRUE(data.Create(HKEY_CURRENT_USER, kStmDataKey));
  ASSERT_TRUE(data.WriteString(printer.Printer().c_str(), L"Call for service: E-41."));
  CWindowRun run(printer, STM_DLGTYPE_DETAIL);
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_SERVICE_CALL, BN_CLICKED), 0);
  const cmdtest::CMessageBoxSeen box =
      cmdtest::AnswerMessageBox(cmdtest::WaitForDialogOfThread(run.ThreadId(), 0, window), IDOK);
  EXPECT_EQ(L"Call for service: E-41.", box.text);
  EXPECT_EQ(L"Service Call Error!", box.caption);
  data.DeleteValue(printer.Printer().c_str());
}

}  // namespace
}  // namespace detailtest
