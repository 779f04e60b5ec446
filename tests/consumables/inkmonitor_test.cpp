// The ink monitor policy on the real registry, starting the kit's ink
// monitor stand-in (sxinkmon.exe) that a throw-away driver names, from a
// folder with a blank in its name beside a decoy program.
#include "core/consumables/inkmonitor.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/consumables/icjpkey.h"
#include "foundation/settings.h"
#include "tests/consumables/icjp_fixture.h"
#include "tests/support/program_journal.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_driver.h"
#include "tests/support/test_paths.h"
#include "tests/support/trace_log.h"

namespace {

// The ink monitor program in "<scratch>\Ink Mon\", and a decoy
// "<scratch>\Ink.exe" that an unquoted path would start instead.
class CInkMonFolder {
 public:
  // Puts the program in a folder whose name has a blank and copies a second program to "Ink.exe"
  // one level up. Windows splits an unquoted command line at the first blank and would try
  // "<scratch>\Ink" (so Ink.exe) before "<scratch>\Ink Mon\sxinkmon.exe", so only a quoted path
  // reaches the right program.
  CInkMonFolder() {
    const std::wstring folder = m_dir.File(L"Ink Mon");
    CreateDirectoryW(folder.c_str(), nullptr);
    m_program = folder + L"\\sxinkmon.exe";
    CopyFileW((stmtest::ProgramFolder() + L"sxinkmon.exe").c_str(), m_program.c_str(), FALSE);
    CopyFileW((stmtest::ProgramFolder() + L"statrun.exe").c_str(), m_dir.File(L"Ink.exe").c_str(), FALSE);
  }
  const std::wstring& Program() const { return m_program; }

 private:
  stmtest::ScratchDir m_dir{L"inkmon"};
  std::wstring m_program;
};

// Built on first use and kept for the whole test run, so the folder and its copies are made once
// and the driver and every test see the same path.
const CInkMonFolder& InkMonFolder() {
  static CInkMonFolder folder;
  return folder;
}

// Keeps the low byte of each wide character, so only ASCII text comes through unchanged.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Registered once per process, on first call, with one registry directive that stores the quoted
// full path of the copied program under INKMONITOR_NAME. The first test checks that this path,
// quoted, starts the command line. SetUp asserts Ok() before each test.
stmtest::ScopedTestDriver& MonitorDriver() {
  static stmtest::ScopedTestDriver driver(
      "Ink Monitor Test", "REGENTER=DRV,\"INKMONITOR_NAME\",\"" + Narrow(InkMonFolder().Program()) + "\"\r\n");
  return driver;
}

// Copies each list into the buffer's arrays in order and sets the matching count to the list's
// length, on a buffer first reset by ResetStatusBuff. The default ids 1, 3, 4, 5 are the inks
// InkColourLetters names BK, C, M and Y, so position 1 is cyan. In these tests a warning is 0x10
// plus the ink position: Status({50, 10, 80, 30}, {0x11}) reports ink 1 low at 10 and leads to the
// start "L01".
StatusBuff Status(std::initializer_list<uint8_t> remaining, std::initializer_list<uint8_t> warnings = {},
                  uint8_t errorCode = kStatusNone, std::initializer_list<uint16_t> ids = {1, 3, 4, 5}) {
  StatusBuff s;
  ResetStatusBuff(s);
  s.errorCode = errorCode;
  size_t i = 0;
  for (uint8_t r : remaining) s.inkRemaining[i++] = r;
  s.inkCount = static_cast<uint8_t>(i);
  i = 0;
  for (uint16_t id : ids) s.inkIds[i++] = id;
  s.inkIdCount = static_cast<uint8_t>(i);
  i = 0;
  for (uint8_t w : warnings) s.warnings[i++] = w;
  s.warningCount = static_cast<uint8_t>(i);
  return s;
}

class InkMonitorTest : public icjptest::IcJpFixture {
 public:
  InkMonitorTest() : IcJpFixture(L"Ink Monitor Test") {}

