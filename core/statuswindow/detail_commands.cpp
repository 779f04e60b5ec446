// CDetail: the buttons and commands of the status window, and the replies
// of its command channels. Printer commands go through the command channel,
// the job reset through the reset command channel; job commands through the
// progress meter (CJobControl). Help, guides and programs are started here
// and run their own loops nested in the window's.
#include <algorithm>
#include <cstring>

#include "core/comm/prncommand.h"
#include "core/status/statustables.h"
#include "core/statuswindow/detail.h"
#include "core/statuswindow/frontendstart.h"
#include "core/statuswindow/servicecall.h"
#include "core/statuswindow/statusres.h"
#include "core/statuswindow/supportopen.h"
#include "core/statuswindow/tiphelp.h"
#include "core/statuswindow/troubleshoot.h"
#include "foundation/diaglog.h"
#include "foundation/settings.h"

namespace {

// True when the bytes begin with the characters of text, its terminator not counted; a shorter
// vector gives false. Example: a reply "pe:01:OK" matches "pe:01:" on its first six bytes.
bool StartsWith(const std::vector<BYTE>& bytes, const char* text) {
  const size_t n = std::strlen(text);
  return bytes.size() >= n && std::memcmp(bytes.data(), text, n) == 0;
}

}  // namespace

// Job control gets the current status object, which may be null, and the progress info; 0 means
// nothing was queued, and CancelPrintingData stops on it.
int CDetail::SendResetCommand(int send) {
  return m_jobControl.SendResetCommand(send, m_pPrinterStatus.get(), m_progressInfo);
}

void CDetail::CancelCurrentJob() {
  // Cleared before job control cancels, so the job stops counting as shown even if the cancel does
  // nothing.
  m_bJobShown = false;
  m_jobControl.CancelCurrentJob(m_progressInfo);
}

void CDetail::QueuePrinterCommand(const BYTE* command, int length) {
  // Without a command channel the command is dropped silently; a reply, if any, comes later
  // through OnQvSendRev.
  if (m_pCommandChannel) m_pCommandChannel->AddSendRequest(command, length);
}

void CDetail::CancelPrintingData(int dialogType) {
  CTraceScope trace(L"CDetail::CancelPrintingData");
  // Cancels only when there is a job and the reset was queued; only the progress and pop-up types
  // disable buttons, other types still cancel.
  if (m_progressMeter.GetJobCount() == 0) return;
  if (SendResetCommand(0) == 0) return;
  if (dialogType == STM_DLGTYPE_PROGRESS) m_views.EnableJobButtons(false);
  if (dialogType == STM_DLGTYPE_POPUP) m_views.EnableMainAndSub(false);
  trace.Write(L"Job Cancel\n");
  CancelCurrentJob();
}

void CDetail::OnMainButtonCommand(int buttonType) {
  CTraceScope trace(L"CDetail::OnMainButtonCommand");
  const bool popup = m_views.DialogType() == STM_DLGTYPE_POPUP;
  trace.Write(L"Type %d, dialog type %d\n", buttonType, m_views.DialogType());
  // Disabled for every button type, unknown ones too; OnQvSendRev enables them again on a "pe:01:"
  // or "pj:01:" reply.
  m_views.EnableMainAndSub(false);
  switch (buttonType) {
    case kButtonStop:
      if (popup) CancelCurrentJob();
      break;
    case kButtonDischargePaper:
      QueuePrinterCommand(prncmd::kDischargePaper, sizeof prncmd::kDischargePaper);
      break;
    case kButtonInkCancel:
    case kButtonInkStopReset:
      // A networked printer in the pop-up gets the job reset on the reset channel; otherwise the
      // stop-reset printer command goes on the command channel.
      if (popup && m_pPrinterStatus && m_pPrinterStatus->IsNetwork())
        SendResetCommand(0);
      else
        QueuePrinterCommand(prncmd::kStopReset, sizeof prncmd::kStopReset);
      if (popup) CancelCurrentJob();
      break;
    case kButtonStopReset:
      SendResetCommand(0);
      if (popup) CancelCurrentJob();
      break;
    default:
      break;
  }
}

void CDetail::OnSubButton() {
  CTraceScope trace(L"CDetail::OnSubButton");
  const int type = m_views.SubButtonType();
  trace.Write(L"Type %d\n", type);
  switch (type) {
    case kButtonDischargePaper:
      m_views.EnableMainAndSub(false);
      QueuePrinterCommand(prncmd::kDischargePaper, sizeof prncmd::kDischargePaper);
      break;
    case kButtonInkReturn:
      m_views.EnableMainAndSub(false);
      QueuePrinterCommand(prncmd::kInkReturn, sizeof prncmd::kInkReturn);
      break;
    case kButtonOfflineCancel:
      m_views.EnableMainAndSub(false);
      // Runs without a channel reply, so the buttons are enabled again right after it returns.
      m_jobControl.CancelJobsAtOffline();
      m_views.EnableMainAndSub(true);
      break;
    default:
      break;
  }
}

void CDetail::OnPrnCancelBtn() {
  CTraceScope trace(L"CDetail::OnPrnCancelBtn");
  m_views.EnableJobButtons(false);
  CancelCurrentJob();
}

void CDetail::OnPrnStopBtn() {
  CTraceScope trace(L"CDetail::OnPrnStopBtn");
  m_views.EnableJobButtons(false);
  SendResetCommand(0);
  CancelCurrentJob();
}

