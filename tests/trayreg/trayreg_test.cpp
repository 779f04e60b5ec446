// Tray icon registration against the real registry and spooler: the logon
// entry, the direct and the installation starts of the agent (recorded by the
// kit's stand-in in its place), the monitoring key, and the entry icon rule.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/trayreg/trayreg.h"
#include "foundation/cmdcatalogue.h"
#include "foundation/cmdline.h"
#include "foundation/cmdstart.h"
#include "foundation/runentry.h"
#include "foundation/scopedwin.h"
#include "foundation/settings.h"
#include "kit/spool/kitspool.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/program_journal.h"
#include "tests/support/tray_driver.h"

namespace {

using stmtest::BuildFile;
using stmtest::ScopedProgramJournal;

// Recorder path as compared against Run values and recorded command lines.
std::wstring Recorder() { return BuildFile(L"statrun.exe"); }
std::vector<std::wstring> EntriesNamed(const std::wstring& printer) { return stmtest::MonitoringKeysNamed(printer); }
void DeleteEntries(const std::wstring& printer) { stmtest::DeleteMonitoringKeys(printer); }
std::wstring RunValue(const std::wstring& name) { return ReadRunValue(HKEY_CURRENT_USER, kRunKeyPath, name); }
void DeleteRunValue(const std::wstring& name) {
  CRegistryKey run;
  if (run.Open(HKEY_CURRENT_USER, kRunKeyPath, kRegFullAccess)) run.DeleteValue(name.c_str());
}

// A printer whose tray agent is the recording stand-in and whose companion
// program is this test, with the driver's ink order key in place (so the
// registration does not wait for it).
stmtest::TrayDriverSetup RegistrationSetup() {
  // The recorder as agent makes every agent start appear in the program journal; this program as
  // companion lets StartCallingIcon accept calls made from the tests.
  stmtest::TrayDriverSetup setup;
  setup.agentProgram = Recorder();
  setup.companion = OwnProgramPath();
  setup.modelLines = "TrayIconSelected=1\r\n";
  return setup;
}

std::wstring TempFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  // The buffer holds MAX_PATH plus a terminator; the result is used only as a case-insensitive
  // prefix that command file paths must start with.
  GetTempPathW(MAX_PATH + 1, path);
  return path;
}

CCmdLineFields ReadOptions(const std::wstring& text) {
  CCmdLineFields fields;
  cmdparse::ApplyOptions<wchar_t>(fields, text, true);
  return fields;
}

std::wstring FileText(const std::wstring& path) {
  const auto bytes = stmtest::ReadFileBytes(path);
  if (!bytes) return L"(missing)";
  // The bytes are taken as UTF-16 code units, dropping an odd trailing byte; a missing file gives
  // "(missing)" so comparisons fail with a readable text rather than an empty one.
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes->data()), bytes->size() / sizeof(wchar_t));
}

DWORD EntryValue(const std::wstring& path, const wchar_t* name) {
  CRegistryKey key;
  // 0xDEADBEEF marks a missing key or value, so it cannot be confused with a real stored 0 such as
  // a reset Setting.
  return key.Open(HKEY_CURRENT_USER, path.c_str()) ? key.ReadDword(name, 0xDEADBEEF) : 0xDEADBEEF;
}

class TrayRegistration : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_driver.Ok()); }

  // These pointers stay valid while m_driver lives, which is the whole test body.
  const wchar_t* P() const { return m_driver.Printer().c_str(); }
  const wchar_t* D() const { return m_driver.Driver().c_str(); }
  std::wstring Port() const { return m_driver.Port(); }
  std::wstring M() const { return m_driver.Model(); }

  // Members are built in declaration order, the driver first; the key's name repeats the driver's
  // name and must change with it.
  stmtest::CTrayDriver m_driver{"TrayReg Printer", RegistrationSetup()};
  stmtest::CScopedMachineKey m_inkOrder{L"Software\\VELMO\\TrayReg Printer IO_URL"};
};