  // The driver must exist before the fixture's own SetUp, which works on that printer.
  // WriteTemplate then gives every test the template that the per-user key is built from.
  void SetUp() override {
    ASSERT_TRUE(MonitorDriver().Ok());
    IcJpFixture::SetUp();
    WriteTemplate(0, 0);
  }

  // Four colours to match the four default ids of Status. A fifth ink in a status lies past this
  // count, and one of the no-show cases checks that its warning starts nothing.
  CInkMonitorTarget Target(const std::wstring& printer = L"Ink Monitor Test") const {
    CInkMonitorTarget t;
    t.printerName = printer;
    t.driverName = L"Ink Monitor Test";
    t.portName = L"LPT1:";
    t.modelId = L"SX-100";
    t.monitorKey = MonitorKey();
    t.inkColorCount = 4;
    return t;
  }
  void Tick(const StatusBuff& s) const { PopupInkMonitor(Target(), &s); }

  std::wstring InkKey(int ink) const { return IcJpInkKey(MonitorKey(), IcJpInkNumber(ink).c_str()); }
  // Returns -2 when the ink's key cannot be opened, so a test can tell a missing key from any
  // stored number.
  int Value(int ink, const wchar_t* name) const {
    CRegistryKey key;
    return key.Open(HKEY_CURRENT_USER, InkKey(ink).c_str()) ? key.ReadNumber(name) : -2;
  }
  // Gives "<no key>" when the ink's key is missing, and "-" when the key exists but has no colour
  // value.
  std::wstring Colour(int ink) const {
    CRegistryKey key;
    return key.Open(HKEY_CURRENT_USER, InkKey(ink).c_str()) ? key.ReadString(kIcJpColor, L"-") : L"<no key>";
  }
  // Creates the key when needed. The ASSERT inside this void helper only leaves the helper, so the
  // calling test goes on after a failed create.
  void SetValue(int ink, const wchar_t* name, DWORD value) const {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, InkKey(ink).c_str()));
    key.WriteDword(name, value);
  }

  // Inks of the pop-ups started so far ("L00", "E02", ...), once `count`
  // were recorded.
  std::vector<std::string> Started(size_t count) const {
    // Waits for `count` journal lines, then builds "program:" plus the one character after `/PS "`
    // and the two after `/X "`; 5 and 4 are the lengths of those markers. A command file holding
    // /PS "E" and /X "01" gives "sxinkmon.exe:E01", and "?" stands for a file without either
    // marker. All starts are listed, not only `count`, so comparing with `count` entries also
    // catches extra starts that had arrived by then.
    EXPECT_TRUE(m_programs.WaitForLines(count)) << "fewer than " << count << " starts";
    std::vector<std::string> inks;
    for (const stmtest::ProgramStart& start : m_programs.Starts()) {
      const std::wstring& t = start.commandFileText;
      const size_t kind = t.find(L"/PS \"");
      const size_t ink = t.find(L"/X \"");
      inks.push_back(start.program + ":" +
                     (kind == std::wstring::npos || ink == std::wstring::npos
                          ? std::string("?")
                          : Narrow(t.substr(kind + 5, 1) + t.substr(ink + 4, 2))));
    }
    return inks;
  }

  // Journal of program starts: for each one, its program, command line, command file path and file
  // text.
  stmtest::ScopedProgramJournal m_programs;
};

