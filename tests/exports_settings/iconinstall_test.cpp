// PrIconInstall: the tray agents of a driver's printers after its
// installation, one installation at a time across processes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/include/monicore.h"
#include "foundation/cmdstart.h"
#include "foundation/scopedwin.h"
#include "tests/support/export_thread.h"
#include "tests/support/program_journal.h"
#include "tests/support/trace_log.h"
#include "tests/support/tray_driver.h"

namespace {

// This test program is named as the driver's companion, and statrun.exe is the agent started on
// install.
stmtest::TrayDriverSetup InstallSetup() {
  stmtest::TrayDriverSetup setup;
  setup.agentProgram = stmtest::BuildFile(L"statrun.exe");
  setup.companion = OwnProgramPath();
  return setup;
}

class IconInstall : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(printer.Ok()); }

  static inline stmtest::CTrayDriver printer{"Icon Install Printer", InstallSetup()};
  stmtest::CScopedMachineKey inkOrder{L"Software\\VELMO\\Icon Install Printer IO_URL"};
  stmtest::ScopedProgramJournal programs;
};

TEST_F(IconInstall, RegistersAndStartsTheAgentOfThePrinter) {
  // 1 is the success result here. The third argument is null, and the agent's command file is
  // expected to carry /I.
  EXPECT_EQ(1, PrIconInstall(printer.Printer().c_str(), printer.Driver().c_str(), nullptr));
  EXPECT_FALSE(printer.RunValue().empty());
  ASSERT_TRUE(programs.WaitForLines(1));
  EXPECT_NE(std::wstring::npos, programs.Starts().at(0).commandFileText.find(L"/I")) << "the installation start";
}

// While another installation holds the guard, a second one waits for it
// instead of running alongside.
TEST_F(IconInstall, ASecondInstallationWaitsForTheFirst) {
  stmtest::ScopedTraceLog trace(L"sii");
  // The test creates and owns the same named mutex the export waits on, so the export blocks until
  // ReleaseMutex below, which must run on this same thread.
  CScopedHandle guard(CreateMutexW(nullptr, TRUE, L"Tesk StartCallingIcon /I"));
  ASSERT_TRUE(guard);
  stmtest::CExportThread run([&] { return PrIconInstall(printer.Printer().c_str(), printer.Driver().c_str(), nullptr); });
  ASSERT_TRUE(stmtest::WaitUntil([&] { return trace.Text().find("waits for another installation") != std::string::npos; }));
  // Ended(0) checks without waiting, confirming the export is still blocked and has started
  // nothing.
  EXPECT_FALSE(run.Ended(0));
  EXPECT_TRUE(programs.Lines().empty());
  ReleaseMutex(guard.Get());
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(1, run.Result());
  EXPECT_TRUE(programs.WaitForLines(1));
}

TEST_F(IconInstall, AnUnknownDriverInstallsNothing) {
  // An unknown driver, or none at all, still returns 1, but no agent is started.
  EXPECT_EQ(1, PrIconInstall(nullptr, L"No Such Driver", nullptr));
  EXPECT_EQ(1, PrIconInstall(nullptr, nullptr, nullptr));
  EXPECT_TRUE(programs.Lines().empty());
}

}  // namespace
