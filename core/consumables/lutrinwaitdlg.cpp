/*
 * Runs the genuine-cartridge check of CLutrinWaitDlg inside the window loop of CCsicCheckWindow.
 * DoModal resets the results and runs the loop through RunCheck; Begin performs RunChecks and then
 * End. RunChecks reads the status and copies each cartridge's ink and colour codes. It gets
 * per-cartridge logo errors either from the status's logo flags or from a chip query. DispError
 * stores those errors and, when there is a window, shows the notice and keeps a cancel.
 */
#include "core/consumables/lutrinwaitdlg.h"

#include "core/consumables/csiccodes.h"
#include "core/consumables/csiciistatuscheck.h"
#include "core/consumables/csicnotice.h"
#include "core/consumables/csicstatuscheck.h"
#include "core/consumables/csicwrdlg.h"
#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"

CLutrinWaitDlg::CLutrinWaitDlg(const wchar_t* printerName, bool showWindow)
    : CCsicCheckWindow(nullptr, showWindow), m_szPrinterName(printerName != nullptr ? printerName : L"") {}

CLutrinWaitDlg::~CLutrinWaitDlg() = default;

INT_PTR CLutrinWaitDlg::DoModal() {
  CTraceScope trace(L"CLutrinWaitDlg::DoModal");
  if (m_szPrinterName.empty()) {
    trace.Write(L"Error : no printer name\n");
    return csic::kNoPrinterName;
  }
  // Resets every result, so a second DoModal on the same object starts clean.
  m_nError = csic::kOk;
  m_nLogoError = 0;
  m_nUserAnswer = kAnswerGoOn;
  m_entries[0] = m_entries[1] = GenuineCheckEntry{};
  if (!RunCheck()) return csic::kLoopFailed;
  trace.Write(L"Result : %d, logo error %d, answer %d\n", m_nError, m_nLogoError, m_nUserAnswer);
  // The logo error, answer and entries are only meaningful when this is kOk.
  return m_nError;
}

void CLutrinWaitDlg::Begin() {
  RunChecks();
  End();
}

void CLutrinWaitDlg::RunChecks() {
  CTraceScope trace(L"CLutrinWaitDlg::RunChecks");
  // Without a window, the sub-checks also run without one and with a null owner.
  const HWND owner = HasWindow() ? Hwnd() : nullptr;
  CsicStatusCheck status(owner, HasWindow());
  if (status.CheckPrnStatus(m_szPrinterName.c_str(), 0) != csic::kOk) {
    m_nError = csic::kStatusUnreadable;
    return;
  }
  const StatusBuff* record = status.GetStatusBuff();
  for (int i = 0; i < 2 && record != nullptr; ++i) {
    // The low byte of inkIds[i] is the ink code of cartridge i, and the low byte of
    // inkIds[kStatusInkSlots + i] is its colour code. A null record leaves both entries zeroed.
    m_entries[i].inkCode = static_cast<uint8_t>(record->inkIds[i] & 0xFF);
    m_entries[i].colourCode = static_cast<uint8_t>(record->inkIds[kStatusInkSlots + i] & 0xFF);
  }
  int32_t rc = status.RcFlags();
  // An unreported or zero RC word counts as 3. Example: rc 0x4 has neither low bit set, so the
  // check stops; rc 0x2 passes only 2 on as rc & 3.
  if (rc == kFlagsNotReported || rc == 0) rc = 3;
  if ((rc & 3) == 0) {
    trace.Write(L"Error : RC flags 0x%08X mark no cartridge\n", static_cast<unsigned>(rc));
    m_nError = csic::kNoCartridgeMarked;
    return;
  }
  int32_t errors[2] = {};
  const int32_t logo = status.LogoFlags();
  if (logo != kFlagsNotReported) {
    CsicWrDlg::CheckLOGOflagErr(logo, rc & 3, errors);
  } else {
    CsicIIStatusCheck chips(owner, HasWindow());
    const int result = chips.CheckComInkStatus(m_szPrinterName.c_str(), CsicIIStatusCheck::kQueryByRcFlags, 1);
    if (result != csic::kOk) {
      trace.Write(L"Error : CheckComInkStatus %d\n", result);
      m_nError = csic::kChipQueryFailed;
      return;
    }
    errors[0] = chips.LogoErrors()[0];
    errors[1] = chips.LogoErrors()[1];
  }
  DispError(errors);
}

void CLutrinWaitDlg::DispError(const int32_t errors[2]) {
  CTraceScope trace(L"CLutrinWaitDlg::DispError");
  if (IsEnded()) return;  // the wait window was closed: the check goes on as it is
  for (int i = 0; i < 2; ++i) m_entries[i].logoError = errors[i];
  // Only an error value of exactly 1 counts. Other nonzero values are stored in the entries but
  // leave m_nLogoError at 0, and no notice is shown.
  m_nLogoError = (errors[0] == 1 || errors[1] == 1) ? 1 : 0;
  m_nUserAnswer = kAnswerGoOn;
  if (m_nLogoError == 0) {
    trace.Write(L"Check result : all OK\n");
    return;
  }
  if (!HasWindow()) return;
  // The notice the printer's driver and the user's nation choose; no repeat
  // rule and no remembered date here: the caller asked for this check.
  const CNoticeChoice choice = ChooseNotice(BaseInfo().m_szModelDataFile);
  const INT_PTR answer = ShowCartridgeNotice(Hwnd(), choice, errors, nullptr);
  // Any answer other than IDCANCEL keeps kAnswerGoOn.
  if (answer == IDCANCEL) m_nUserAnswer = kAnswerCancel;
}