TEST_F(InkMonitorTest, ALowInkStartsTheProgramOncePerLevel) {
  stmtest::ScopedTraceLog log(L"imt");
  // Ink 1 (id 3, cyan) is at 10 with its low warning, which gives one low pop-up for position 1.
  Tick(Status({50, 10, 80, 30}, {0x11}));
  ASSERT_EQ(Started(1), (std::vector<std::string>{"sxinkmon.exe:L01"}));
  const stmtest::ProgramStart start = m_programs.Starts().at(0);
  EXPECT_EQ(start.commandFileText,
            L"/PPOP\n /p\"Ink Monitor Test\"\n /d\"Ink Monitor Test\"\n /o\"LPT1:\"\n /m\"SX-100\"\n /PS \"L\"\n"
            L" /X \"01\"\n");
  // Started by its own path, quoted, never the decoy beside the folder.
  EXPECT_EQ(start.commandLine.rfind(L"\"" + InkMonFolder().Program() + L"\" /FU \"", 0), 0u) << Narrow(start.commandLine);
  EXPECT_FALSE(stmtest::FileExists(start.commandFilePath));  // the program took it
  // After the low pop-up the ink's state is 1 and the level that caused it is stored. Every
  // position takes its colour letters from its id.
  EXPECT_EQ(Value(1, kIcJpPopup), 1);
  EXPECT_EQ(Value(1, kIcJpInkRemain), 10);
  EXPECT_EQ(Colour(1), L"C");
  EXPECT_EQ((std::vector<std::wstring>{Colour(0), Colour(2), Colour(3)}),
            (std::vector<std::wstring>{L"BK", L"M", L"Y"}));
  EXPECT_NE(log.Text().find("InkStatus Write Registry Complete"), std::string::npos);

  // The same warning again: shown already. Then the ink runs out: the end
  // pop-up is still allowed, once.
  Tick(Status({50, 10, 80, 30}, {0x11}));
  // Error 5 with ink 1 at 0 is the out-of-ink case and gives one end pop-up, "E01". The identical
  // tick after it starts nothing.
  Tick(Status({50, 0, 80, 30}, {0x11}, 5));
  Tick(Status({50, 0, 80, 30}, {0x11}, 5));
  EXPECT_EQ(Started(2), (std::vector<std::string>{"sxinkmon.exe:L01", "sxinkmon.exe:E01"}));
  EXPECT_EQ(Value(1, kIcJpPopup), 2);
  // A round trip: a third ink's warning is the next start, nothing came between.
  Tick(Status({50, 0, 80, 30}, {0x11, 0x13}, 5));
  EXPECT_EQ(Started(3), (std::vector<std::string>{"sxinkmon.exe:L01", "sxinkmon.exe:E01", "sxinkmon.exe:L03"}));
}

TEST_F(InkMonitorTest, AFullerOrOtherCartridgeReArmsThePopUps) {
  // Ink 0 low at 10 sets its state to 1 and stores 10.
  Tick(Status({10, 50, 50, 50}, {0x10}));
  ASSERT_EQ(Started(1).size(), 1u);
  // Special values are no level: they neither count as fuller nor are stored.
  Tick(Status({0xFB, 50, 50, 50}, {0x10}));
  Tick(Status({0xFF, 50, 50, 50}, {0x10}));
  EXPECT_EQ(Value(0, kIcJpInkRemain), 10);
  EXPECT_EQ(Value(0, kIcJpPopup), 1);
  // Rising from 10 to 100 clears it: the next warning starts the program again.
  Tick(Status({100, 50, 50, 50}));
  EXPECT_EQ(Value(0, kIcJpPopup), 0);
  Tick(Status({10, 50, 50, 50}, {0x10}));
  EXPECT_EQ(Started(2), (std::vector<std::string>{"sxinkmon.exe:L00", "sxinkmon.exe:L00"}));
  // Another colour in the position: its state starts over.
  SetValue(1, kIcJpIsPopup, 1);
  Tick(Status({10, 50, 50, 50}, {}, kStatusNone, {1, 4, 4, 5}));
  EXPECT_EQ(Colour(1), L"M");
  EXPECT_EQ(Value(1, kIcJpIsPopup), 0);
  EXPECT_EQ(Value(1, kIcJpInkRemain), 50);
  EXPECT_EQ(Value(1, kIcJpPopup), 0);
}

