// The monitoring preferences with the ink-ordering check boxes (template
// 101), used when the driver has the smart ordering library: everything of
// CStmEnvDlg plus
//   31036  ink order pop-ups    "IoEnablePopup" (default: the driver's
//          "EnablePopup" in its ink order key; off without that key)
//   31037  promotion banner     "SO_GetBanner" (disabled unless it holds 0 or 1)
//   31038  ink monitor          "EnvCheck" of the per-user "IC_JP" key
// all stored on OK, beside the promotion dialog state the banner governs.
//
//   CStmEnvDlg2 dialog;                        // as CStmEnvDlg
//   dialog.SetIdentity(...); dialog.Initialize(); dialog.DoModal();
#pragma once
#include "core/preferences/stmenvdlg.h"
#include "foundation/settings.h"

class CStmEnvDlg2 : public CStmEnvDlg {
 public:
  CStmEnvDlg2();

  BOOL GetFromReg() override;
  BOOL SetToReg() override;
  void DataExchange(int direction) override;

  DWORD IoEnablePopup() const { return m_dwIoEnablePopup; }
  DWORD GetBanner() const { return m_dwGetBanner; }
  DWORD EnvCheck() const { return m_dwEnvCheck; }

 protected:
  void InitVariantControls() override;

 private:
  // Writes what the promotion banner decides for "SO_ShowPromotionDlg".
  void StorePromotionState(CRegistryKey& key) const;

  bool m_bIoKeyMissing = true;      // the driver has no ink order key
  bool m_bPromotionHidden = false;  // nothing hides the promotion yet
  bool m_bBannerValid = false;      // "SO_GetBanner" held 0 or 1
  bool m_bPackagePopup = false;     // nothing runs the dialog for the package pop-up yet
  DWORD m_dwIoEnablePopup = 0;
  DWORD m_dwGetBanner = 0;
  DWORD m_dwEnvCheck = 1;
};
