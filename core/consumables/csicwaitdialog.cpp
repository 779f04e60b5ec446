/*
 * Runs the whole cartridge check inside the wait window and turns its outcome into an instruction
 * for the caller. DoModal stores its inputs, resets the notice choice and runs the window's loop.
 * Begin runs RunChecks at once and ends the window with its result. RunChecks reads the status
 * through a CsicStatusCheck and takes logo errors from it, or from a CsicIIStatusCheck through
 * ChipFlags. DispErrorAndSendEXCmd shows a notice when a cartridge failed and maps its answer; the
 * inner checks get this window as their owner when it has one.
 */
#include "core/consumables/csicwaitdialog.h"

#include "core/consumables/csiccodes.h"
#include "core/consumables/csiciistatuscheck.h"
#include "core/consumables/csicnotice.h"
#include "core/consumables/csicstatuscheck.h"
#include "core/consumables/csicwrdlg.h"
#include "core/progress/progressmeter.h"
#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"

CCsicWaitDialog::CCsicWaitDialog(HWND owner) : CCsicCheckWindow(owner, true) {}

CCsicWaitDialog::~CCsicWaitDialog() = default;

int CCsicWaitDialog::DoModal(const wchar_t* printerName, const wchar_t* dataFile, CProgressMeter* meter) {
  CTraceScope trace(L"CCsicWaitDialog::DoModal");
  // A meter and a printer name are required; a null data file becomes empty, which turns MKIWT
  // off.
  if (meter == nullptr || printerName == nullptr || printerName[0] == L'\0') {
    trace.Write(L"Error : no printer name or progress meter\n");
    return kNothing;
  }
  m_szPrinterName = printerName;
  m_szDataFile = dataFile != nullptr ? dataFile : L"";
  m_pMeter = meter;
  m_nVariant = -1;
  m_nRepeatRule = -1;
  m_nHelpFlag = 0;
  m_bMkiwt = false;
  m_nResult = kNothing;
  Initialize();
  if (!RunCheck()) {
    trace.Write(L"Error : the wait window's loop failed\n");
    return kNothing;
  }
  trace.Write(L"Result : %d\n", m_nResult);
  return m_nResult;
}

void CCsicWaitDialog::Initialize() {
  // Today is fixed once per run; the repeat rule compares against it and OK writes it back.
  m_today = TodayForNotice();
  CTraceScope trace(L"CCsicWaitDialog::Initialize");
  trace.Write(L"Today : %ls\n", FormatCsicDate(m_today).c_str());
}

void CCsicWaitDialog::Begin() {
  m_nResult = RunChecks();
  End();
}

int CCsicWaitDialog::ChipFlags(int queryKind, int32_t flags[2]) {
  CTraceScope trace(L"CCsicWaitDialog::ChipFlags");
  CsicIIStatusCheck chips(HasWindow() ? Hwnd() : nullptr, HasWindow());
  const int result = chips.CheckComInkStatus(m_szPrinterName.c_str(), queryKind, 0);
  if (result != csic::kOk) {
    trace.Write(L"Error CsicIIStatusCheck : %d\n", result);
    return kNothing;
  }
  flags[0] = chips.LogoErrors()[0];
  flags[1] = chips.LogoErrors()[1];
  return 0;
}

int CCsicWaitDialog::RunChecks() {
  CTraceScope trace(L"CCsicWaitDialog::RunChecks");
  DWORD reason = 0;
  // Only whether a wait reason is available matters here; its value is not examined.
  if (!m_pMeter->GetWaitReason(&reason)) {
    trace.Write(L"No wait reason\n");
    return kNothing;
  }
  m_bMkiwt = IsMkiwtOn(m_szDataFile);

  CsicStatusCheck status(HasWindow() ? Hwnd() : nullptr, HasWindow());
  const int read = status.CheckPrnStatus(m_szPrinterName.c_str(), 0);
  if (read != csic::kOk) {
    trace.Write(L"Error CsicStatusCheck : %d\n", read);
    return kNothing;
  }
  const int32_t h = status.RcFlags();
  const int32_t l = status.LogoFlags();
  int32_t flags[2] = {};

  if (m_bMkiwt) {
    const int32_t nation = GetUserNation();
    trace.Write(L"GeoID = %#x\n", static_cast<unsigned>(nation));
    if (nation != -1) {
      const NationNoticeRow& row = FindNationNotice(nation);
      m_nVariant = row.variant;
      m_nRepeatRule = row.repeatRule;
      m_nHelpFlag = row.helpFlag;
      // The repeat rule decides only when the RC flags are missing or mark
      // neither cartridge.
      const bool marked = h != kFlagsNotReported && ((h & 3) != 0 || h == 0);
      if (!marked &&
          !ShouldRepeatNotice(m_nRepeatRule, h, ReadLastCheck(BaseInfo().m_szMonitorKey), m_today)) {
        trace.Write(L"Not repeated (rule %d)\n", m_nRepeatRule);
        return kNothing;
      }
      if (l == kFlagsNotReported) {
        // The nation route asks the chips with query kind 0, so both cartridges are asked whatever
        // the RC flags say.
        if (ChipFlags(0, flags) != 0) return kNothing;
      } else {
        flags[0] = status.LogoErrors()[0];
        flags[1] = status.LogoErrors()[1];
      }
      return DispErrorAndSendEXCmd(flags);
    }
  }

  // Without MKIWT or a known nation, missing RC flags mean nothing is done.
  if (h == kFlagsNotReported) {
    trace.Write(L"No RC flags\n");
    return kNothing;
  }
  if (l == kFlagsNotReported) {
    if (ChipFlags(CsicIIStatusCheck::kQueryByRcFlags, flags) != 0) return kNothing;
  } else {
    // RC 0 judges both cartridges, else their low two bits.
    CsicWrDlg::CheckLOGOflagErr(l, h != 0 ? (h & 3) : 3, flags);
  }
  return DispErrorAndSendEXCmd(flags);
}

int CCsicWaitDialog::DispErrorAndSendEXCmd(const int32_t flags[2]) {
  CTraceScope trace(L"CCsicWaitDialog::DispErrorAndSendEXCmd");
  // A window that has already ended shows no notice.
  if (IsEnded()) return kNothing;
  // Only the value 1 counts as a failed cartridge.
  if (flags[0] != 1 && flags[1] != 1) {
    trace.Write(L"Check result : all OK\n");
    return IDOK;
  }
  CNoticeChoice choice;
  choice.variant = m_nVariant;
  choice.repeatRule = m_nRepeatRule;
  choice.helpFlag = m_nHelpFlag;
  // The notice belongs to the status window, which also gets the job's
  // next wait reason when one closes the notice.
  const HWND owner = Owner() != nullptr ? Owner() : Hwnd();
  const INT_PTR answer = ShowCartridgeNotice(owner, choice, flags, m_pMeter);
  switch (answer) {
    case IDOK:
      // OK stores today under the monitoring key. Cancel becomes kCancelJob, and any other answer,
      // such as kNoticeJobChanged, becomes kNothing.
      WriteLastCheck(BaseInfo().m_szMonitorKey, m_today);
      return IDOK;
    case IDCANCEL:
      return kCancelJob;
    default:
      return kNothing;
  }
}