// Each case gets a fresh fixture and an empty journal, runs its own preparation and status, then a
// status known to start "L03". If the case's tick had started anything, that start would head the
// list and the comparison would fail.
TEST_F(InkMonitorTest, TicksThatShowNothing) {
  struct Case {
    const char* what;
    std::function<void(InkMonitorTest&)> prepare;
    StatusBuff status;
  } cases[] = {
      {"unknown identifier", nullptr, Status({10, 10, 10, 10}, {0x10, 0x11}, 5, {1, 3, 2, 5})},
      {"switched off by the program",
       [](InkMonitorTest& t) {
         // A first tick at 50 creates ink 0's key, so the switch can be written before the empty
         // tick.
         t.Tick(Status({50, 50, 50, 50}));
         t.SetValue(0, kIcJpIsPopup, 1);
       },
       Status({0, 50, 50, 50}, {0x10}, 5)},
      {"end shown already",
       [](InkMonitorTest& t) {
         // Ink 0 at 0 without an error code starts no end pop-up. Its state is then forced to 2,
         // as if the end pop-up had been shown.
         t.Tick(Status({0, 50, 50, 50}));
         t.SetValue(0, kIcJpPopup, 2);
       },
       Status({0, 50, 50, 50}, {0x10}, 5)},
      {"warning of an ink past the colour count", nullptr, Status({50, 50, 50, 50, 5}, {0x14})},
      {"ink error without an empty ink", nullptr, Status({1, 50, 50, 50}, {}, 5)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Calls the fixture's TearDown and SetUp by hand, so each case starts from a new template and
    // new per-user state. The framework's own TearDown still runs once after the loop.
    TearDown();
    SetUp();
    m_programs.Clear();
    if (c.prepare) c.prepare(*this);
    Tick(c.status);
    // Round trip: the next start is the one this tick provokes.
    SetValue(3, kIcJpPopup, 0);
    Tick(Status({50, 50, 50, 5}, {0x13}));
    EXPECT_EQ(Started(1), (std::vector<std::string>{"sxinkmon.exe:L03"}));
  }
}

TEST_F(InkMonitorTest, NothingWithoutTemplateOrStatusOrWhenSwitchedOff) {
  stmtest::ScopedTraceLog log(L"imt");
  // A null status is refused, with the trace line checked below.
  PopupInkMonitor(Target(), nullptr);
  EXPECT_NE(log.Text().find("Don't Get Status"), std::string::npos);

  CRegistryKey user;
  ASSERT_TRUE(user.Open(HKEY_CURRENT_USER, IcJpUserKey(MonitorKey()).c_str(), kRegFullAccess));
  // With Disable set, even an empty ink 0 with error 5 leaves no ink key behind.
  user.WriteDword(kIcJpDisable, 1);
  Tick(Status({0, 0, 0, 0}, {0x10}, 5));
  EXPECT_EQ(Value(0, kIcJpPopup), -2);  // not even the state is kept
  user.WriteDword(kIcJpDisable, 0);
  user.Close();

  CInkMonitorTarget noDriver = Target();
  noDriver.driverName.clear();
  const StatusBuff low = Status({0, 0, 0, 0}, {0x10}, 5);
  // An empty driver name must start nothing. The single "L03" entry at the end of the test checks
  // that.
  PopupInkMonitor(noDriver, &low);
  // Both keys are removed, so the next tick would have to build the per-user key from the
  // template.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, IcJpTemplateKey(Driver()).c_str());
  RegDeleteTreeW(HKEY_CURRENT_USER, IcJpUserKey(MonitorKey()).c_str());
  Tick(low);  // no template: the per-user key cannot be made
  EXPECT_FALSE(UserKeyExists());

  // With the template back the policy works again, and the one "L03" entry shows that none of the
  // ticks above started a program.
  WriteTemplate(0, 0);
  Tick(Status({50, 50, 50, 5}, {0x13}));
  EXPECT_EQ(Started(1), (std::vector<std::string>{"sxinkmon.exe:L03"}));
}

TEST_F(InkMonitorTest, APopUpOnScreenIsNotStartedAgain) {
  // The program stays running, holding the pop-up's instance mutex.
  const std::wstring holdEvent = L"InkMonHold" + std::to_wstring(GetCurrentProcessId());
  // The variable is set only around the Tick. A started program inherits the environment at its
  // start, so later starts in this test are not held.
  SetEnvironmentVariableW(L"STATRUN_HOLD", holdEvent.c_str());
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, holdEvent.c_str());
  Tick(Status({5, 50, 50, 50}, {0x10}));
  SetEnvironmentVariableW(L"STATRUN_HOLD", nullptr);
  ASSERT_EQ(Started(1).size(), 1u);
  SetValue(0, kIcJpPopup, 0);  // as if the level had risen
  stmtest::ScopedTraceLog log(L"imt");
  // With permission granted again, the running program's mutex alone makes InkMonitorExec return
  // false.
  EXPECT_FALSE(CInkMonitor::InkMonitorExec(Target(), kInkPopupLow, 0));
  EXPECT_NE(log.Text().find("Mutex Find"), std::string::npos);
  // Lets the held program finish.
  SetEvent(release);
  CloseHandle(release);

  // A network printer's name: its backslashes become slashes.
  EXPECT_EQ(InkInstanceName(L"\\\\server\\Ink Jet", L"07"), L"//server/Ink Jet07");
  // A mutex made in this process under the name that InkInstanceName gives for ink 00 of that
  // printer counts as a pop-up on screen too.
  HANDLE shown = CreateMutexW(nullptr, FALSE, L"//server/Ink Jet00");
  log.Clear();
  EXPECT_FALSE(CInkMonitor::InkMonitorExec(Target(L"\\\\server\\Ink Jet"), kInkPopupLow, 0));
  EXPECT_NE(log.Text().find("Mutex Find"), std::string::npos);
  CloseHandle(shown);
}

