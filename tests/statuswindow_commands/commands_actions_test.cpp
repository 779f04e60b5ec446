// What the status window's help buttons start, each called as the window
// calls it: troubleshooting with the kit's utility library (its journal),
// documents and help files through a recording opener, the support
// address with its question and failure messages, the front-end with its
// command file (the kit's recording stand-in), and the service call
// message. Message boxes are answered from the test's thread while the
// action runs on a thread of its own.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/status/printerstatus.h"
#include "core/statuswindow/supportaddress.h"
#include "core/statuswindow/frontendstart.h"
#include "core/statuswindow/servicecall.h"
#include "core/statuswindow/statusres.h"
#include "core/statuswindow/supportopen.h"
#include "core/statuswindow/tiphelp.h"
#include "core/statuswindow/troubleshoot.h"
#include "foundation/baseinfo.h"
#include "foundation/cmdcatalogue.h"
#include "foundation/settings.h"
#include "foundation/shellopen.h"
#include "tests/statuswindow_commands/commands_util.h"
#include "tests/support/export_thread.h"
#include "tests/support/gui_harness.h"
#include "tests/support/program_journal.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_driver.h"
#include "tests/support/vprinter_fixture.h"

namespace {

namespace gui = stmtest::gui;
using cmdtest::CRecordingOpener;
using stmtest::CExportThread;

// The printer information record of the sample printer, with a utility
// library of the test's folder.
class ScopedRecord {
 public:
  // Fills the shared printer record with the sample names. An empty utility name gives an empty
  // library path rather than the bare program folder, so the no-library case really has no path.
  explicit ScopedRecord(const std::wstring& utility) {
    CBaseInfo& record = BaseInfo();
    CopyToFixedText(L"Sample Inkjet Local", record.m_szPrinterName, kMaxText);
    CopyToFixedText(L"Sample Inkjet Driver", record.m_szDriverName, kMaxText);
    CopyToFixedText(L"USB001", record.m_szPortName, kMaxText);
    CopyToFixedText(L"SX-100", record.m_szModelID, kMaxText);
    CopyToFixedText(utility.empty() ? std::wstring() : stmtest::ProgramFolder() + utility, record.m_szUtilityPath,
                    kMaxText);
  }
  // Only the first character of each field is cleared, which is enough to leave every text empty
  // for the next test that reads the shared record.
  ~ScopedRecord() {
    CBaseInfo& record = BaseInfo();
    record.m_szPrinterName[0] = record.m_szDriverName[0] = record.m_szPortName[0] = L'\0';
    record.m_szModelID[0] = record.m_szUtilityPath[0] = L'\0';
  }
};

// Each kind calls its own export with the four record names joined by "|". Only the window kind
// appends its parameter, in decimal: 0x1234 becomes "|4660". The same parameter 7 leaves no trace
// in the other kinds' lines.
TEST(TroubleShooting, EachKindCallsItsUtilityExportWithTheRecordsNames) {
  stmtest::ScopedEnvFile utilityJournal(L"SXUTY_JOURNAL", L"suj");
  ScopedRecord record(L"sxuty.dll");
  CRecordingOpener opener;
  const std::string names = "Sample Inkjet Local|Sample Inkjet Driver|USB001|SX-100";
  struct Case {
    int kind;
    WORD parameter;
    std::string line;
  } cases[] = {
      {kTroubleInkReplacementProgram, 7, "UtInkReplacementW " + names},
      {kTroubleInkReplacementWindow, 0x1234, "WndInkReplacementW " + names + "|4660"},
      {kTroubleSetupProgram, 7, "UtSetupfromStmW " + names},
      {kTroublePaperJamWindow, 7, "WndMethodPaperJamW " + names},
  };
  // The journal is cleared per case, so each case must produce exactly one line of its own.
  for (const Case& c : cases) {
    utilityJournal.Clear();
    CTroubleRecord trouble;
    trouble.kind = c.kind;
    trouble.parameter = c.parameter;
    // RunTroubleShooting hands back the kind it was given, whatever the utility did.
    EXPECT_EQ(c.kind, RunTroubleShooting(nullptr, trouble, nullptr));
    EXPECT_EQ((std::vector<std::string>{c.line}), utilityJournal.Lines()) << c.kind;
  }
  // Utility kinds go through the library alone and never reach the opener.
  EXPECT_TRUE(opener.Opened().empty());
  // The library is loaded for the call only.
  EXPECT_EQ(nullptr, GetModuleHandleW((stmtest::ProgramFolder() + L"sxuty.dll").c_str()));
}

// Covers three library paths: one whose call leaves no journal line, an empty path, and a file
// that does not exist. In each case the call still returns the kind and writes nothing to the
// journal.
TEST(TroubleShooting, MissingLibraryOrExportDoesNothing) {
  stmtest::ScopedEnvFile utilityJournal(L"SXUTY_JOURNAL", L"suj");
  for (const wchar_t* utility : {L"sxuty_windows.dll", L"", L"no_such_utility.dll"}) {
    ScopedRecord record(utility);
    CTroubleRecord trouble;
    trouble.kind = kTroubleSetupProgram;
    EXPECT_EQ(kTroubleSetupProgram, RunTroubleShooting(nullptr, trouble, nullptr));
  }
  EXPECT_TRUE(utilityJournal.Lines().empty());
}

// Kind 1 opens its target as a document or address and nothing else: no
// verb, no parameters.
TEST(TroubleShooting, TargetTextOpensAsADocument) {
  // While it lives, the opener receives every document open, so nothing really opens.
  CRecordingOpener opener;
  CTroubleRecord trouble;
  trouble.kind = kTroubleDocument;
  trouble.target = L"C:\\guides\\paper jam.htm";
  EXPECT_EQ(kTroubleDocument, RunTroubleShooting(nullptr, trouble, nullptr));
  // An empty target is run too, but the final list holds one entry, so an empty target opens
  // nothing.
  trouble.target.clear();
  RunTroubleShooting(nullptr, trouble, nullptr);
  // kTroubleNone ignores a target that is set, and still returns its kind.
  trouble.kind = kTroubleNone;
  trouble.target = L"C:\\guides\\ignored.htm";
  EXPECT_EQ(kTroubleNone, RunTroubleShooting(nullptr, trouble, nullptr));
  EXPECT_EQ((std::vector<std::wstring>{L"document C:\\guides\\paper jam.htm"}), opener.Opened());
}

// A driver whose data file names its help file through the model's
// "VifHelpFile" key, and whose own help file the spooler reports.
class TipHelp : public ::testing::Test {
 protected:
  // Installs a test driver on LPT1: with both help files as driver files. Each case varies the
  // data lines and the help file the spooler reports.
  struct Driver {
    explicit Driver(const std::string& name, const std::string& dataLines, const std::string& helpFile)
        : driver(name, "", L"LPT1:", dataLines,
                 {{"td_tiphelp_manual.chm", "help"}, {"td_tiphelp_manual.hlp", "help"}}, std::wstring(), helpFile) {}
    stmtest::ScopedTestDriver driver;
  };
  // Rewrites models.ini with an [SX-100] section holding the case's lines, so no earlier case's
  // key survives.
  std::wstring ModelFile(const std::string& lines) {
    const std::wstring path = scratch.File(L"models.ini");
    scratch.Write(L"models.ini", "[SX-100]\r\n" + lines);
    return path;
  }

