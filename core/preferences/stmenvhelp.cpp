// Help of the monitoring preferences: the Help button, F1 on a control and
// the "What's This?" context menu, through HTML Help for a .chm help file
// and WinHelp for any other. Each control has a topic (kHelpTopics); OK,
// Cancel and Help get the help systems' own control help.
#include "core/preferences/stmenvdlg.h"

#include <windowsx.h>

#include "core/preferences/prefshelp.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/modelfiles.h"

const DWORD CStmEnvDlg::kHelpTopics[] = {
    IDC_NTFY_GROUP,     0x3005, IDC_NTFY_LIST,       0x3005, IDC_SOUND_LABEL,    0x3005, IDC_SOUND_CHECK, 0x3005,
    IDC_DEFAULT_BTN,    0x3005, IDC_ICON_GROUP,      0x3010, IDC_ICON_LABEL,     0x3010, IDC_TRAYICON_CHECK, 0x3010,
    IDC_ICON_PICKER,    0x3010, IDC_ICON_PREVIEW,    0x3010, IDC_PREFS_LABEL1,   0x3010, IDC_PREFS_LABEL2, 0x3010,
    IDC_SHARED_CHECK,   0x3015, IDC_IO_POPUP_CHECK,  0x3020, IDC_ENVCHECK_CHECK, 0x3020, IDC_BANNER_CHECK, 0x3025,
    0,                  0};

namespace {

bool EndsWithNoCase(const std::wstring& text, const wchar_t* suffix) {
  const size_t n = wcslen(suffix);
  return text.size() >= n && _wcsicmp(text.c_str() + text.size() - n, suffix) == 0;
}

DWORD TopicOf(int controlId) {
  for (const DWORD* pair = CStmEnvDlg::kHelpTopics; pair[0] != 0; pair += 2)
    if (pair[0] == static_cast<DWORD>(controlId)) return pair[1];
  return 0;
}

bool IsStandardButton(int controlId) { return controlId == IDOK || controlId == IDCANCEL || controlId == IDHELP; }

bool Contains(HWND control, POINT screen) {
  RECT rc{};
  return control != nullptr && IsWindowVisible(control) && GetWindowRect(control, &rc) && PtInRect(&rc, screen);
}

// The help file: HelpFile of the model data file's language section in the
// install directory, else the VifHelpFile of the driver data file in the
// driver's directory. Empty when neither names an existing file.
std::wstring FindHelpFile(const std::wstring& dataFile, const std::wstring& driver, const std::wstring& printer) {
  CTraceScope trace(L"CStmEnvDlg::FindHelpFile");
  const std::vector<CLanguageEntry> languages = ReadLanguageEntries(dataFile);
  const int chosen = ChooseLanguageEntry(languages, GetUserDefaultLangID());
  if (chosen >= 0) {
    const std::wstring name = ReadIniText(dataFile, languages[chosen].section.c_str(), L"HelpFile");
    const std::wstring dir = GetInstallDirectory(driver, printer);
    if (!name.empty() && !dir.empty() && FitsFixedText(dir + name)) {
      trace.Write(L"HelpFile : %ls%ls\n", dir.c_str(), name.c_str());
      return dir + name;
    }
  }
  CDriverFiles files;
  const bool found = printer.empty() ? GetDriverFilesByDriver(driver, files) : GetDriverFilesByPrinter(printer, files);
  if (!found) return std::wstring();
  const std::wstring name = ReadIniText(files.dataFile, kDriverInfoSection, L"VifHelpFile");
  const std::wstring path = files.driverDir + L"\\" + name;
  trace.Write(L"VifHelpFile : %ls\n", name.c_str());
  return !name.empty() && FitsFixedText(path) ? path : std::wstring();
}

}  // namespace

bool CStmEnvDlg::UsesHtmlHelp() const { return EndsWithNoCase(m_szHelpFile, L".chm"); }

void CStmEnvDlg::InitHelp() {
  CTraceScope trace(L"CStmEnvDlg::InitHelp");
  m_szHelpFile = FindHelpFile(m_szDataFile, m_szDriverName, m_szPrinterName);
  HelpSystem().CallHtmlHelp(nullptr, nullptr, HH_INITIALIZE, reinterpret_cast<DWORD_PTR>(&m_dwHelpCookie));
  m_bHtmlHelpStarted = true;
  m_winType = HH_WINTYPE{};
  m_winType.cbStruct = sizeof m_winType;
  m_winType.fUniCodeStrings = TRUE;
  m_winType.pszType = kHelpWindowType;
  if (!UsesHtmlHelp()) return;
  // The help file's own settings of the window type, when it has them.
  const std::wstring typeName = m_szHelpFile + L">" + kHelpWindowType;
  HH_WINTYPE* fileType = nullptr;
  if (HelpSystem().CallHtmlHelp(nullptr, typeName.c_str(), HH_GET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&fileType)) !=
          reinterpret_cast<HWND>(-1) &&
      fileType != nullptr) {
    m_winType = *fileType;
    m_winType.cbStruct = sizeof m_winType;
    m_winType.pszType = kHelpWindowType;
  }
  m_winType.fsValidMembers |= HHWIN_PARAM_RECT;
}

void CStmEnvDlg::EndHelp() {
  if (!m_bHtmlHelpStarted) return;
  m_bHtmlHelpStarted = false;
  HelpSystem().CallHtmlHelp(nullptr, nullptr, HH_UNINITIALIZE, m_dwHelpCookie);
}