// In the rows, a switched-off ink blocks everything. State 0 allows both kinds, 1 only the end
// pop-up and 2 neither, while an empty kind is allowed whenever the ink is not switched off.
TEST_F(InkMonitorTest, PopUpPermission) {
  struct Case {
    DWORD isPopup, popup;
    bool low, end, any;
  } cases[] = {
      {0, 0, true, true, true}, {0, 1, false, true, true}, {0, 2, false, false, true}, {1, 0, false, false, false}};
  EXPECT_FALSE(CInkMonitor::IsInkPopupAllowed(Target(), kInkPopupLow, 0));  // no key yet
  for (const Case& c : cases) {
    SetValue(0, kIcJpIsPopup, c.isPopup);
    SetValue(0, kIcJpPopup, c.popup);
    EXPECT_EQ(CInkMonitor::IsInkPopupAllowed(Target(), kInkPopupLow, 0), c.low) << c.popup;
    EXPECT_EQ(CInkMonitor::IsInkPopupAllowed(Target(), kInkPopupEnd, 0), c.end) << c.popup;
    EXPECT_EQ(CInkMonitor::IsInkPopupAllowed(Target(), L"", 0), c.any) << c.popup;
  }
  // An empty printer name is refused, and so is ink 100.
  EXPECT_FALSE(CInkMonitor::IsInkPopupAllowed(Target(L""), kInkPopupLow, 0));
  EXPECT_FALSE(CInkMonitor::IsInkPopupAllowed(Target(), kInkPopupLow, 100));
  // Nothing to start without a kind or a model.
  CInkMonitorTarget noModel = Target();
  noModel.modelId.clear();
  SetValue(0, kIcJpIsPopup, 0);
  SetValue(0, kIcJpPopup, 0);
  EXPECT_FALSE(CInkMonitor::InkMonitorExec(noModel, kInkPopupLow, 0));
  EXPECT_FALSE(CInkMonitor::InkMonitorExec(Target(), L"", 0));
  // The refused starts leave the state at 0.
  EXPECT_EQ(Value(0, kIcJpPopup), 0);
}

TEST(InkColourLetters, KnownInks) {
  EXPECT_STREQ(InkColourLetters(1), L"BK");
  EXPECT_STREQ(InkColourLetters(3), L"C");
  EXPECT_STREQ(InkColourLetters(4), L"M");
  EXPECT_STREQ(InkColourLetters(5), L"Y");
  // Any other id, 0 and 0xFFFF included, has no letters.
  for (uint16_t other : {0, 2, 6, 0x1101, 0xFFFF}) EXPECT_EQ(InkColourLetters(other), nullptr) << other;
}

}  // namespace
