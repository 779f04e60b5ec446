// Shared-printer monitoring of the preferences dialog (check box 208, shown
// only before Windows XP): whether sharing is available, the set-up check
// when the dialog starts, the switch on OK, and the shared-printer service
// (its program copied into place and started to install or remove itself).
#include <shlobj.h>

#include "core/comm/checkbid.h"
#include "core/preferences/stmenvdlg.h"
#include "core/preferences/waitdlg.h"
#include "foundation/cmdstart.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/machinekey.h"

namespace {

constexpr wchar_t kShare4Key[] = L"Software\\VELMO\\QVPrinter4\\SHARE4";
constexpr wchar_t kNwLinkKey[] = L"Enum\\Network\\NWLINK";
// Together with the step below, the wait for a removed service lasts at most 20 x 500 ms, that is
// 10 seconds.
constexpr int kServiceGoneChecks = 20;
constexpr DWORD kServiceGoneStepMs = 500;

// Checks membership of the built-in Administrators group for the caller's token. A failed check
// counts as not a member, and the SID is freed on both paths.
bool IsUserAdministrator() {
  SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &administrators))
    return false;
  BOOL member = FALSE;
  if (!CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
  FreeSid(administrators);
  return member != FALSE;
}

// IPX/SPX counts as present whenever its machine key opens.
bool HasIpxSpx() {
  CMachineKey key;
  return key.Open(kNwLinkKey);
}

// The last write of a file; false when it cannot be read.
bool LastWrite(const std::wstring& path, FILETIME* time) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  *time = data.ftLastWriteTime;
  return true;
}

std::wstring FileNameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// A folder and every folder above it; true when it exists afterwards.
bool MakeFolders(const std::wstring& folder) {
  // Parents are made first, through the recursion. It stops at a slash at index 2 or less, so for
  // "C:\A\B" only "C:\A" and then "C:\A\B" are created, never "C:" itself.
  if (IsExistingDirectory(folder)) return true;
  const size_t slash = folder.find_last_of(L'\\');
  if (slash != std::wstring::npos && slash > 2) MakeFolders(folder.substr(0, slash));
  // A folder that appears between the check and the creation still counts as made.
  return CreateDirectoryW(folder.c_str(), nullptr) || IsExistingDirectory(folder);
}

// The service program: the driver setting STMSRV_NAME, which must name an
// existing file; without the setting statsvc.exe of the install directory
// (never a bare name, which would be looked for in the current folder).
std::wstring ServiceProgram(const std::wstring& driver, const std::wstring& printer) {
  const std::wstring named = GetDriverString(L"STMSRV_NAME", driver, printer);
  // A named program that does not exist gives empty; it does not fall back to the install
  // directory.
  if (!named.empty()) return IsExistingFile(named) ? named : std::wstring();
  const std::wstring dir = GetInstallDirectory(driver, printer);
  const std::wstring path = dir + L"statsvc.exe";
  return !dir.empty() && FitsFixedText(path) && IsExistingFile(path) ? path : std::wstring();
}

// Where the service program is installed: below the common application
// data folder when the driver names its service, else the system folder;
// empty when the folder is unknown.
std::wstring ServiceFolder(bool serviceNameSet) {
  wchar_t path[MAX_PATH] = {};
  if (serviceNameSet) {
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return std::wstring(path) + L"\\VELMO\\VEW!3 SSRP";
  }
  const UINT n = GetSystemDirectoryW(path, MAX_PATH);
  // A result of 0 (failure) or of MAX_PATH or more (too small a buffer) gives empty.
  return n > 0 && n < MAX_PATH ? std::wstring(path, n) : std::wstring();
}

}  // namespace

int CStmEnvDlg::IsEnableSharedCheck() {
  const DWORD type = GetDriverDword(L"SAgentType", m_szDriverName, m_szPrinterName);
  // Both 0 and all bits set in SAgentType count as off.
  return type != 0 && type != static_cast<DWORD>(-1) ? 1 : 0;
}

bool CStmEnvDlg::IsSharedPrintingAvailable() const {
  // Generation 4 looks for a machine key, generation 3 never offers sharing, and every other
  // generation asks the printer through CCheckBid.
  switch (m_nGeneration) {
    case 4: {
      CMachineKey key;
      return key.Open(kShare4Key);
    }
    case 3:
      return false;
    default: {
      CCheckBid bid(m_szDriverName.c_str(), m_szPrinterName.c_str());
      return bid.CheckRequestRouterShare() != FALSE;
    }
  }
}

