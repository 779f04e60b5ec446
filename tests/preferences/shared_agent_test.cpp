// Shared-printer monitoring: check box 208 of the preferences as Windows
// 2000 shows it (the front-end is a copy of stmctl that Wine reports
// version 5.0 to), the agent switched through the set-up program or the
// agent control library with the wait dialog, and the shared-printer
// service that Wine's service manager really installs and removes. The
// service program, set-up program and agent library are the kit's
// recording stand-ins.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "core/comm/checkbid.h"
#include "core/preferences/prefsres.h"
#include "core/preferences/stmenvdlg.h"
#include "tests/preferences/prefs_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/stmctl_runner.h"
#include "tests/support/test_paths.h"

namespace prefstest {
namespace {

constexpr wchar_t kQvApiInfo[] = L"Software\\VELMO\\QVAPIInfo";

std::string Bin() { return stmtest::ToAnsi(stmtest::ProgramFolder()); }

std::wstring ServiceName(const char* tag) {
  return L"StmTestSvc_" + std::wstring(tag, tag + strlen(tag)) + L"_" + std::to_wstring(GetCurrentProcessId());
}

bool ServiceExists(const std::wstring& name) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return false;
  SC_HANDLE service = OpenServiceW(manager, name.c_str(), SERVICE_QUERY_STATUS);
  if (service != nullptr) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return service != nullptr;
}

void DeleteService(const std::wstring& name) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (manager == nullptr) return;
  SC_HANDLE service = OpenServiceW(manager, name.c_str(), DELETE);
  if (service != nullptr) {
    ::DeleteService(service);
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
}

std::wstring ServiceCopy() {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path);
  return std::wstring(path) + L"\\VELMO\\VEW!3 SSRP\\statsvc.exe";
}

// A printer whose driver names the service program, its service and what
// else a case adds; the service and the agent switches go with it.
struct CSharedPrinter {
  CSharedPrinter(const char* tag, const std::string& installLines, const std::string& modelLines = kModelLines,
                 const std::string& program = Bin() + "statsvc.exe")
      : service(ServiceName(tag)),
        serviceName(L"STATSVC_NAME", L"ssn"),
        printer(std::string("Shared ") + tag + " Printer",
                PrefsSetup{.modelLines = modelLines,
                           .installLines = "REGENTER=DRV,STMSRV_NAME,\"" + program + "\"\r\n"
                                           "REGENTER=DRV,STMSRV_INTERNALNAME,\"" + stmtest::ToAnsi(service) + "\"\r\n" +
                                           installLines}) {
    SetEnvironmentVariableW(L"STATSVC_NAME", service.c_str());
    DeleteService(service);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSAgentKey);
  }
  ~CSharedPrinter() {
    DeleteService(service);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSAgentKey);
    printer.DeleteMonitoringKey();
  }
  std::wstring service;
  stmtest::ScopedEnvFile serviceName;  // restores STATSVC_NAME
  CPrefsPrinter printer;
};

class SharedAgent : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gui::EnterTestDesktop(); }
  void SetUp() override { ASSERT_TRUE(win2k.Ok()); }

  // The preferences of the printer in the Windows 2000 front-end; the
  // dialog once it shows.
  HWND Open(const CPrefsPrinter& printer) {
    prefs = std::make_unique<stmtest::CStmctlProcess>(L"prefs \"" + printer.Printer() + L"\"",
                                                      gui::TestDesktopName(), CWin2kStmctl::kProgram);
    EXPECT_TRUE(prefs->Started());
    return stmtest::WaitForProcessDialog(prefs->Pid(), IDC_NTFY_LIST);
  }
  std::string Finish(HWND dialog, int button) {
    PostMessageW(dialog, WM_COMMAND, button, 0);
    const stmtest::StmctlRun run = prefs->Wait();
    EXPECT_EQ(0u, run.exitCode) << run.err;
    return run.out;
  }

  CWin2kStmctl win2k;
  stmtest::ScopedEnvFile services{L"STATSVC_JOURNAL", L"ssj"};
  stmtest::ScopedEnvFile setups{L"QVAPISET_JOURNAL", L"sqj"};
  std::unique_ptr<stmtest::CStmctlProcess> prefs;
};