  stmtest::ScratchDir scratch{L"sth"};
  CRecordingOpener opener;
};

// The help text is parsed as a context. "0x1f" becomes 31, the bad hex "0x1G" becomes 0, and "-3"
// opens nothing. A key that names a missing file falls back to the driver's own help, and no help
// file at all opens nothing.
TEST_F(TipHelp, HelpFileFromTheDataFileKeyElseTheDriversOwn) {
  struct Case {
    const char* what;
    std::string modelLines;
    std::string dataLines;
    std::string driverHelp;
    std::wstring help;
    std::wstring opened;  // suffix of what opened, "" nothing
  } cases[] = {
      {"chm by the key", "VifHelpFile=TipHelp\r\n", "TipHelp=td_tiphelp_manual.chm\r\n", "", L"0x1f",
       L"td_tiphelp_manual.chm 31"},
      {"hlp by the key", "VifHelpFile=TipHelp\r\n", "TipHelp=td_tiphelp_manual.hlp\r\n", "", L"2402",
       L"td_tiphelp_manual.hlp 2402"},
      {"key names a missing file: the driver's", "VifHelpFile=TipHelp\r\n", "TipHelp=td_tiphelp_gone.chm\r\n",
       "td_tiphelp_driver.chm", L"12", L"td_tiphelp_driver.chm 12"},
      {"no key: the driver's", "", "", "td_tiphelp_driver.chm", L"0x1G", L"td_tiphelp_driver.chm 0"},
      {"no help file at all", "VifHelpFile=TipHelp\r\n", "", "", L"12", L""},
      {"negative context", "VifHelpFile=TipHelp\r\n", "TipHelp=td_tiphelp_manual.chm\r\n", "", L"-3", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The driver is rebuilt per case so its data lines and help file match that case.
    Driver driver("Tip Help Test", c.dataLines, c.driverHelp);
    ASSERT_TRUE(driver.driver.Ok());
    opener.Clear();
    OpenTipHelp(c.help, ModelFile(c.modelLines), L"SX-100", driver.driver.Printer());
    const std::vector<std::wstring> opened = opener.Opened();
    if (c.opened.empty()) {
      EXPECT_TRUE(opened.empty());
      continue;
    }
    ASSERT_EQ(1u, opened.size());
    // A .chm file is expected through HTML Help, anything else through WinHelp.
    const bool html = c.opened.find(L".chm") != std::wstring::npos;
    EXPECT_EQ(0u, opened[0].rfind(html ? L"htmlhelp " : L"winhelp ", 0)) << stmtest::ToAnsi(opened[0]);
    // The leading backslash makes the check match the file name at the end of a full path.
    EXPECT_NE(std::wstring::npos, opened[0].find(L"\\" + c.opened)) << stmtest::ToAnsi(opened[0]);
  }
}

// Enters the test desktop once for the suite, where the message boxes of these tests appear.
class Support : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gui::EnterTestDesktop(); }
  CRecordingOpener opener;
};