// Results: -2 when the service manager cannot be opened, -1 when the service does not exist or its
// name is invalid, 0 for another open failure or a failed status query, 1 when installed but not
// running, 2 when running.
int CStmEnvDlg::ChkSRP() {
  CTraceScope trace(L"CStmEnvDlg::ChkSRP");
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) {
    trace.Write(L"Error : OpenSCManager %lu\n", GetLastError());
    return -2;
  }
  int result = 0;
  SC_HANDLE service = OpenServiceW(manager, m_szServiceName.c_str(), SERVICE_QUERY_STATUS);
  if (service == nullptr) {
    const DWORD error = GetLastError();
    result = error == ERROR_SERVICE_DOES_NOT_EXIST || error == ERROR_INVALID_NAME ? -1 : 0;
  } else {
    SERVICE_STATUS status{};
    if (QueryServiceStatus(service, &status)) result = status.dwCurrentState == SERVICE_RUNNING ? 2 : 1;
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
  trace.Write(L"%ls : %d\n", m_szServiceName.c_str(), result);
  return result;
}

// Results: 254 when there is no service program, 255 when the folder, the copy or the start fails,
// 1 when the program was started. Install 1 copies the program over any older copy and runs it
// with /IS; any other value runs the existing copy with /R.
int CStmEnvDlg::SetSRP(int install) {
  CTraceScope trace(L"CStmEnvDlg::SetSRP");
  const std::wstring source = ServiceProgram(m_szDriverName, m_szPrinterName);
  if (source.empty()) {
    trace.Write(L"Error : no service program\n");
    return 254;
  }
  const std::wstring folder = ServiceFolder(m_bServiceNameSet);
  const std::wstring target = folder + L"\\" + FileNameOf(source);
  // The target is built before the folder is made so that its length is checked first.
  if (folder.empty() || !FitsFixedText(target) || !MakeFolders(folder)) {
    trace.Write(L"Error : no folder for %ls\n", target.c_str());
    return 255;
  }
  if (install == 1 && !CopyFileW(source.c_str(), target.c_str(), FALSE)) {
    trace.Write(L"Error : CopyFile %ls %lu\n", target.c_str(), GetLastError());
    return 255;
  }
  const std::wstring commandLine = L"\"" + target + L"\"" + (install == 1 ? L" /IS" : L" /R");
  if (!StartCmdProgram(target, commandLine)) {
    trace.Write(L"Error : start %ls %lu\n", commandLine.c_str(), GetLastError());
    return 255;
  }
  trace.Write(L"%ls\n", commandLine.c_str());
  return 1;
}

// A service program newer than its installed copy replaces it: the service
// is removed, the copy replaced and the service installed again.
void CStmEnvDlg::UpdateService() {
  CTraceScope trace(L"CStmEnvDlg::UpdateService");
  const std::wstring source = ServiceProgram(m_szDriverName, m_szPrinterName);
  const std::wstring folder = ServiceFolder(m_bServiceNameSet);
  FILETIME sourceTime{}, copyTime{};
  // Only an installed copy that is readable and strictly older than the source goes on. Equal or
  // newer times, or any time that cannot be read, leave it in place.
  if (source.empty() || folder.empty() || !LastWrite(source, &sourceTime) ||
      !LastWrite(folder + L"\\" + FileNameOf(source), &copyTime) || CompareFileTime(&copyTime, &sourceTime) >= 0)
    return;
  trace.Write(L"the installed service program is older\n");
  if (SetSRP(0) != 1) return;
  // Polls until ChkSRP reports the service gone. It installs again after the last check even if
  // the service is still listed.
  for (int i = 0; i < kServiceGoneChecks && ChkSRP() != -1; ++i) Sleep(kServiceGoneStepMs);
  SetSRP(1);
}

