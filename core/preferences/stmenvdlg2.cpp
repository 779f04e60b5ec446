// The ink-ordering check boxes of the monitoring preferences (stmenvdlg2.h).
#include "core/preferences/stmenvdlg2.h"

#include "core/consumables/icjpkey.h"
#include <utility>

#include "foundation/diaglog.h"

namespace {

constexpr wchar_t kIoEnablePopup[] = L"IoEnablePopup";
constexpr wchar_t kDriverEnablePopup[] = L"EnablePopup";
constexpr wchar_t kGetBanner[] = L"SO_GetBanner";
constexpr wchar_t kShowPromotionDlg[] = L"SO_ShowPromotionDlg";

// Anything other than 1 reads as off, so a stored 2 gives 0.
DWORD Flag(DWORD value) { return value == 1 ? 1 : 0; }

}  // namespace

CStmEnvDlg2::CStmEnvDlg2() : CStmEnvDlg(IDD_STMENV2) {}

BOOL CStmEnvDlg2::GetFromReg() {
  // The base values come first; when they cannot be read, nothing below is read either.
  if (!CStmEnvDlg::GetFromReg()) return FALSE;
  CTraceScope trace(L"CStmEnvDlg2::GetFromReg");
  CRegistryKey key;
  // The base GetFromReg has set the key path, so it is opened again here for the variant values.
  if (!key.Open(HKEY_CURRENT_USER, MonitorKeyPath().c_str(), kRegFullAccess)) return FALSE;

  // The ink order pop-up: the user's choice, else the driver's default
  // (written back); off for a driver without an ink order key.
  CRegistryKey inkOrder;
  // The driver's ink order key under HKLM only decides whether the pop-up choice exists; when it
  // cannot be opened the value stays 0 and is neither read nor stored.
  m_bIoKeyMissing = !inkOrder.Open(HKEY_LOCAL_MACHINE, InkOrderKeyPath(m_szDriverName).c_str());
  m_dwIoEnablePopup = 0;
  if (!m_bIoKeyMissing) {
    DWORD value = 0;
    // A missing user value takes the driver's EnablePopup (0 when absent) and is written back, so
    // it is stored from then on.
    if (!key.QueryDword(kIoEnablePopup, &value)) {
      value = inkOrder.ReadDword(kDriverEnablePopup, 0);
      key.WriteDword(kIoEnablePopup, value);
    }
    m_dwIoEnablePopup = Flag(value);
  }

  // The banner: only a stored 0 or 1 lets the user change it.
  DWORD banner = 0;
  // Only a stored 0 or 1 is valid; a missing value or a 2 leaves the banner at 0, its box disabled
  // and the value unwritten.
  m_bBannerValid = key.QueryDword(kGetBanner, &banner) && banner <= 1;
  m_dwGetBanner = m_bBannerValid ? banner : 0;

  DWORD envCheck = 1;
  // Starts at 1 and a failed check keeps 1, so the ink monitor box defaults to on.
  if (CheckIniFlagIC_JP(MonitorKeyPath().c_str(), m_szDriverName.c_str(), &envCheck) == kIcJpFailed) envCheck = 1;
  m_dwEnvCheck = Flag(envCheck);
  trace.Write(L"IoEnablePopup %lu (key %ls), SO_GetBanner %lu (%ls), EnvCheck %lu\n", m_dwIoEnablePopup,
              m_bIoKeyMissing ? L"missing" : L"found", m_dwGetBanner, m_bBannerValid ? L"valid" : L"invalid",
              m_dwEnvCheck);
  return TRUE;
}