// The Run value's parts as the logon start and the agent read them.
TEST(RunEntryTexts, ProgramAgentAndCommandFile) {
  // Cases: a quoted path with spaces; an unquoted path whose agent name differs in case; another
  // program, whose file is still read; a look-alike .bak name without /FU; an unclosed quote,
  // which yields no program; and an empty value.
  const struct {
    const wchar_t* data;
    const wchar_t* program;
    bool agent;
    const wchar_t* file;
  } cases[] = {
      {L"\"C:\\Program Files\\Tesk\\traylet.exe\" /FU \"C:\\T\\V_S1.tmp\" /EF \"HKCU\"",
       L"C:\\Program Files\\Tesk\\traylet.exe", true, L"C:\\T\\V_S1.tmp"},
      {L"C:\\Tesk\\TRAYLET.EXE /FU \"C:\\T\\V_S2.tmp\" /EF \"HKCU\"", L"C:\\Tesk\\TRAYLET.EXE", true,
       L"C:\\T\\V_S2.tmp"},
      {L"C:\\Other\\tool.exe /FU \"C:\\T\\V_S3.tmp\"", L"C:\\Other\\tool.exe", false, L"C:\\T\\V_S3.tmp"},
      {L"\"C:\\x\\traylet.exe.bak\" /Q", L"C:\\x\\traylet.exe.bak", false, L""},
      {L"\"C:\\a b\\traylet.exe /FU", L"", false, L""},
      {L"", L"", false, L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.program, RunValueProgram(c.data)) << c.data;
    EXPECT_EQ(c.agent, StartsTrayAgent(c.data)) << c.data;
    EXPECT_EQ(c.file, RunValueCmdFile(c.data)) << c.data;
  }
  // With an agent given, only program file names are compared, case-insensitively, so statrun.exe
  // in another folder still counts as that agent.
  EXPECT_TRUE(StartsTrayAgent(L"C:\\x\\statrun.exe /FU \"f\"", L"D:\\y\\STATRUN.exe")) << "the caller's agent";
}

// The entry starts the agent by its quoted path with a command file that
// stays; switching on again replaces the file, switching off removes both.
TEST_F(TrayRegistration, LogonEntryIsWrittenReplacedAndRemoved) {
  ASSERT_EQ(1, RegStartupEntry(1, P(), D(), Port().c_str(), M().c_str()));
  const std::wstring first = RunValue(P());
  const std::wstring file = RunValueCmdFile(first);
  // The value is exactly what CmdRunEntryValue builds from the recorder and the command file.
  EXPECT_EQ(CmdRunEntryValue(Recorder(), file), first);
  EXPECT_EQ(L'"', first.front());
  EXPECT_EQ(0, _wcsnicmp(file.c_str(), TempFolder().c_str(), TempFolder().size())) << file;
  CCmdLineFields options = ReadOptions(FileText(file));
  EXPECT_EQ(m_driver.Printer(), options.m_szPrinterName);
  EXPECT_EQ(Port(), options.m_szPortName);
  EXPECT_EQ(M(), options.m_szModelID);

  // Switching on a second time writes a new command file and deletes the one the old value named.
  RegStartupEntry(1, P(), D(), Port().c_str(), M().c_str());
  const std::wstring second = RunValueCmdFile(RunValue(P()));
  EXPECT_NE(file, second);
  EXPECT_FALSE(stmtest::FileExists(file)) << "the replaced entry's file is gone";
  EXPECT_TRUE(stmtest::FileExists(second));

  // Switching off removes both the Run value and its file.
  RegStartupEntry(0, P(), D(), Port().c_str(), M().c_str());
  EXPECT_EQ(L"", RunValue(P()));
  EXPECT_FALSE(stmtest::FileExists(second));
}

