/*
 * Switches the monitoring agent on or off and shows a small modal wait dialog until the switch
 * reports back. The constructor binds the driver's agent control library when the driver names a
 * usable one. Otherwise SetSAgentEx falls back to launching the set-up program found through the
 * machine key, passing the dialog's window so the program can post back to it. OnInitDialog defers
 * the start to a timer, and OnTimer then arms a timeout. A completion message or that timeout ends
 * the loop. An operation that is still running when the dialog is destroyed is parked, and
 * SetSAgentEx waits for parked operations before it starts a new one.
 */
#include "core/preferences/waitdlg.h"

#include <cwchar>

#include "core/preferences/agentkeeper.h"
#include "core/preferences/prefsres.h"
#include "foundation/cmdstart.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/machinekey.h"
#include "foundation/resstring.h"

namespace {

constexpr wchar_t kQvApiInfoKey[] = L"Software\\VELMO\\QVAPIInfo";
constexpr wchar_t kSetupProgram[] = L"qvapiset.exe";

// The agent control library of the driver, when SAgentType is set and the
// library has all four exports; null otherwise.
std::shared_ptr<CSAgentLibrary> BindAgentLibrary(const std::wstring& printer, const std::wstring& driver) {
  const DWORD type = GetDriverDword(L"SAgentType", driver, printer);
  // Both 0 and the all-ones value count as "no agent library", so the dialog takes the set-up
  // program route.
  if (type == 0 || type == static_cast<DWORD>(-1)) return nullptr;
  const std::wstring path = GetDriverString(L"SAgentControlDll", driver, printer);
  auto agent = std::make_shared<CSAgentLibrary>();
  // A missing path or a failed Load also drops the library and falls back to the set-up program.
  if (path.empty() || !agent->Load(path)) return nullptr;
  return agent;
}

}  // namespace

bool StartQvApiSetup(HWND notify, bool on) {
  CTraceScope trace(L"StartQvApiSetup");
  CMachineKey key;
  std::wstring dir = key.Open(kQvApiInfoKey) ? key.ReadString(L"InstallDir") : std::wstring();
  if (dir.empty()) {
    trace.Write(L"Error : no InstallDir\n");
    return false;
  }
  // This guarantees exactly one separator before the program name, whether or not InstallDir
  // already ends in one.
  if (dir.back() != L'\\') dir.push_back(L'\\');
  const std::wstring program = dir + kSetupProgram;
  // The window goes as its 32-bit value: window handles are 32-bit values
  // in every process.
  wchar_t options[128] = {};
  swprintf(options, 128, L" /Act=Ch /QVP=A:NC /Ret=WM:%x;%x %ls",
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(notify)), kWmQvApiSetup, on ? L" /Agt=On" : L" /Agt=Off");
  const std::wstring commandLine = L"\"" + program + L"\"" + options;
  // The length check runs first, so a path too long for the fixed text limits is never launched
  // and counts as not started.
  const bool started = FitsFixedText(program) && StartCmdProgram(program, commandLine);
  trace.Write(L"%ls : %ls\n", commandLine.c_str(), started ? L"started" : L"not started");
  return started;
}

CWaitDlg::CWaitDlg(HWND owner, HINSTANCE resources, const std::wstring& printer, const std::wstring& driver, int mode)
    : CDialogBase(owner, resources, IDD_SAGENT_WAIT),
      m_agent(BindAgentLibrary(printer, driver)),
      m_printer(printer),
      m_driver(driver),
      m_mode(mode) {}

CWaitDlg::~CWaitDlg() {
  // Waiting here could hang on an agent that never answers.
  if (m_agent && m_agent->IsOperationRunning()) ParkAgentOperation(std::move(m_agent));
}

bool CWaitDlg::HasTemplate(HINSTANCE resources) {
  return resources != nullptr && FindResourceW(resources, MAKEINTRESOURCEW(IDD_SAGENT_WAIT), RT_DIALOG) != nullptr;
}