// Generation 1 with a shared request router and no agent library: the
// set-up program switches the agent on while the wait dialog shows, then
// the service program is copied below the common application data and
// installs its service.
TEST_F(SharedAgent, SwitchedOnThroughTheSetupProgramWithTheServiceInstalled) {
  CSharedPrinter shared("Setup", "");
  ASSERT_TRUE(shared.printer.Ok());
  CScopedMachineValue router(kRequestRouterKey, L"QVP01", L"Share");
  CScopedMachineValue setupDir(kQvApiInfo, L"InstallDir", stmtest::ProgramFolder());
  SetEnvironmentVariableW(L"QVAPISET_RET_DELAY_MS", L"1500");
  HWND dialog = Open(shared.printer);
  ASSERT_NE(nullptr, dialog);
  HWND check = GetDlgItem(dialog, IDC_SHARED_CHECK);
  EXPECT_TRUE(IsWindowVisible(check));
  EXPECT_TRUE(IsWindowEnabled(check));
  EXPECT_FALSE(IsChecked(dialog, IDC_SHARED_CHECK));
  // The dialog is another process's: painted there, so wait for it.
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  EXPECT_TRUE(gui::WaitPainted(dialog));
  gui::SaveScreenshot(gui::CaptureWindow(dialog), L"preferences-windows2000");
  SendMessageW(check, BM_CLICK, 0, 0);
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);

  HWND wait = stmtest::WaitForProcessDialog(prefs->Pid(), IDC_WAIT_TEXT, IDC_NTFY_LIST);
  ASSERT_NE(nullptr, wait);
  RedrawWindow(wait, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  EXPECT_TRUE(gui::WaitPainted(wait));
  gui::SaveScreenshot(gui::CaptureWindow(wait), L"shared-agent-wait");
  const std::string result = prefs->Wait().out;
  SetEnvironmentVariableW(L"QVAPISET_RET_DELAY_MS", nullptr);
  EXPECT_NE(std::string::npos, result.find("\"result\":0")) << result;

  ASSERT_EQ(1u, setups.Lines().size());
  char expected[64];
  snprintf(expected, sizeof expected, " /Ret=WM:%x;40a  /Agt=On", static_cast<unsigned>(reinterpret_cast<uintptr_t>(wait)));
  EXPECT_EQ("\"" + Bin() + "qvapiset.exe\" /Act=Ch /QVP=A:NC" + expected, setups.Lines()[0]);
  CCheckBid bid(shared.printer.Driver().c_str(), shared.printer.Printer().c_str());
  EXPECT_TRUE(bid.CheckAllowMonitoring());
  ASSERT_TRUE(services.WaitForLines(1));
  EXPECT_EQ("\"" + stmtest::ToAnsi(ServiceCopy()) + "\" /IS => created " + stmtest::ToAnsi(shared.service),
            services.Lines()[0]);
  EXPECT_TRUE(ServiceExists(shared.service));
}

// Generation 4 with the agent control library: switching off runs
// UninstallSAgent on the worker while the wait dialog shows, then the
// service is removed.
TEST_F(SharedAgent, SwitchedOffThroughTheAgentLibraryWithTheServiceRemoved) {
  CSharedPrinter shared("Library", "REGENTER=DRV,QVAPI_VERSION,4\r\nREGENTER=DRV,SAgentType,1\r\n"
                                   "REGENTER=DRV,SAgentControlDll,\"" + Bin() + "sxagent.dll\"\r\n");
  ASSERT_TRUE(shared.printer.Ok());
  stmtest::CScopedMachineKey share4(L"Software\\VELMO\\QVPrinter4\\SHARE4");
  stmtest::ScopedEnvFile agentState(L"SAGENT_INI", L"sai");
  stmtest::ScopedEnvFile agentCalls(L"SAGENT_CALLS", L"sac");
  WritePrivateProfileStringW(L"Agent", L"State", L"2", agentState.Path().c_str());
  WritePrivateProfileStringW(L"Agent", L"DelayMs", L"1000", agentState.Path().c_str());
  // The service is there already, installed by its program.
  stmtest::CStmctlProcess install(L"/IS", std::wstring(), L"statsvc.exe");
  ASSERT_EQ(0u, install.Wait().exitCode);
  ASSERT_TRUE(ServiceExists(shared.service));
  services.Clear();

  HWND dialog = Open(shared.printer);
  ASSERT_NE(nullptr, dialog);
  EXPECT_TRUE(IsChecked(dialog, IDC_SHARED_CHECK)) << "CheckSAgent reports it running";
  SendMessageW(GetDlgItem(dialog, IDC_SHARED_CHECK), BM_CLICK, 0, 0);
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_NE(nullptr, stmtest::WaitForProcessDialog(prefs->Pid(), IDC_WAIT_TEXT, IDC_NTFY_LIST)) << "the wait dialog";
  const std::string result = prefs->Wait().out;
  EXPECT_NE(std::string::npos, result.find("\"result\":0")) << result;
  EXPECT_EQ(1u, stmtest::CountLines(agentCalls.Lines(), {"UninstallSAgent", "=> 0"}));
  EXPECT_TRUE(setups.Lines().empty()) << "the library, not the set-up program";
  ASSERT_TRUE(services.WaitForLines(1));
  EXPECT_NE(std::string::npos, services.Lines()[0].find("/R => deleted")) << services.Lines()[0];
  EXPECT_FALSE(ServiceExists(shared.service));
}