// A value of the printer's name that starts another program is not ours:
// switching off keeps it, and no file it names is ever deleted.
TEST_F(TrayRegistration, ForeignValueOfThePrintersNameIsLeftAlone) {
  stmtest::ScratchDir dir(L"trg");
  const std::wstring foreignFile = dir.Write(L"V_S77.tmp", "keep");
  const std::wstring foreign = L"C:\\Other\\tool.exe /FU \"" + foreignFile + L"\"";
  // The foreign value names a file in a scratch folder, which must survive both calls below.
  ASSERT_TRUE(WriteRunValue(m_driver.Printer(), foreign));
  RegStartupEntry(0, P(), D(), Port().c_str(), M().c_str());
  EXPECT_EQ(foreign, RunValue(P()));
  RegStartupEntry(1, P(), D(), Port().c_str(), M().c_str());
  EXPECT_TRUE(stmtest::FileExists(foreignFile));
  // Switching on overwrites the value with an agent entry, though the foreign file stays.
  EXPECT_TRUE(StartsTrayAgent(RunValue(P()), Recorder())) << "switching on takes the name over";
}

TEST_F(TrayRegistration, InstallationEntryNamesTheInstallTimeProgram) {
  // The four-argument overload has no enable flag; its entry names the program GetIconPath gives
  // for the driver and printer, not the recorder.
  RegStartupEntry(P(), D(), Port().c_str(), M().c_str());
  const std::wstring value = RunValue(P());
  const std::wstring file = RunValueCmdFile(value);
  EXPECT_EQ(CmdRunEntryValue(GetIconPath(D(), P()), file), value);
  EXPECT_EQ(CmdTextInstallRunEntry(m_driver.Printer(), Port(), M()), FileText(file));
}

// The direct start hands the agent the command file by its full path; the
// agent (here the recorder, which deletes it like the agent) reads it.
TEST_F(TrayRegistration, DirectStartPassesAFullPathCommandFile) {
  for (int enable : {0, 1}) {
    // A journal per iteration makes Starts().at(0) this iteration's start.
    ScopedProgramJournal programs;
    ASSERT_EQ(1, StartTrayIconExe(enable, P(), D(), Port().c_str(), M().c_str()));
    // The recorder deletes the command file, so its text is read from the journal rather than from
    // disk.
    ASSERT_TRUE(programs.WaitForLines(1));
    const stmtest::ProgramStart start = programs.Starts().at(0);
    EXPECT_EQ(CmdLineWithFile(Recorder(), start.commandFile), start.commandLine);
    EXPECT_EQ(0, _wcsnicmp(start.commandFile.c_str(), TempFolder().c_str(), TempFolder().size()))
        << "full path: " << start.commandFile;
    CCmdLineFields options = ReadOptions(start.commandFileText);
    EXPECT_EQ(m_driver.Printer(), options.m_szPrinterName);
    EXPECT_EQ(Port(), options.m_szPortName);
    EXPECT_EQ(M(), options.m_szModelID);
    // enable 0 asks for removal, so m_fRemove must be 1; enable 1 gives 0.
    EXPECT_EQ(enable == 0 ? 1 : 0, options.m_fRemove);
  }
}

TEST_F(TrayRegistration, InstallationStartCarriesInstallAndRemove) {
  for (DWORD state : {0u, 1u}) {
    ScopedProgramJournal programs;
    ASSERT_EQ(1, ExecuteIcon(P(), D(), M().c_str(), state));
    ASSERT_TRUE(programs.WaitForLines(1));
    // state 0 is passed on as the remove flag, so state 0 means removal.
    EXPECT_EQ(CmdTextInstallStart(m_driver.Printer(), M(), state == 0), programs.Starts().at(0).commandFileText);
  }
}

