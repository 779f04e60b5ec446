// The monitoring preferences dialog: set-up, data exchange, OK and the
// message dispatch. The notification list, the help and the shared-printer
// monitoring have files of their own.
#include "core/preferences/stmenvdlg.h"

#include <commctrl.h>
#include <windowsx.h>

#include "core/comm/checkbid.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/mapfile.h"
#include "foundation/modelfiles.h"
#include "foundation/monitorkey.h"
#include "foundation/resstring.h"
#include "foundation/safeload.h"
#include "foundation/settings.h"

namespace {

// Used when the driver names no STMSRV_INTERNALNAME; m_bServiceNameSet then records that the name
// is this fallback.
constexpr wchar_t kDefaultServiceName[] = L"VELMO_PM_RPCV2_01";

std::wstring Text(const wchar_t* text) { return text != nullptr ? std::wstring(text) : std::wstring(); }

// Windows NT 5.1 (XP) or later: the shared-printer check box is hidden.
bool IsXpOrLater(const installscript::SystemFacts& facts) {
  // For example 5.1 and 6.0 count and 5.0 does not; a system outside the NT family never counts.
  return facts.ntFamily && ((facts.major > 4 && facts.minor != 0) || facts.major > 5);
}

}  // namespace

CStmEnvDlg::CStmEnvDlg(int templateId) : CDialogBase(nullptr, nullptr, templateId) {}

CStmEnvDlg::~CStmEnvDlg() = default;

void CStmEnvDlg::SetIdentity(const wchar_t* printer, const wchar_t* driver, const wchar_t* port, const wchar_t* model,
                             const wchar_t* dataFile, const wchar_t* resourceDll) {
  m_szPrinterName = Text(printer);
  m_szDriverName = Text(driver);
  m_szPortName = Text(port);
  m_szModelID = Text(model);
  m_szDataFile = Text(dataFile);
  m_szResourceDll = Text(resourceDll);
}

BOOL CStmEnvDlg::Initialize() {
  CTraceScope trace(L"CStmEnvDlg::Initialize");
  const installscript::SystemFacts facts = CurrentSystemFacts();
  m_dwPlatformId = facts.ntFamily ? VER_PLATFORM_WIN32_NT : VER_PLATFORM_WIN32_WINDOWS;
  // The shared-printer check box is offered only before XP; this flag gates the shared-printer
  // steps in GetFromReg, DataExchange, OnInitDialog and OnOK.
  m_bSharedShown = !IsXpOrLater(facts);

  // An empty path is not loaded at all, so it ends in the same error box and FALSE; m_bInitialized
  // then stays false and DoModal refuses to run.
  m_resources.Reset(m_szResourceDll.empty() ? nullptr : LoadModuleSafely(m_szResourceDll));
  if (!m_resources) {
    trace.Write(L"Error : LoadLibrary %ls\n", m_szResourceDll.c_str());
    MessageBoxW(nullptr, L"Cannot link Resource Dll", L"Tesk", MB_OK | MB_ICONERROR);
    return FALSE;
  }
  SetTemplate(m_resources.Get(), TemplateId());
  const std::wstring bitmaps = GetBitmapLibraryPath(m_szDriverName, m_szModelID, m_szPrinterName);
  // A separate bitmap library is owned by m_bitmapsOwned; when none is named or it fails to load,
  // the resource library's handle is borrowed instead and stays owned by m_resources.
  if (!bitmaps.empty()) m_bitmapsOwned.Reset(LoadModuleSafely(bitmaps));
  m_hBitmaps = m_bitmapsOwned ? m_bitmapsOwned.Get() : m_resources.Get();
  trace.Write(L"Bitmap library : %ls\n", m_bitmapsOwned ? bitmaps.c_str() : L"(resource library)");

  // An empty driver setting falls back to kDefaultServiceName with m_bServiceNameSet false.
  m_szServiceName = GetDriverString(L"STMSRV_INTERNALNAME", m_szDriverName, m_szPrinterName);
  m_bServiceNameSet = !m_szServiceName.empty();
  if (!m_bServiceNameSet) m_szServiceName = kDefaultServiceName;
  m_bInitialized = true;
  return TRUE;
}

INT_PTR CStmEnvDlg::DoModal() {
  CTraceScope trace(L"CStmEnvDlg::DoModal");
  // Without a successful Initialize there is no template, so -1 is returned and no window is
  // shown.
  if (!m_bInitialized) return -1;
  const INT_PTR answer = Run();
  trace.Write(L"DoModal : %d\n", static_cast<int>(answer));
  return answer;
}

std::wstring CStmEnvDlg::ResourceText(UINT id) const { return LoadResourceString(m_resources.Get(), id); }