void CStmEnvDlg::OnHelpButton() {
  CTraceScope trace(L"CStmEnvDlg::OnHelpButton");
  if (m_szHelpFile.empty()) return;
  if (UsesHtmlHelp()) {
    HelpSystem().CallHtmlHelp(Hwnd(), m_szHelpFile.c_str(), HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&m_winType));
    HelpSystem().CallHtmlHelp(Hwnd(), m_szHelpFile.c_str(), HH_HELP_CONTEXT, kDialogTopic);
  } else {
    HelpSystem().CallWinHelp(Hwnd(), m_szHelpFile.c_str(), HELP_CONTEXT, kDialogTopic);
  }
}

// The topic in a help window at the cursor, a quarter of the screen in size.
void CStmEnvDlg::ShowTopic(DWORD topic) {
  CTraceScope trace(L"CStmEnvDlg::ShowTopic");
  POINT cursor{};
  GetCursorPos(&cursor);
  const int width = GetSystemMetrics(SM_CXSCREEN) / 2;
  const int height = GetSystemMetrics(SM_CYSCREEN) / 2;
  m_winType.rcWindowPos = RECT{cursor.x, cursor.y, cursor.x + width, cursor.y + height};
  HelpSystem().CallHtmlHelp(Hwnd(), m_szHelpFile.c_str(), HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&m_winType));
  wchar_t location[kMaxText * 2] = {};
  swprintf(location, kMaxText * 2, L"%ls::HTML\\0X%04X.htm>%ls", m_szHelpFile.c_str(), static_cast<unsigned>(topic),
           kHelpWindowType);
  trace.Write(L"Topic : %ls\n", location);
  HelpSystem().CallHtmlHelp(Hwnd(), location, HH_DISPLAY_TOPIC, 0);
}

BOOL CStmEnvDlg::OnHelpInfo(const HELPINFO* info) {
  CTraceScope trace(L"CStmEnvDlg::OnHelpInfo");
  if (info == nullptr || info->iContextType != HELPINFO_WINDOW || m_szHelpFile.empty()) return TRUE;
  HWND control = static_cast<HWND>(info->hItemHandle);
  const auto topics = reinterpret_cast<ULONG_PTR>(kHelpTopics);
  if (!UsesHtmlHelp()) {
    HelpSystem().CallWinHelp(control, m_szHelpFile.c_str(), HELP_WM_HELP, topics);
    return TRUE;
  }
  if (IsStandardButton(info->iCtrlId)) {
    HelpSystem().CallHtmlHelp(control, m_szHelpFile.c_str(), HH_TP_HELP_WM_HELP, topics);
    return TRUE;
  }
  const DWORD topic = TopicOf(info->iCtrlId);
  if (topic != 0) ShowTopic(topic);
  return TRUE;
}

// The control whose help belongs to the point: a control with a topic (a
// disabled one too), an OK, Cancel or Help button, else the group box
// around the point; 0 for none.
int CStmEnvDlg::HelpControlAt(POINT screen) const {
  HWND dialog = Hwnd();
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    if (id == IDC_NTFY_GROUP || id == IDC_ICON_GROUP || !Contains(child, screen)) continue;
    if (IsStandardButton(id) || TopicOf(id) != 0) return id;
  }
  for (int group : {IDC_NTFY_GROUP, IDC_ICON_GROUP})
    if (Contains(GetDlgItem(dialog, group), screen)) return group;
  return 0;
}

void CStmEnvDlg::OnContextMenu(HWND window, POINT screen) {
  CTraceScope trace(L"CStmEnvDlg::OnContextMenu");
  if (m_szHelpFile.empty()) return;
  HWND dialog = Hwnd();
  // From the keyboard: the control with the focus.
  if (screen.x == -1 && screen.y == -1) {
    HWND focus = GetFocus();
    RECT rc{};
    if (focus == nullptr || !GetWindowRect(focus, &rc)) return;
    screen = POINT{rc.left + 4, rc.top + 4};
    window = focus;
  }
  const auto topics = reinterpret_cast<ULONG_PTR>(kHelpTopics);
  if (!UsesHtmlHelp()) {
    HelpSystem().CallWinHelp(window, m_szHelpFile.c_str(), HELP_CONTEXTMENU, topics);
    return;
  }
  const int control = HelpControlAt(screen);
  trace.Write(L"Control at %ld,%ld : %d\n", screen.x, screen.y, control);
  if (control == 0 || !PopUpHelpMenu(screen)) return;
  if (IsStandardButton(control)) {
    HelpSystem().CallHtmlHelp(GetDlgItem(dialog, control), m_szHelpFile.c_str(), HH_TP_HELP_CONTEXTMENU, topics);
  } else {
    ShowTopic(TopicOf(control));
  }
}

// The one-entry "What's This?" menu; true when the user chose its entry.
bool CStmEnvDlg::PopUpHelpMenu(POINT screen) {
  CScopedMenu menu(CreatePopupMenu());
  if (!menu) return false;
  std::wstring text = ResourceText(IDS_PREFS_WHATSTHIS);
  if (text.empty()) text = L"What's This?";
  AppendMenuW(menu.Get(), MF_STRING, IDM_PREFS_WHATSTHIS, text.c_str());
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu.Get(), TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                                       screen.x, screen.y, 0, Hwnd(), nullptr));
  return chosen == IDM_PREFS_WHATSTHIS;
}