// A shell result of 42 counts as success and shows no box. The two failure results show the
// failure text followed by " 3" for a key file and " 4" for a URL.
TEST_F(Support, OpensTheAddressAndShowsTheSourceOnFailure) {
  struct Case {
    SupportSource source;
    INT_PTR shellResult;
    const wchar_t* suffix;  // of the failure text; null: no message
  } cases[] = {
      {SupportSource::kKeyFile, 42, nullptr},
      {SupportSource::kKeyFile, SE_ERR_FNF, L" 3"},
      {SupportSource::kSupportUrl, SE_ERR_NOASSOC, L" 4"},
  };
  const std::wstring failure = cmdtest::ResourceText(IDS_SUPPORT_FAILURE);
  for (const Case& c : cases) {
    opener.Clear();
    opener.SetResult(c.shellResult);
    // The action runs on its own thread because its message box blocks until the test thread
    // answers it.
    CExportThread run([&] { return OpenSupportAddress(nullptr, gui::SampleResources(), L"C:\\solver\\key.psk", c.source,
                                                  false) ? 1 : 0; });
    if (c.suffix != nullptr) {
      // Answering IDOK closes the box, which lets the action's thread return.
      const cmdtest::CMessageBoxSeen box = cmdtest::AnswerMessageBox(run.Dialog(), IDOK);
      EXPECT_EQ(failure + c.suffix, box.text);
      EXPECT_EQ(cmdtest::ResourceText(IDS_SUPPORT_CAPTION), box.caption);
    }
    ASSERT_TRUE(run.Ended());
    // The action reports true only when the shell call succeeded.
    EXPECT_EQ(c.suffix == nullptr ? 1 : 0, run.Result());
    // The address is handed to the opener even when the shell result is a failure.
    EXPECT_EQ((std::vector<std::wstring>{L"document C:\\solver\\key.psk"}), opener.Opened());
  }
}

