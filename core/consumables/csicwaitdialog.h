// CCsicWaitDialog: the wait window the status window runs while a print job
// waits for the cartridge check (the progress meter's wait reason 1). It
// reads the printer's status, judges the cartridges (logo flags, else the
// chips), decides by the driver's MKIWT flag and the user's nation whether
// and which notice to show, and tells the status window what to do.
//
//   CCsicWaitDialog wait(statusWindow);
//   switch (wait.DoModal(printerName, dataFile, &meter)) {
//     case 1: ... queue the cartridge replacement reset ...; break;
//     case 2: ... cancel the job ...; break;
//     default: break;   // 16: nothing to do, or the check could not be made
//   }
//
// Runs on the status window's thread; every wait is a window's loop, so the
// status window keeps painting. "CsicLastCheck" of the printer's monitoring
// key changes only when the user accepts a notice with OK.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/consumables/csiccheckwindow.h"
#include "core/consumables/nationnotice.h"

class CProgressMeter;

class CCsicWaitDialog : public CCsicCheckWindow {
 public:
  static constexpr int kGoOn = 1;
  static constexpr int kCancelJob = 2;
  static constexpr int kNothing = 16;

  explicit CCsicWaitDialog(HWND owner);
  ~CCsicWaitDialog() override;

  // 1 go on (queue the replacement reset), 2 cancel the job, 16 nothing to
  // do or the check was not made. Without a meter or a printer name: 16 at
  // once.
  int DoModal(const wchar_t* printerName, const wchar_t* dataFile, CProgressMeter* meter);
  using CDialogBase::DoModal;

  // For the tests: what the last run decided.
  bool MkiwtOn() const { return m_bMkiwt; }
  int32_t Variant() const { return m_nVariant; }
  int32_t RepeatRule() const { return m_nRepeatRule; }
  int32_t HelpFlag() const { return m_nHelpFlag; }
  const CsicDate& Today() const { return m_today; }

 protected:
  void Begin() override;
  void OnCheckEvent(UINT, WPARAM, LPARAM) override {}
  void StopWorkers(bool) override {}

 private:
  void Initialize();
  int RunChecks();
  int DispErrorAndSendEXCmd(const int32_t flags[2]);
  // The chip route's flags: 0, or 16 when the check failed.
  int ChipFlags(int queryKind, int32_t flags[2]);

  std::wstring m_szPrinterName;
  std::wstring m_szDataFile;
  CProgressMeter* m_pMeter = nullptr;
  CsicDate m_today;
  bool m_bMkiwt = false;
  int32_t m_nVariant = -1;
  int32_t m_nRepeatRule = -1;
  int32_t m_nHelpFlag = 0;
  int m_nResult = kNothing;
};