void CStmEnvDlg::SharedCheckSetup() {
  CTraceScope trace(L"CStmEnvDlg::SharedCheckSetup");
  HWND check = GetDlgItem(Hwnd(), IDC_SHARED_CHECK);
  if (!IsSharedPrintingAvailable()) {
    trace.Write(L"shared printing not available (generation %d)\n", m_nGeneration);
    EnableWindow(check, FALSE);
    return;
  }
  // With m_bSmart set and SAgentType off, the box is disabled and nothing else is checked.
  m_bSharedEnabled = IsEnableSharedCheck() == 1;
  if (m_bSmart && !m_bSharedEnabled) {
    EnableWindow(check, FALSE);
    return;
  }
  // On NT a non-administrator gets a disabled box, but the service is still brought in line with
  // the current setting. A missing service with sharing on is installed, a present one with
  // sharing on is updated, and a present one with sharing off is removed. A missing service with
  // sharing off, or -2, changes nothing.
  if (m_dwPlatformId == VER_PLATFORM_WIN32_NT) {
    if (!IsUserAdministrator()) EnableWindow(check, FALSE);
    const int service = ChkSRP();
    if (service == -1 && m_bSharedCurrent) {
      SetSRP(1);
    } else if (service >= 0 && m_bSharedCurrent) {
      UpdateService();
    } else if (service >= 0 && !m_bSharedCurrent) {
      SetSRP(0);
    }
    return;
  }
  // Outside NT, with IPX/SPX present, generation below 2 and the box checked, the user is told and
  // the setup program is started. The box is then cleared.
  if (HasIpxSpx() && m_nGeneration < 2 && IsDlgButtonChecked(Hwnd(), IDC_SHARED_CHECK) == BST_CHECKED) {
    MessageBoxW(Hwnd(), ResourceText(IDS_IPX_AGENT_OFF).c_str(), ResourceText(IDS_PREFS_MSG_CAPTION).c_str(),
                MB_OK | MB_ICONINFORMATION);
    StartQvApiSetup(nullptr, false);
    CheckDlgButton(Hwnd(), IDC_SHARED_CHECK, BST_UNCHECKED);
  }
}

void CStmEnvDlg::OnSharedCheck() {
  // The same condition as at set-up applies to a click, but no setup program is started.
  if (m_dwPlatformId == VER_PLATFORM_WIN32_NT || !HasIpxSpx() || m_nGeneration >= 2 ||
      IsDlgButtonChecked(Hwnd(), IDC_SHARED_CHECK) != BST_CHECKED)
    return;
  MessageBoxW(Hwnd(), ResourceText(IDS_IPX_AGENT_OFF).c_str(), ResourceText(IDS_PREFS_MSG_CAPTION).c_str(),
              MB_OK | MB_ICONINFORMATION);
  CheckDlgButton(Hwnd(), IDC_SHARED_CHECK, BST_UNCHECKED);
}

void CStmEnvDlg::SharedCheckOnOK() {
  CTraceScope trace(L"CStmEnvDlg::SharedCheckOnOK");
  if (m_bSharedWanted == m_bSharedCurrent) return;
  const int mode = m_bSharedWanted ? 1 : 0;
  trace.Write(L"switch to %d\n", mode);
  CWaitDlg wait(Hwnd(), m_resources.Get(), m_szPrinterName, m_szDriverName, mode);
  bool started = false;
  // With the template, the wait dialog runs modally and reports whether the switch started.
  // Without it, the switch is made directly and counts as started only on a result of 1.
  if (CWaitDlg::HasTemplate(m_resources.Get())) {
    wait.DoModal();
    started = wait.Started();
  } else {
    started = wait.SetSAgentEx(mode) == 1;
  }
  // The service is brought in line only on NT, after the switch.
  if (m_dwPlatformId != VER_PLATFORM_WIN32_NT) return;
  CCheckBid bid(m_szDriverName.c_str(), m_szPrinterName.c_str());
  const bool on = bid.CheckAllowMonitoring() != FALSE;
  const int service = ChkSRP();
  trace.Write(L"after the switch : state %d, service %d\n", on ? 1 : 0, service);
  // The service is installed when it is missing and either an enabling switch started or the
  // printer allows monitoring. It is removed when present and either monitoring is not allowed or
  // a disabling switch started.
  if (service == -1 && ((started && mode == 1) || on)) {
    SetSRP(1);
  } else if (service >= 0 && (!on || (started && mode == 0))) {
    SetSRP(0);
  }
}