// The printer's key is found wherever it is, even behind a free index, and
// a new printer takes the lowest free index.
TEST_F(TrayRegistration, MonitoringKeyIsReusedAcrossAGap) {
  CRegistryKey target;
  ASSERT_TRUE(target.Create(HKEY_CURRENT_USER, kPrinterTargetKey));
  unsigned free = 0;
  wchar_t sub[32];
  for (;; ++free) {
    // Indices are written as 16 zero-padded digits; if P...0 to P...2 exist, free ends at 3.
    swprintf(sub, 32, L"P%016u", free);
    CRegistryKey probe;
    if (!probe.Open(target.Handle(), sub)) break;
  }
  auto path = [](unsigned index) {
    wchar_t name[32];
    swprintf(name, 32, L"P%016u", index);
    return std::wstring(kPrinterTargetKey) + L"\\" + name;
  };
  CRegistryKey ours;
  // Our key goes to free + 1, leaving index free empty as a gap before it.
  ASSERT_TRUE(ours.Create(HKEY_CURRENT_USER, path(free + 1).c_str()));
  ours.WriteString(L"Name", P());
  ours.WriteDword(L"Setting", 7);
  ours.WriteDword(L"Timer", 99);
  ours.Close();

  wchar_t found[260] = {};
  // The return value is the length of the found path; the reused key has Setting reset to 0 and
  // Timer to 10.
  EXPECT_EQ(static_cast<int>(path(free + 1).size()), CreateMonitoringReg(P(), found, 260));
  EXPECT_EQ(path(free + 1), found);
  EXPECT_EQ(0u, EntryValue(found, L"Setting"));
  EXPECT_EQ(10u, EntryValue(found, L"Timer"));
  EXPECT_EQ(1u, EntriesNamed(m_driver.Printer()).size());

  const std::wstring other = L"TrayReg Gap Printer";
  // A printer with no key gets the gap at index free, not an index after ours.
  EXPECT_GT(CreateMonitoringReg(other.c_str(), found, 260), 0);
  EXPECT_EQ(path(free), found) << "the lowest free index";
  DeleteEntries(other);
  // An empty printer name yields -1.
  EXPECT_EQ(-1, CreateMonitoringReg(L"", found, 260));
}

// Stale keys go, the printer's key is made and gets the model's defaults.
TEST_F(TrayRegistration, DefaultRegistryCleansUpAndWritesDefaults) {
  CRegistryKey stale, empty;
  // A stale printer key whose Name names no printer, and a port key with no values at all, should
  // both be removed by CreateDefaultRegistry.
  ASSERT_TRUE(stale.Create(HKEY_CURRENT_USER, (std::wstring(kPrinterTargetKey) + L"\\P9999999999999990").c_str()));
  stale.WriteString(L"Name", L"TrayReg Printer That Never Was");
  stale.Close();
  ASSERT_TRUE(empty.Create(HKEY_CURRENT_USER, (std::wstring(kPortTargetKey) + L"\\P9999999999999991").c_str()));
  empty.Close();

  EXPECT_EQ(1, CreateDefaultRegistry(P(), D(), M().c_str(), Port().c_str()));
  CRegistryKey gone;
  EXPECT_FALSE(gone.Open(HKEY_CURRENT_USER, (std::wstring(kPrinterTargetKey) + L"\\P9999999999999990").c_str()));
  EXPECT_FALSE(gone.Open(HKEY_CURRENT_USER, (std::wstring(kPortTargetKey) + L"\\P9999999999999991").c_str()));
  const std::vector<std::wstring> entries = EntriesNamed(m_driver.Printer());
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ(1u, EntryValue(entries[0], L"TrayIconEnable"));
  EXPECT_EQ(1u, EntryValue(entries[0], L"TrayIconSelected"));
  // state starts at 7 so the check proves GetTrayIconInfo wrote it; an unknown printer returns 0.
  DWORD state = 7;
  EXPECT_EQ(1, GetTrayIconInfo(P(), &state));
  EXPECT_EQ(1u, state);
  EXPECT_EQ(0, GetTrayIconInfo(L"TrayReg Printer That Never Was", &state));
}