void CDetail::OnPrnPauseBtn() {
  // Only the pause button is disabled here.
  EnableWindow(GetDlgItem(Hwnd(), IDC_PRNPAUSE_BTN), FALSE);
  m_jobControl.PauseOrResumeJob(m_progressInfo);
}

void CDetail::OnQvSendRev(WPARAM handle, LPARAM result) {
  // Replies after closing started, or with handle 0, are ignored; the handle names the channel by
  // its open handle.
  if (m_bEnding || handle == 0) return;
  CTraceScope trace(L"CDetail::OnQvSendRev");
  trace.Write(L"Handle %d, result %d\n", static_cast<int>(handle), static_cast<int>(result));
  const int open = static_cast<int>(handle);
  auto isChannel = [&](const std::unique_ptr<CQvCmdChnl>& channel) {
    return channel && channel->OpenState().handle == open;
  };
  CQvSendReply reply;
  if (isChannel(m_pCommandChannel)) {
    // Only replies beginning "pe:01:" or "pj:01:" enable the buttons; every reply is removed after
    // reading so the channel's queue stays empty.
    if (m_pCommandChannel->GetSendReply(reply) &&
        (StartsWith(reply.reply, "pe:01:") || StartsWith(reply.reply, "pj:01:"))) {
      m_views.EnableMainAndSub(true);
    }
    m_pCommandChannel->RemoveSendReply();
  } else if (isChannel(m_pResetCommandChannel)) {
    // OnResetReply true means the printer was busy; a nonzero m_hResetTimer is what
    // ResetRepeatPending reports.
    if (m_pResetCommandChannel->GetSendReply(reply) && m_jobControl.OnResetReply(reply)) {
      // The printer is busy: the same reset once more, a little later.
      m_hResetTimer = SetTimer(Hwnd(), kResetRetryTimer, CJobControl::kResetRetryMs, nullptr);
    }
    m_pResetCommandChannel->RemoveSendReply();
  } else if (isChannel(m_pCsicRemainChannel)) {
    // Nothing here queues on it; whatever turns up is dropped.
    m_pCsicRemainChannel->RemoveSendReply();
  }
}

void CDetail::OnResetRetryTimer() {
  // One shot: the timer is killed and its handle cleared first, and the repeat is skipped once
  // closing started.
  KillTimer(Hwnd(), kResetRetryTimer);
  m_hResetTimer = 0;
  if (!m_bEnding) m_jobControl.RepeatResetCommand();
}

void CDetail::OnTroubleShootBtn() {
  CTraceScope trace(L"CDetail::OnTroubleShootBtn");
  if (!m_pPrinterStatus) return;
  // A copy: the status object may be replaced while the help runs.
  const CTroubleRecord record = CTroubleRecord::Of(*m_pPrinterStatus);
  if (record.kind == kTroubleNone) return;
  // Auto-close is held off while the nested loop runs, so a normal printer does not close the
  // window under the help, and is restored afterwards.
  m_bTroubleShooting = true;
  const bool autoClose = m_bAutoClose;
  m_bAutoClose = false;
  RunNested([&] { return RunTroubleShooting(Hwnd(), record, m_hResource); });
  m_bAutoClose = autoClose;
  m_bTroubleShooting = false;
  // The stored status is read again.
  if (!m_bEnding) PostMessageW(Hwnd(), WM_RESULT_QVSTATUS, 1, 0);
}

void CDetail::OnTipBtn() {
  CTraceScope trace(L"CDetail::OnTipBtn");
  // The new tip state is stored under the monitoring key as DisplayTips 1 or 0, only when the key
  // is known and opens for writing.
  const bool shown = m_views.ToggleTips();
  if (!m_szMonitorKey.empty()) {
    CRegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, m_szMonitorKey.c_str(), KEY_SET_VALUE))
      key.WriteDword(L"DisplayTips", shown ? 1 : 0);
  }
  // A taller window must still fit above the bottom of the screen.
  RECT rc;
  if (!GetWindowRect(Hwnd(), &rc)) return;
  const int limit = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
  if (rc.bottom <= limit) return;
  // Moves up by the overhang. Example: limit 1000, top 700, bottom 1100 gives top 600; a window
  // taller than the limit stops at 0.
  const int top = std::max(0, static_cast<int>(rc.top - (rc.bottom - limit)));
  SetWindowPos(Hwnd(), nullptr, rc.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDetail::OnHelpBtn() {
  const CTip* tip = m_views.CurrentTip();
  if (tip == nullptr) return;
  HWND help = OpenTipHelp(tip->help, m_szDataFileName, m_szModelID, m_szPrinterName);
  // A failed open keeps the earlier help window handle.
  if (help != nullptr) m_hHelpWnd = help;
}

void CDetail::OnSupportBtn() {
  // Whether to ask is decided before the nested loop; RunNested passes on a quit it swallowed.
  const bool ask = SupportQuestionWanted(m_szDataFileName, m_szModelID);
  RunNested([&] {
    return OpenSupportAddress(Hwnd(), m_hResource, m_szSupportAddress, static_cast<SupportSource>(m_iSupportSource),
                              ask);
  });
}

void CDetail::OnFrontEndBtn() { StartFrontEnd(m_szPrinterName, m_szDriverName, m_szModelID, Hwnd()); }

void CDetail::OnServiceCall() {
  RunNested([&] { return ShowServiceCall(Hwnd(), Name()); });
}