int CStmEnvDlg::ModelInt(const wchar_t* key, int defaultValue) const {
  // Without a model or data file the default comes back unread; GetPrivateProfileIntW also returns
  // it for a missing key, so ModelInt(L"SOUND", 1) yields 1 for a model that says nothing.
  if (m_szModelID.empty() || m_szDataFile.empty()) return defaultValue;
  return static_cast<int>(GetPrivateProfileIntW(m_szModelID.c_str(), key, defaultValue, m_szDataFile.c_str()));
}

BOOL CStmEnvDlg::OnInitDialog() {
  CTraceScope trace(L"CStmEnvDlg::OnInitDialog");
  HWND hwnd = Hwnd();

  // One preferences dialog per printer, whichever process opened it.
  HWND other = nullptr;
  HANDLE map = nullptr;
  // A nonzero result means another preferences dialog already holds this printer's slot in the map
  // file; the handle is kept either way so OnDestroy can close it.
  const int check = MultiExecuteCheck(m_szPrinterName.c_str(), m_szPortName.c_str(), kMapPreferences, hwnd, &other, &map);
  m_mapFile.Reset(map);
  trace.Write(L"MultiExecuteCheck : %d\n", check);
  if (check != 0) {
    if (check == 1 && other != nullptr && IsWindow(other)) SetForegroundWindow(other);
    m_bDuplicate = true;
    // The close is posted so OnInitDialog returns first; m_bDuplicate then stops OnDestroy from
    // releasing the other dialog's slot.
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return TRUE;
  }

  wchar_t type[32] = {};
  if (!m_szModelID.empty() && !m_szDataFile.empty())
    GetPrivateProfileStringW(m_szModelID.c_str(), L"VEWTYPE", L"", type, 32, m_szDataFile.c_str());
  // Compared case-insensitively; with no model or data file the buffer stays empty and m_bSmart is
  // false.
  m_bSmart = _wcsicmp(type, L"SMART") == 0;
  if (!m_bSharedShown) ShowWindow(GetDlgItem(hwnd, IDC_SHARED_CHECK), SW_HIDE);

  InitHelp();
  // Adds the title bar's question-mark button; SWP_FRAMECHANGED in the next call makes the changed
  // extended style take effect.
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  SetWindowContextHelpId(hwnd, kDialogTopic);

  std::wstring title = ResourceText(IDS_PREFS_TITLE);
  if (title.empty()) {
    wchar_t caption[256] = {};
    GetWindowTextW(hwnd, caption, 256);
    title = caption;
  }
  // For example a title "Preferences" and printer "P1" give "Preferences : P1"; with no printer
  // name the port name is shown.
  SetWindowTextW(hwnd, (title + L" : " + (m_szPrinterName.empty() ? m_szPortName : m_szPrinterName)).c_str());

  // SOUND defaults to 1, so sound is hidden only when the model stores 0. It is set before
  // GetFromReg, which forces the sound value off from it.
  m_bSoundUnsupported = ModelInt(L"SOUND", 1) == 0;

  // Must precede DataExchange(0), which shows the fields it fills; on FALSE the fields keep their
  // defaults.
  m_bKeyRead = GetFromReg() != FALSE;
  CreateNtfyList();
  m_picker.Attach(GetDlgItem(hwnd, IDC_ICON_PICKER), m_hBitmaps, PICKER_ICON_COUNT);
  // There are PICKER_ICON_COUNT + 1 previews, so n runs up to the count inclusive: index 0 is the
  // tray-icon-off image and index n the preview of icon n - 1.
  for (int n = 0; n <= PICKER_ICON_COUNT; ++n) {
    m_previews[n].Reset(LoadImageW(m_hBitmaps, MAKEINTRESOURCEW(n == 0 ? IDB_PREVIEW_OFF : IDB_PREVIEW_FIRST + n - 1),
                                   IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  }
  // Runs after the picker is attached and the previews are loaded, since it selects an icon and
  // calls UpdatePreview.
  DataExchange(0);
  const std::wstring iconLabel = ResourceText(IDS_ICON_LABEL);
  if (!iconLabel.empty()) SetDlgItemTextW(hwnd, IDC_ICON_LABEL, iconLabel.c_str());
  const std::wstring soundLabel = ResourceText(IDS_SOUND_LABEL);
  if (!soundLabel.empty()) SetDlgItemTextW(hwnd, IDC_SOUND_LABEL, soundLabel.c_str());
  if (m_bSoundUnsupported) {
    ShowWindow(GetDlgItem(hwnd, IDC_SOUND_LABEL), SW_HIDE);
    ShowWindow(GetDlgItem(hwnd, IDC_SOUND_CHECK), SW_HIDE);
  }
  // Runs after the base controls are filled so CStmEnvDlg2 can relabel and disable its own boxes.
  InitVariantControls();
  if (m_bSharedShown) SharedCheckSetup();
  ShowWindow(hwnd, SW_SHOW);
  return TRUE;
}

BOOL CStmEnvDlg::GetFromReg() {
  CTraceScope trace(L"CStmEnvDlg::GetFromReg");
  wchar_t path[kMaxText] = {};
  bool created = false;
  const CPrinterIdentity who{m_szPrinterName.c_str(), m_szDriverName.c_str(), m_szPortName.c_str(),
                             m_szModelID.c_str(), m_szDataFile.empty() ? nullptr : m_szDataFile.c_str()};
  CRegistryKey key;
  // On failure m_szMonitorKey stays empty, which later makes SetToReg store nothing.
  if (!GetPrinterMonitorKey(who, path, kMaxText, &created) || !key.Open(HKEY_CURRENT_USER, path, kRegFullAccess)) {
    trace.Write(L"Error : no monitoring key\n");
    return FALSE;
  }
  m_szMonitorKey = path;

  // A value the key lacks comes from the model's section and is written back.
  auto read = [&](const wchar_t* name) -> DWORD {
    DWORD value = 0;
    if (key.QueryDword(name, &value)) return value;
    // A missing value is taken from the model's section (0 when absent there too) and written to
    // the key, so later reads find it stored.
    value = static_cast<DWORD>(ModelInt(name, 0));
    key.WriteDword(name, value);
    return value;
  };
  // Only a stored 1 counts as on, and sound stays off for a model without sound support: a stored
  // 1 with SOUND=0 reads as 0.
  m_dwSoundNotifyEnable = read(L"SoundNotifyEnable") == 1 && !m_bSoundUnsupported ? 1 : 0;
  m_dwTrayIconEnable = read(L"TrayIconEnable") == 1 ? 1 : 0;
  m_dwTrayIconSelected = read(L"TrayIconSelected");
  // An index the picker does not have falls back to the first icon.
  if (m_dwTrayIconSelected >= PICKER_ICON_COUNT) m_dwTrayIconSelected = 0;

  if (m_bSharedShown) {
    // Both shared flags start from the current state; m_bSharedWanted then follows the check box
    // while m_bSharedCurrent keeps what was found.
    CCheckBid bid(m_szDriverName.c_str(), m_szPrinterName.c_str());
    m_nGeneration = bid.GetGeneration();
    m_bSharedCurrent = bid.CheckAllowMonitoring() != FALSE;
    m_bSharedWanted = m_bSharedCurrent;
  }
  trace.Write(L"Sound %lu, TrayIcon %lu, Selected %lu, Shared %d\n", m_dwSoundNotifyEnable, m_dwTrayIconEnable,
              m_dwTrayIconSelected, m_bSharedCurrent ? 1 : 0);
  return TRUE;
}

BOOL CStmEnvDlg::SetToReg() {
  CTraceScope trace(L"CStmEnvDlg::SetToReg");
  CRegistryKey key;
  // An empty path means GetFromReg never found the key; nothing is stored then, not even the
  // notification list.
  if (m_szMonitorKey.empty() || !key.Open(HKEY_CURRENT_USER, m_szMonitorKey.c_str(), kRegFullAccess)) {
    trace.Write(L"Error : no monitoring key\n");
    return FALSE;
  }
  // Copies the controls itself, so the fields are current even when SetToReg is called apart from
  // OnOK.
  DataExchange(1);
  key.WriteDword(L"SoundNotifyEnable", m_dwSoundNotifyEnable);
  key.WriteDword(L"TrayIconEnable", m_dwTrayIconEnable);
  key.WriteDword(L"TrayIconSelected", m_dwTrayIconSelected);
  CRegistryKey notify;
  if (!notify.Create(HKEY_CURRENT_USER, (m_szMonitorKey + L"\\Notify").c_str())) {
    trace.Write(L"Error : no Notify key\n");
    return FALSE;
  }
  // Each notification item is stored as one DWORD under the Notify subkey, named by its valueName;
  // if that subkey cannot be created the values above stay written but the list does not.
  for (const CNotifyItem& item : m_items) notify.WriteDword(item.valueName.c_str(), static_cast<DWORD>(item.state));
  return TRUE;
}

void CStmEnvDlg::DataExchange(int direction) {
  HWND hwnd = Hwnd();
  if (hwnd == nullptr) return;
  if (direction == 1) {
    // With sound unsupported the hidden box is ignored and the field stays 0.
    if (!m_bSoundUnsupported) m_dwSoundNotifyEnable = IsDlgButtonChecked(hwnd, IDC_SOUND_CHECK) == BST_CHECKED ? 1 : 0;
    m_dwTrayIconEnable = IsDlgButtonChecked(hwnd, IDC_TRAYICON_CHECK) == BST_CHECKED ? 1 : 0;
    const int selected = m_picker.Selected();
    // No selection (-1) keeps the previous icon.
    if (selected >= 0 && selected < PICKER_ICON_COUNT) m_dwTrayIconSelected = static_cast<DWORD>(selected);
    if (m_bSharedShown) m_bSharedWanted = IsDlgButtonChecked(hwnd, IDC_SHARED_CHECK) == BST_CHECKED;
    return;
  }
  CheckDlgButton(hwnd, IDC_SOUND_CHECK, m_dwSoundNotifyEnable == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(hwnd, IDC_TRAYICON_CHECK, m_dwTrayIconEnable == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(hwnd, IDC_SHARED_CHECK, m_bSharedWanted ? BST_CHECKED : BST_UNCHECKED);
  m_picker.Select(static_cast<int>(m_dwTrayIconSelected));
  m_picker.SetEnabled(m_dwTrayIconEnable == 1);
  UpdatePreview();
}

void CStmEnvDlg::OnTrayIconCheck() {
  m_picker.SetEnabled(IsDlgButtonChecked(Hwnd(), IDC_TRAYICON_CHECK) == BST_CHECKED);
  UpdatePreview();
}

void CStmEnvDlg::UpdatePreview() {
  const bool on = IsDlgButtonChecked(Hwnd(), IDC_TRAYICON_CHECK) == BST_CHECKED;
  const int selected = m_picker.Selected();
  // With the tray icon off the preview is 0; on with icon 2 selected it is 3; on with nothing
  // selected it is 1, the first icon's preview.
  const int n = !on ? 0 : (selected >= 0 && selected < PICKER_ICON_COUNT ? selected + 1 : 1);
  SendDlgItemMessageW(Hwnd(), IDC_ICON_PREVIEW, STM_SETIMAGE, IMAGE_BITMAP,
                      reinterpret_cast<LPARAM>(m_previews[n].Get()));
}

void CStmEnvDlg::OnOK() {
  CTraceScope trace(L"CStmEnvDlg::OnOK");
  // Reads the controls, stores them and handles the shared-printer choice before ending with IDOK,
  // after which StatusMonitorSetting reads the tray icon flag.
  DataExchange(1);
  SetToReg();
  if (m_bSharedShown) SharedCheckOnOK();
  EndLoop(IDOK);
}

void CStmEnvDlg::OnNotify(const NMHDR* header, LRESULT* result) {
  // The picker gets the notification first; when it handles it, nothing below runs.
  if (m_picker.OnNotify(header, result)) return;
  switch (header->idFrom) {
    case IDC_ICON_PICKER:
      if (header->code == LVN_ITEMCHANGED) UpdatePreview();
      break;
    case IDC_NTFY_LIST:
      if (header->code == NM_CLICK) {
        // A click outside any item has iItem -1 and flips nothing.
        if (reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem >= 0) FlipSelectedItems();
      } else if (header->code == LVN_KEYDOWN) {
        if (reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey == VK_SPACE) FlipSelectedItems();
      }
      break;
    default:
      break;
  }
}

INT_PTR CStmEnvDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_DEFAULT_BTN:
          RestoreDefaults();
          return TRUE;
        case IDC_TRAYICON_CHECK:
          OnTrayIconCheck();
          return TRUE;
        case IDC_SHARED_CHECK:
          OnSharedCheck();
          return TRUE;
        case IDHELP:
          OnHelpButton();
          return TRUE;
        default:
          break;
      }
      break;
    case WM_NOTIFY: {
      LRESULT result = 0;
      OnNotify(reinterpret_cast<const NMHDR*>(lParam), &result);
      // A dialog procedure returns the WM_NOTIFY result through DWLP_MSGRESULT, since its own
      // return value only says the message was handled.
      SetWindowLongPtrW(Hwnd(), DWLP_MSGRESULT, result);
      return TRUE;
    }
    case WM_HELP:
      return OnHelpInfo(reinterpret_cast<const HELPINFO*>(lParam));
    case WM_CONTEXTMENU:
      OnContextMenu(reinterpret_cast<HWND>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return TRUE;
    case WM_DESTROY:
      OnDestroy();
      break;
    default:
      break;
  }
  return CDialogBase::DialogProc(message, wParam, lParam);
}

void CStmEnvDlg::OnDestroy() {
  CTraceScope trace(L"CStmEnvDlg::OnDestroy");
  m_items.clear();
  // A duplicate dialog never held the slot, so only the first one releases it; the handle is
  // closed in both cases.
  if (!m_bDuplicate && m_mapFile) {
    ReleaseMapPrinter(m_mapFile.Get(), m_szPrinterName.c_str(), m_szPortName.c_str(), kMapPreferences);
  }
  m_mapFile.Reset();
  EndHelp();
}