// Every printer of the driver whose companion program calls gets its key,
// its entry and a started agent; a printer option picks one of them.
TEST_F(TrayRegistration, InstallationRegistersEveryPrinterOfTheDriver) {
  const std::wstring second = m_driver.Printer() + L" 2";
  // The second printer shares the driver, on port FILE:; 0 from AddPrinter is success.
  ASSERT_EQ(0u, kitspool::AddPrinter(second, m_driver.Driver(), L"FILE:"));
  struct Cleanup {
    std::wstring printer;
    ~Cleanup() {
      DelOldIconRegFile(HKEY_CURRENT_USER, kRunKeyPath, printer, Recorder());
      DeleteRunValue(printer);
      DeleteEntries(printer);
      kitspool::DeletePrinter(printer);
    }
  } cleanup{second};

  {
    ScopedProgramJournal programs;
    // With no printer option and no model, every printer of the driver is registered and started,
    // so two starts are awaited.
    EXPECT_EQ(1, StartCallingIcon(nullptr, D(), nullptr));
    ASSERT_TRUE(programs.WaitForLines(2));
    std::vector<std::wstring> started;
    // Names are gathered from the command files because the order of the two starts is not fixed.
    for (const auto& start : programs.Starts()) started.push_back(ReadOptions(start.commandFileText).m_szPrinterName);
    EXPECT_EQ(2u, started.size());
    for (const std::wstring& printer : {m_driver.Printer(), second}) {
      EXPECT_EQ(1u, EntriesNamed(printer).size()) << printer;
      EXPECT_TRUE(StartsTrayAgent(RunValue(printer), Recorder())) << printer;
      EXPECT_NE(std::find(started.begin(), started.end(), printer), started.end()) << printer;
    }
  }
  {
    ScopedProgramJournal programs;
    // The option is split at the comma with one whitespace character before it dropped, so it
    // picks the second printer.
    const std::wstring option = second + L" , on FILE:";
    EXPECT_EQ(1, StartCallingIcon(option.c_str(), D(), M().c_str()));
    ASSERT_TRUE(programs.WaitForLines(1));
    EXPECT_EQ(CmdTextInstallStart(second, M(), false), programs.Starts().at(0).commandFileText);
    EXPECT_EQ(1u, programs.Starts().size());
  }
}

TEST_F(TrayRegistration, OnlyTheDriversCompanionProgramRegisters) {
  EXPECT_EQ(1, IsMyTargetPrinter(P(), 1));
  EXPECT_EQ(0, IsMyTargetPrinter(L"Sample Inkjet Local", 1));
  EXPECT_EQ(0, IsMyTargetPrinter(L"TrayReg Printer That Never Was", 1));
  ScopedProgramJournal programs;
  const std::wstring before = RunValue(L"Sample Inkjet Local");
  // The call succeeds but leaves that printer's Run value untouched.
  EXPECT_EQ(1, StartCallingIcon(nullptr, L"Sample Inkjet Driver", L"SX-100"));
  EXPECT_EQ(before, RunValue(L"Sample Inkjet Local")) << "not the caller's printer";
  EXPECT_EQ(0, StartCallingIcon(nullptr, L"No Such Driver", nullptr)) << "no model ID";
  // The round trip: a start made now is the first one recorded.
  ASSERT_EQ(1, ExecuteIcon(P(), D(), M().c_str(), 1));
  ASSERT_TRUE(programs.WaitForLines(1));
  EXPECT_EQ(1u, programs.Starts().size());
}