// With "SupportDialog" = 1 a URL opens only after a yes; a key file never
// asks.
TEST_F(Support, QuestionBeforeAUrl) {
  // IDNO comes first, then IDYES, so both answers are checked in one test.
  for (const int answer : {IDNO, IDYES}) {
    opener.Clear();
    CExportThread run([&] { return OpenSupportAddress(nullptr, gui::SampleResources(), L"https://support.example/sx",
                                                  SupportSource::kSupportUrl, true) ? 1 : 0; });
    const cmdtest::CMessageBoxSeen box = cmdtest::AnswerMessageBox(run.Dialog(), answer);
    EXPECT_EQ(cmdtest::ResourceText(IDS_SUPPORT_QUESTION), box.text);
    EXPECT_EQ(cmdtest::ResourceText(IDS_SUPPORT_QUESTION_CAPTION), box.caption);
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(answer == IDYES ? 1 : 0, run.Result());
    // A no opens nothing and returns false; a yes opens the URL once and returns true.
    EXPECT_EQ(answer == IDYES ? 1u : 0u, opener.Opened().size());
  }
  // A key file with the question flag set shows no box, so the thread ends without an answer.
  CExportThread keyFile([&] {
    return OpenSupportAddress(nullptr, gui::SampleResources(), L"C:\\solver\\key.psk", SupportSource::kKeyFile, true)
               ? 1 : 0;
  });
  ASSERT_TRUE(keyFile.Ended());
  EXPECT_EQ(1, keyFile.Result());
}

// The address the window finds at start-up: a problem-solver key file that
// exists (sub-key "E" first, then the others), else the support URL; the
// 32-bit view when the native one lacks the key.
TEST(SupportAddress, ExistingKeyFileElseTheUrlInEitherView) {
  const std::wstring driver = L"Support Lookup Driver";
  stmtest::ScratchDir scratch(L"sal");
  const std::wstring keyFile = scratch.File(L"solver.psk");
  stmtest::WriteFileBytes(keyFile, "key");
  const std::wstring missing = scratch.File(L"gone.psk");
  // Deletes every sub-key before its parent, in both the native view (0) and the 32-bit view.
  // Deleting a key that is absent just fails, and that failure is ignored.
  auto clear = [&] {
    for (const REGSAM view : {REGSAM{0}, REGSAM{KEY_WOW64_32KEY}}) {
      for (const std::wstring& path : {ProblemSolverKeyPath(driver), SupportUrlKeyPath(driver)}) {
        for (const wchar_t* sub : {L"\\E", L"\\A", L"\\Z", L""})
          RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (path + sub).c_str(), view, 0);
      }
    }
  };
  // An ASSERT inside this void lambda only leaves the lambda: the failure is recorded, but the
  // case still runs.
  auto set = [&](const std::wstring& path, const wchar_t* sub, const wchar_t* name, const std::wstring& value,
                 REGSAM view) {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, (path + L"\\" + sub).c_str(), nullptr, kRegFullAccess | view));
    ASSERT_TRUE(key.WriteString(name, value.c_str()));
  };
  struct Case {
    const char* what;
    std::function<void()> keys;
    SupportSource source;
    std::wstring address;
  } cases[] = {
      {"nothing", [] {}, SupportSource::kNone, L""},
      {"key file of E missing, another sub-key's exists",
       [&] {
         set(ProblemSolverKeyPath(driver), L"E", L"KeyFile", missing, 0);
         set(ProblemSolverKeyPath(driver), L"Z", L"KeyFile", keyFile, 0);
         set(SupportUrlKeyPath(driver), L"E", L"TSupportURL", L"https://support.example/e", 0);
       },
       SupportSource::kKeyFile, keyFile},
      {"no key file exists: the URL",
       [&] {
         set(ProblemSolverKeyPath(driver), L"E", L"KeyFile", missing, 0);
         set(SupportUrlKeyPath(driver), L"A", L"TSupportURL", L"https://support.example/a", 0);
       },
       SupportSource::kSupportUrl, L"https://support.example/a"},
      {"both in the 32-bit view only",
       [&] {
         set(ProblemSolverKeyPath(driver), L"E", L"KeyFile", keyFile, KEY_WOW64_32KEY);
         set(SupportUrlKeyPath(driver), L"E", L"TSupportURL", L"https://support.example/32", KEY_WOW64_32KEY);
       },
       SupportSource::kKeyFile, keyFile},
      {"URL in the 32-bit view only",
       [&] { set(SupportUrlKeyPath(driver), L"E", L"TSupportURL", L"https://support.example/32", KEY_WOW64_32KEY); },
       SupportSource::kSupportUrl, L"https://support.example/32"},
  };
  // Each case starts from a registry that clear() has emptied, so no earlier case's keys decide
  // the lookup.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    c.keys();
    const CSupportAddress found = FindSupportAddress(driver);
    EXPECT_EQ(c.source, found.source);
    EXPECT_EQ(c.address, found.address);
  }
  // Clears again after the last case so the machine keys do not outlive the test.
  clear();
}