int CWaitDlg::SetSAgentEx(int mode) {
  CTraceScope trace(L"CWaitDlg::SetSAgentEx");
  trace.Write(L"mode %d, library %d, window %p\n", mode, m_agent ? 1 : 0, Hwnd());
  m_started = false;
  if (m_agent) {
    // Mode 0 uninstalls, mode 1 installs and starts, and any other mode only installs.
    const CSAgentOperation operation = mode == 0   ? CSAgentOperation::kUninstall
                                       : mode == 1 ? CSAgentOperation::kInstallAndStart
                                                   : CSAgentOperation::kInstall;
    // One operation at a time, also across dialogs.
    if (!WaitForParkedAgents(kWaitTimeoutMs)) return 0;
    // With no window, nothing could receive the completion message. The operation therefore runs
    // synchronously, and 0 tells the caller there is nothing to wait for.
    if (Hwnd() == nullptr) {
      m_agent->RunOperation(operation, m_driver);
      return 0;
    }
    m_started = m_agent->StartOperation(operation, m_driver, Hwnd(), kWmAgentControl, kWaitTimeoutMs);
    return m_started ? 1 : 0;
  }
  // The set-up program only knows on and off, so any other mode reports no start.
  if (mode != 0 && mode != 1) return 0;
  m_started = StartQvApiSetup(Hwnd(), mode == 1);
  return m_started ? 1 : 0;
}

BOOL CWaitDlg::OnInitDialog() {
  HWND hwnd = Hwnd();
  HMENU system = GetSystemMenu(hwnd, FALSE);
  if (system != nullptr) {
    EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    EnableMenuItem(system, SC_MOVE, MF_BYCOMMAND | MF_GRAYED);
  }
  // With close, move and minimize disabled, the user cannot dismiss the dialog; only a completion
  // message or the timeout ends it.
  SetWindowLongPtrW(hwnd, GWL_STYLE, GetWindowLongPtrW(hwnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_MINIMIZEBOX));
  const std::wstring title = LoadResourceString(TemplateModule(), IDS_PREFS_TITLE);
  if (!title.empty()) SetWindowTextW(hwnd, title.c_str());
  const std::wstring text = LoadResourceString(TemplateModule(), IDS_WAIT_TEXT);
  if (!text.empty()) SetDlgItemTextW(hwnd, IDC_WAIT_TEXT, text.c_str());
  // Starting from a timer lets the dialog appear first, so SetSAgentEx runs with a real window
  // handle for the completion message.
  SetTimer(hwnd, kStartTimer, 100, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  return TRUE;
}

void CWaitDlg::OnTimer(UINT_PTR id) {
  HWND hwnd = Hwnd();
  // Both timers are one-shot. After a successful start, a single 10-second timeout is armed; a
  // failed start ends the dialog at once.
  KillTimer(hwnd, id);
  if (id == kStartTimer) {
    if (SetSAgentEx(m_mode) == 1)
      SetTimer(hwnd, kTimeoutTimer, kWaitTimeoutMs, nullptr);
    else
      EndLoop(IDCANCEL);
  } else if (id == kTimeoutTimer) {
    CTraceScope trace(L"CWaitDlg::OnTimer");
    trace.Write(L"no completion within %lu ms\n", kWaitTimeoutMs);
    EndLoop(IDCANCEL);
  }
}

void CWaitDlg::OnQVAPISetupMessage(WPARAM wParam, LPARAM) {
  CTraceScope trace(L"CWaitDlg::OnQVAPISetupMessage");
  trace.Write(L"set-up program done : %d\n", static_cast<int>(wParam));
  // Each outcome ends with IDCANCEL, so the result of DoModal does not distinguish success from
  // timeout; the code is only traced.
  EndLoop(IDCANCEL);
}

void CWaitDlg::OnAgentControlMessage(WPARAM wParam, LPARAM lParam) {
  CTraceScope trace(L"CWaitDlg::OnAgentControlMessage");
  trace.Write(L"operation %d : %d\n", static_cast<int>(wParam), static_cast<int>(lParam));
  EndLoop(IDCANCEL);
}

INT_PTR CWaitDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      OnTimer(wParam);
      return TRUE;
    case kWmQvApiSetup:
      OnQVAPISetupMessage(wParam, lParam);
      return TRUE;
    case kWmAgentControl:
      OnAgentControlMessage(wParam, lParam);
      return TRUE;
    case WM_DESTROY:
      // Killing both timers here keeps a pending tick from reaching the dialog after its window is
      // gone.
      KillTimer(Hwnd(), kStartTimer);
      KillTimer(Hwnd(), kTimeoutTimer);
      break;
    default:
      break;
  }
  return CDialogBase::DialogProc(message, wParam, lParam);
}