TEST(TrayRegistrationNames, PrinterOptionAndSpoolerName) {
  const struct {
    const wchar_t* option;
    const wchar_t* name;
  } cases[] = {
      {L"Printer A, on USB001", L"Printer A"},
      {L"Printer A ,x", L"Printer A"},
      {L"Printer A\t,x", L"Printer A"},
      {L"Printer A  ,x", L"Printer A "},
      {L"Printer A", L"Printer A"},
      {L",x", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.name, SplitPrinterFriendlyName(c.option)) << c.option;
  // Lookup ignores case and a server prefix and returns the spooler's own spelling; an unknown
  // printer gives an empty name.
  EXPECT_EQ(L"Sample Inkjet Local", GetRealFriendlyName(L"sample inkjet local"));
  EXPECT_EQ(L"Sample Inkjet Local", GetRealFriendlyName(L"\\\\server\\Sample Inkjet Local"));
  EXPECT_EQ(L"", GetRealFriendlyName(L"\\\\server\\No Such Printer"));
}

TEST(TrayRegistrationInkOrder, WaitsForTheDriversKey) {
  const std::wstring key = L"Software\\VELMO\\TrayReg Ink Driver IO_URL";
  CRegistryKey created;
  ASSERT_TRUE(created.Create(HKEY_LOCAL_MACHINE, key.c_str()));
  created.Close();
  EXPECT_TRUE(CheckInkOrderReg(L"TrayReg Ink Driver"));
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
  // Unsigned subtraction keeps the elapsed time right across a tick-count wraparound; 2900 allows
  // some timer slack for three one-second waits.
  const DWORD start = GetTickCount();
  EXPECT_FALSE(CheckInkOrderReg(L"TrayReg Ink Driver"));
  EXPECT_GE(GetTickCount() - start, 2900u) << "three retries, one second apart";
}

// The status window asks once: only with the icon on, no logon entry and
// no entry icon dialog open.
TEST_F(TrayRegistration, EntryIconDialogIsOfferedOnlyWhenItApplies) {
  ScopedProgramJournal programs;
  ASSERT_EQ(1, CreateDefaultRegistry(P(), D(), M().c_str(), Port().c_str()));
  const std::wstring entry = EntriesNamed(m_driver.Printer()).at(0);

  // Any Run value that starts the agent program counts as registered, even with a command file
  // that does not exist.
  ASSERT_TRUE(WriteRunValue(m_driver.Printer(), L"\"C:\\x\\traylet.exe\" /FU \"C:\\x\\V_S1.tmp\""));
  EXPECT_EQ(0, KickEntryIconDialog(P(), D(), Port().c_str(), M().c_str())) << "registered already";
  DeleteRunValue(m_driver.Printer());
  {
    const std::wstring mutexName = kEntryIconDlgMutexPrefix + m_driver.Printer();
    // A mutex named with the prefix and the printer marks an open dialog; the handle closes at the
    // block's end, so later calls see no dialog.
    CScopedHandle dialog(CreateMutexW(nullptr, FALSE, mutexName.c_str()));
    EXPECT_TRUE(IsEntryIconDlgRunning(P()));
    EXPECT_EQ(0, KickEntryIconDialog(P(), D(), Port().c_str(), M().c_str())) << "a dialog is open";
  }
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, entry.c_str(), kRegFullAccess));
  // The monitoring key's TrayIconEnable of 0 means the icon is off; it is set back to 1 before the
  // final call.
  key.WriteDword(L"TrayIconEnable", 0);
  EXPECT_EQ(0, KickEntryIconDialog(P(), D(), Port().c_str(), M().c_str())) << "icon off";
  key.WriteDword(L"TrayIconEnable", 1);

  // With every condition met, exactly one start is recorded, carrying the entry icon dialog's
  // command text.
  EXPECT_EQ(1, KickEntryIconDialog(P(), D(), Port().c_str(), M().c_str()));
  ASSERT_TRUE(programs.WaitForLines(1));
  ASSERT_EQ(1u, programs.Starts().size());
  EXPECT_EQ(CmdTextEntryIconDialog(m_driver.Printer()), programs.Starts()[0].commandFileText);
}

}  // namespace