// Only SupportDialog=1 asks the question. The value 2 and a model without a section both give
// false.
TEST(SupportQuestion, ReadFromTheModelSection) {
  stmtest::ScratchDir scratch(L"sts");
  const std::wstring models = scratch.File(L"models.ini");
  stmtest::WriteFileBytes(models, "[SX-100]\r\nSupportDialog=1\r\n[SX-200]\r\nSupportDialog=2\r\n");
  EXPECT_TRUE(SupportQuestionWanted(models, L"SX-100"));
  EXPECT_FALSE(SupportQuestionWanted(models, L"SX-200"));
  EXPECT_FALSE(SupportQuestionWanted(models, L"SX-300"));
}

// The fake window handle 0x1A2B4 is 65536 + 40960 + 512 + 176 + 4 = 107188, and that decimal
// number must appear in the command file.
TEST(FrontEnd, StartsTheDriversFrontEndWithACommandFile) {
  stmtest::ScopedProgramJournal programs;
  const HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1A2B4));
  ASSERT_TRUE(StartFrontEnd(L"Sample Inkjet Local", L"Sample Inkjet Driver", L"SX-100", window));
  // The program start is journaled asynchronously, so the test waits for the first line.
  ASSERT_TRUE(programs.WaitForLines(1));
  const stmtest::ProgramStart start = programs.Starts().at(0);
  EXPECT_EQ("statrun.exe", start.program);
  EXPECT_EQ(CmdTextFrontEndButtons(L"Sample Inkjet Local", L"Sample Inkjet Driver", L"SX-100", 0x1A2B4),
            start.commandFileText);
  EXPECT_NE(std::wstring::npos, start.commandFileText.find(L"107188")) << "the window handle in decimal";
  // PROGRAM /FU "FILE", the program quoted as the system quotes it.
  EXPECT_NE(std::wstring::npos, start.commandLine.find(L" /FU \"" + start.commandFile + L"\""));
}

// A front-end that cannot start leaves no command file behind.
TEST(FrontEnd, AFailedStartDeletesTheCommandFile) {
  // The driver's front-end file holds plain text, so starting it as a program fails.
  stmtest::ScopedTestDriver driver("Front End Broken", "REGENTER=DRV,V_SRUN,DRIVERDIR + \"\\td_frontend.exe\"\r\n",
                                   L"LPT1:", "", {{"td_frontend.exe", "not a program"}});
  ASSERT_TRUE(driver.Ok());
  // The two snapshots of the V_S*.tmp files must match, so the failed start deletes the command
  // file it wrote.
  const std::vector<std::wstring> before = cmdtest::CommandFilesInTemp();
  EXPECT_FALSE(StartFrontEnd(driver.Printer(), driver.Driver(), L"SX-100", nullptr));
  EXPECT_EQ(before, cmdtest::CommandFilesInTemp());
}

TEST(ServiceCall, ShowsTheStoredTextWhenThereIsOne) {
  gui::EnterTestDesktop();
  const std::wstring printer = L"Service Call Printer";
  CRegistryKey key;
  // Removes any earlier value so the first call finds nothing stored.
  ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kStmDataKey));
  key.DeleteValue(printer.c_str());
  // With nothing stored, no box is shown, which is why this call can run on the test's own thread.
  EXPECT_FALSE(ShowServiceCall(nullptr, printer)) << "nothing stored";

  ASSERT_TRUE(key.WriteString(printer.c_str(), L"Service required. Code E-12."));
  CExportThread run([&] { return ShowServiceCall(nullptr, printer) ? 1 : 0; });
  const cmdtest::CMessageBoxSeen box = cmdtest::AnswerMessageBox(run.Dialog(), IDOK);
  EXPECT_EQ(L"Service required. Code E-12.", box.text);
  EXPECT_EQ(L"Service Call Error!", box.caption);
  // The box must carry the system's information icon.
  EXPECT_TRUE(box.information);
  ASSERT_TRUE(run.Ended());
    EXPECT_EQ(1, run.Result());
  key.DeleteValue(printer.c_str());
}

}  // namespace