void CStmEnvDlg2::InitVariantControls() {
  HWND hwnd = Hwnd();
  // Resource strings relabel the banner and ink monitor boxes; an empty one keeps the template's
  // text.
  for (const auto& [id, text] : {std::pair{IDC_BANNER_CHECK, IDS_BANNER_CHECK}, {IDC_ENVCHECK_CHECK, IDS_ENVCHECK_CHECK}}) {
    const std::wstring label = ResourceText(text);
    if (!label.empty()) SetDlgItemTextW(hwnd, id, label.c_str());
  }
  // A choice that would not be stored is not offered.
  EnableWindow(GetDlgItem(hwnd, IDC_IO_POPUP_CHECK), m_bIoKeyMissing ? FALSE : TRUE);
  EnableWindow(GetDlgItem(hwnd, IDC_BANNER_CHECK), m_bBannerValid && !m_bPromotionHidden ? TRUE : FALSE);
}

void CStmEnvDlg2::DataExchange(int direction) {
  // The base controls go first in both directions, then the variant boxes.
  CStmEnvDlg::DataExchange(direction);
  HWND hwnd = Hwnd();
  if (hwnd == nullptr) return;
  if (direction == 1) {
    m_dwIoEnablePopup = IsDlgButtonChecked(hwnd, IDC_IO_POPUP_CHECK) == BST_CHECKED ? 1 : 0;
    // An invalid banner keeps its field, matching its disabled box.
    if (m_bBannerValid) m_dwGetBanner = IsDlgButtonChecked(hwnd, IDC_BANNER_CHECK) == BST_CHECKED ? 1 : 0;
    m_dwEnvCheck = IsDlgButtonChecked(hwnd, IDC_ENVCHECK_CHECK) == BST_CHECKED ? 1 : 0;
    return;
  }
  CheckDlgButton(hwnd, IDC_IO_POPUP_CHECK, m_dwIoEnablePopup == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(hwnd, IDC_BANNER_CHECK, m_dwGetBanner == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(hwnd, IDC_ENVCHECK_CHECK, m_dwEnvCheck == 1 ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CStmEnvDlg2::SetToReg() {
  // Nothing variant is stored when the base could not store its values.
  if (!CStmEnvDlg::SetToReg()) return FALSE;
  CTraceScope trace(L"CStmEnvDlg2::SetToReg");
  CRegistryKey key;
  if (!key.Open(HKEY_CURRENT_USER, MonitorKeyPath().c_str(), kRegFullAccess)) return FALSE;
  if (!m_bIoKeyMissing) key.WriteDword(kIoEnablePopup, m_dwIoEnablePopup);
  if (!m_bPromotionHidden && m_bBannerValid) key.WriteDword(kGetBanner, m_dwGetBanner);
  // Runs after the banner is written, since its decision reads m_dwGetBanner.
  StorePromotionState(key);
  if (!m_bPackagePopup) {
    CRegistryKey icjp;
    // The ink monitor flag goes to the per-user IC_JP key; a missing key is only traced.
    if (icjp.Open(HKEY_CURRENT_USER, IcJpUserKey(MonitorKeyPath().c_str()).c_str(), kRegFullAccess)) {
      icjp.WriteDword(kIcJpEnvCheck, m_dwEnvCheck);
    } else {
      trace.Write(L"Error : no IC_JP key\n");
    }
  }
  trace.Write(L"IoEnablePopup %lu, SO_GetBanner %lu, EnvCheck %lu\n", m_dwIoEnablePopup, m_dwGetBanner, m_dwEnvCheck);
  return TRUE;
}

// The promotion dialog's state, kept by the programs that show it: a state
// other than 1 starts again (0) with the banner on and goes with it off.
void CStmEnvDlg2::StorePromotionState(CRegistryKey& key) const {
  DWORD type = 0;
  // Only a value that already exists is touched.
  if (RegQueryValueExW(key.Handle(), kShowPromotionDlg, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) return;
  DWORD state = 0;
  // A state of 1 is left as it is.
  if (key.QueryDword(kShowPromotionDlg, &state) && state == 1) return;
  if (m_dwGetBanner == 1) {
    key.WriteDword(kShowPromotionDlg, 0);
  } else {
    key.DeleteValue(kShowPromotionDlg);
  }
}