// An agent library call that does not come back: the wait dialog gives up
// after its ten seconds and OK returns, without waiting for the call.
TEST_F(SharedAgent, AHungAgentCallDoesNotHoldTheDialog) {
  CSharedPrinter shared("Hung", "REGENTER=DRV,QVAPI_VERSION,4\r\nREGENTER=DRV,SAgentType,1\r\n"
                                "REGENTER=DRV,SAgentControlDll,\"" + Bin() + "sxagent.dll\"\r\n");
  ASSERT_TRUE(shared.printer.Ok());
  stmtest::CScopedMachineKey share4(L"Software\\VELMO\\QVPrinter4\\SHARE4");
  stmtest::ScopedEnvFile agentState(L"SAGENT_INI", L"sai");
  WritePrivateProfileStringW(L"Agent", L"DelayMs", L"60000", agentState.Path().c_str());
  HWND dialog = Open(shared.printer);
  ASSERT_NE(nullptr, dialog);
  SendMessageW(GetDlgItem(dialog, IDC_SHARED_CHECK), BM_CLICK, 0, 0);
  const DWORD start = GetTickCount();
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  const stmtest::StmctlRun run = prefs->Wait(40000);
  const DWORD spent = GetTickCount() - start;
  EXPECT_EQ(0u, run.exitCode);
  EXPECT_NE(std::string::npos, run.out.find("\"result\":0")) << run.out;
  EXPECT_LT(spent, 40000u) << "well before the agent's minute";
}

// Where the check box cannot do anything it is disabled.
TEST_F(SharedAgent, DisabledWhereSharingIsNotAvailable) {
  const struct {
    const char* tag;
    const char* lines;
    const char* model;
    bool routerShare;
  } cases[] = {
      {"Gen3", "REGENTER=DRV,QVAPI_VERSION,3\r\n", kModelLines, true},
      {"NoShare", "", kModelLines, false},
      {"Smart", "", "VEWTYPE=SMART\r\nITEMNUM=0\r\n", true},
  };
  for (const auto& c : cases) {
    CSharedPrinter shared(c.tag, c.lines, c.model);
    ASSERT_TRUE(shared.printer.Ok());
    std::unique_ptr<CScopedMachineValue> router;
    if (c.routerShare) router = std::make_unique<CScopedMachineValue>(kRequestRouterKey, L"QVP02", L"SHARE");
    HWND dialog = Open(shared.printer);
    ASSERT_NE(nullptr, dialog) << c.tag;
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_SHARED_CHECK))) << c.tag;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_SHARED_CHECK))) << c.tag;
    Finish(dialog, IDCANCEL);
  }
}

// At the start the service follows the agent's state: installed when
// monitoring is on and it is missing, removed when monitoring is off.
TEST_F(SharedAgent, TheServiceFollowsTheStateWhenTheDialogStarts) {
  CSharedPrinter shared("Start", "REGENTER=DRV,QVAPI_VERSION,2\r\n");
  ASSERT_TRUE(shared.printer.Ok());
  CScopedMachineValue router(kRequestRouterKey, L"QVP03", L"SHARE");
  {
    CScopedMachineValue on(kSAgent2Key, L"AllowMonitoring", 1);
    HWND dialog = Open(shared.printer);
    ASSERT_NE(nullptr, dialog);
    ASSERT_TRUE(services.WaitForLines(1));
    EXPECT_NE(std::string::npos, services.Lines()[0].find("/IS => created")) << services.Lines()[0];
    EXPECT_TRUE(IsChecked(dialog, IDC_SHARED_CHECK));
    Finish(dialog, IDCANCEL);
  }
  services.Clear();
  CScopedMachineValue off(kSAgent2Key, L"AllowMonitoring", 0u);
  HWND dialog = Open(shared.printer);
  ASSERT_NE(nullptr, dialog);
  ASSERT_TRUE(services.WaitForLines(1));
  EXPECT_NE(std::string::npos, services.Lines()[0].find("/R => deleted")) << services.Lines()[0];
  Finish(dialog, IDCANCEL);
  EXPECT_FALSE(ServiceExists(shared.service));
}

