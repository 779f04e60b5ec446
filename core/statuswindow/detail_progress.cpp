// CDetail: the progress meter's notifications and the window's timers. A
// job that ends stays on screen as finished for one second (timer 9); a
// wait reason that arrives while the user drags the window waits for the
// drag to end (timer 10); communication errors right after the start show
// as "searching" until the grace period ends (timer 11).
#include <atomic>

#include "core/consumables/csicwaitdialog.h"
#include "core/statuswindow/detail.h"
#include "core/statuswindow/statusres.h"
#include "foundation/diaglog.h"

namespace {

// The cartridge check's wait window and notice (1 go on, 2 cancel, 16
// nothing to do).
CartridgeWaitAnswer RunCsicWaitDialog(HWND owner, const wchar_t* printerName, const wchar_t* dataFileName,
                                      CProgressMeter& meter) {
  CCsicWaitDialog wait(owner);
  switch (wait.DoModal(printerName, dataFileName, &meter)) {
    case CCsicWaitDialog::kGoOn: return CartridgeWaitAnswer::kReset;
    case CCsicWaitDialog::kCancelJob: return CartridgeWaitAnswer::kCancel;
    default: return CartridgeWaitAnswer::kNone;
  }
}

std::atomic<CartridgeWaitHandler> g_cartridgeWait{&RunCsicWaitDialog};

// A held job shows as finished.
void MarkFinished(CPMJobRecord& record) {
  record.dwProgress[0] = record.dwProgress[1] = 100;
  record.dwRemainingTimeValid = 1;
  record.dwRemainingTime = 0;
}

}  // namespace

void SetCartridgeWaitHandler(CartridgeWaitHandler handler) {
  g_cartridgeWait.store(handler != nullptr ? handler : &RunCsicWaitDialog);
}

void CDetail::OnProgressIFStatus(WPARAM, DWORD) {
  if (CProgressMeter::IsStopping() || m_bEnding || m_bDispWaitDlg || m_bUseProgressTimer) return;
  ProgressTimer();
  if (CheckDialogCondition() == STM_DLGTYPE_NONE) {
    CloseWindow(2);
    return;
  }
  m_views.SetViewStatus(m_pPrinterStatus.get(), m_progressInfo);
  if (m_bJobHold) {
    SetTimer(Hwnd(), kJobHoldTimer, kJobHoldMs, nullptr);
    m_bUseProgressTimer = true;
  }
}

void CDetail::ProgressTimer() {
  CPMJobRecord record;
  const bool hasRecord = m_progressMeter.GetCurrentJob(&record);
  CPMJobRecord& shown = m_progressInfo.record;
  if (!hasRecord || record.dwParam == 0) {
    if (m_progressInfo.valid && !m_bJobHold && m_bJobShown) {
      CTraceScope trace(L"CDetail::ProgressTimer");
      trace.Write(L"Job %lu held as finished\n", shown.dwJobId);
      MarkFinished(shown);
      m_bJobHold = true;
    } else {
      m_progressInfo = CProgressInfo{};
      m_bJobHold = false;
      m_bJobShown = true;
    }
  } else if (m_progressInfo.valid && !m_bJobHold && m_bJobShown && shown.dwJobId != record.dwJobId) {
    // The next job waits until the one that ended has been seen finished.
    CTraceScope trace(L"CDetail::ProgressTimer");
    trace.Write(L"Job %lu held as finished, job %lu next\n", shown.dwJobId, record.dwJobId);
    MarkFinished(shown);
    m_bJobHold = true;
    ClearInkOrderDisable();
    m_dwLastJobId = record.dwJobId;
  } else {
    const DWORD previous = shown.dwJobId;
    m_progressInfo.valid = true;
    shown = record;
    m_bJobHold = false;
    if (record.dwJobId != previous) {
      m_bJobShown = true;
      m_views.EnableMainAndSub(true);
    }
    if (m_dwLastJobId != 0 && m_dwLastJobId != record.dwJobId) ClearInkOrderDisable();
    m_dwLastJobId = record.dwJobId;
  }
  PopupInkMonitor();
}

void CDetail::OnProgressIFWait(DWORD jobId) {
  if (jobId == 0 || m_bEnding) return;
  if (m_bSizeMove) {
    // Handled once the user lets go of the window.
    CTraceScope trace(L"CDetail::OnProgressIFWait");
    trace.Write(L"Job %lu waits until the window is let go\n", jobId);
    m_dwWaitJobId = jobId;
    if (m_hWaitTimer == 0) m_hWaitTimer = SetTimer(Hwnd(), kWaitTimer, kWaitTimerMs, nullptr);
    return;
  }
  if (m_bDispWaitDlg) return;
  CTraceScope trace(L"CDetail::OnProgressIFWait");
  m_bDispWaitDlg = true;
  if (IsIconic(Hwnd())) ShowWindow(Hwnd(), SW_RESTORE);
  DWORD reason = 0;
  DWORD handled = 0;  // each reason once per notification, whatever the host keeps raising
  while (!m_bEnding && m_progressMeter.GetWaitReason(&reason) && (handled & reason) != reason) {
    handled |= reason;
    trace.Write(L"Wait reason 0x%lX, job %lu\n", reason, jobId);
    if (reason == kWaitCartridgeCheck) {
      m_dwWaitJobId = 0;
      const CartridgeWaitAnswer answer = RunNested([&] {
        return g_cartridgeWait.load()(Hwnd(), m_szPrinterName.c_str(), m_szDataFileName.c_str(), m_progressMeter);
      });
      if (m_bEnding) break;
      if (answer == CartridgeWaitAnswer::kCancel) {
        SendMessageW(Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_PRNSTOP_BTN, BN_CLICKED), 0);
        break;
      }
      if (answer == CartridgeWaitAnswer::kReset && m_pResetCommandChannel) {
        m_pResetCommandChannel->SendCsicReplacementReset();
      }
    }
    m_progressMeter.ClearWaitReason(reason);
  }
  m_bDispWaitDlg = false;
  if (!m_bEnding) SendMessageW(Hwnd(), WM_PROGRESSIF_STATUS, 2, jobId);
}

void CDetail::OnTimer(UINT_PTR id) {
  switch (id) {
    case kJobHoldTimer: {
      if (m_TimerFlag) return;
      CTraceScope trace(L"CDetail::OnTimer");
      m_TimerFlag = true;
      KillTimer(Hwnd(), kJobHoldTimer);
      m_bUseProgressTimer = false;
      SendMessageW(Hwnd(), WM_PROGRESSIF_STATUS, 1, 0);
      m_TimerFlag = false;
      break;
    }
    case kWaitTimer:
      KillTimer(Hwnd(), kWaitTimer);
      m_hWaitTimer = 0;
      if (!m_bEnding) PostMessageW(Hwnd(), WM_PROGRESSIF_WAIT, 0, m_dwWaitJobId);
      break;
    case kCommErrTimer:
      StopCommErrGrace();
      break;
    case kResetRetryTimer:
      OnResetRetryTimer();
      break;
    default:
      break;
  }
}