// Without the set-up program's folder, or with an agent library that lacks
// an export, nothing hangs: the wait dialog closes at once, or the set-up
// program takes the library's place.
TEST_F(SharedAgent, MissingSetupProgramOrIncompleteLibrary) {
  {
    CSharedPrinter shared("NoSetup", "");
    ASSERT_TRUE(shared.printer.Ok());
    CScopedMachineValue router(kRequestRouterKey, L"QVP04", L"SHARE");
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kQvApiInfo, L"InstallDir");
    HWND dialog = Open(shared.printer);
    ASSERT_NE(nullptr, dialog);
    SendMessageW(GetDlgItem(dialog, IDC_SHARED_CHECK), BM_CLICK, 0, 0);
    EXPECT_NE(std::string::npos, Finish(dialog, IDOK).find("\"result\":0"));
    EXPECT_TRUE(setups.Lines().empty());
  }
  CSharedPrinter shared("Incomplete", "REGENTER=DRV,SAgentType,1\r\n"
                                      "REGENTER=DRV,SAgentControlDll,\"" + Bin() + "drvaux.dll\"\r\n");
  ASSERT_TRUE(shared.printer.Ok());
  CScopedMachineValue router(kRequestRouterKey, L"QVP05", L"SHARE");
  CScopedMachineValue setupDir(kQvApiInfo, L"InstallDir", stmtest::ProgramFolder());
  HWND dialog = Open(shared.printer);
  ASSERT_NE(nullptr, dialog);
  SendMessageW(GetDlgItem(dialog, IDC_SHARED_CHECK), BM_CLICK, 0, 0);
  EXPECT_NE(std::string::npos, Finish(dialog, IDOK).find("\"result\":0"));
  EXPECT_EQ(1u, stmtest::CountLines(setups.Lines(), {"/Agt=On"}));
  EXPECT_EQ(1u, stmtest::WaitForLineCount(services, {"/IS => created"}, 1)) << "switched on: the service follows";
}

// The service program's own steps, without a dialog.
TEST(SharedService, CopiedStartedAndReportedAsTheServiceManagerSeesIt) {
  CSharedPrinter shared("Steps", "");
  ASSERT_TRUE(shared.printer.Ok());
  stmtest::ScopedEnvFile services(L"STATSVC_JOURNAL", L"ssj");
  CStmEnvDlg dialog;
  dialog.SetIdentity(shared.printer.Printer().c_str(), shared.printer.Driver().c_str(), shared.printer.Port().c_str(),
                     shared.printer.Model().c_str(), shared.printer.DataFile().c_str(),
                     shared.printer.ResourceLibrary().c_str());
  ASSERT_TRUE(dialog.Initialize());
  EXPECT_EQ(-1, dialog.ChkSRP());
  EXPECT_EQ(1, dialog.SetSRP(1));
  ASSERT_TRUE(services.WaitForLines(1));
  EXPECT_EQ(1, dialog.ChkSRP()) << "installed, not running: " << services.Lines()[0];
  {
    // A copy that cannot be replaced fails the installation.
    HANDLE locked = CreateFileW(ServiceCopy().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, locked);
    EXPECT_EQ(255, dialog.SetSRP(1));
    CloseHandle(locked);
  }
  EXPECT_EQ(1, dialog.SetSRP(0));
  ASSERT_TRUE(services.WaitForLines(2));
  EXPECT_EQ(-1, dialog.ChkSRP());

  CSharedPrinter missing("NoProgram", "", kModelLines, "C:\\no\\such\\statsvc.exe");
  CStmEnvDlg other;
  other.SetIdentity(missing.printer.Printer().c_str(), missing.printer.Driver().c_str(), missing.printer.Port().c_str(),
                    missing.printer.Model().c_str(), missing.printer.DataFile().c_str(),
                    missing.printer.ResourceLibrary().c_str());
  ASSERT_TRUE(other.Initialize());
  EXPECT_EQ(254, other.SetSRP(1));
}

}  // namespace
}  // namespace prefstest
