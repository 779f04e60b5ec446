// CDetail: the places where later parts of the status window plug in. Each
// is called where and when the window needs it; until its part is built it
// only leaves a line in the trace log.
//   Job control and window commands: CancelPrintingData, the WM_COMMAND
//     handlers (OnMainButtonCommand for the job and printer buttons,
//     OnSubButton, OnPrn*Btn, OnTroubleShootBtn, OnTipBtn, OnHelpBtn,
//     OnSupportBtn, OnFrontEndBtn, OnServiceCall) and OnQvSendRev.
#include "core/statuswindow/detail.h"
#include "foundation/diaglog.h"

namespace {
void Hook(const wchar_t* name) {
  CTraceScope trace(name);
}
}  // namespace

void CDetail::CancelPrintingData(int) { Hook(L"CDetail::CancelPrintingData"); }
void CDetail::OnMainButtonCommand(int) { Hook(L"CDetail::OnMainButtonCommand"); }
void CDetail::OnSubButton() { Hook(L"CDetail::OnSubButton"); }
void CDetail::OnPrnStopBtn() { Hook(L"CDetail::OnPrnStopBtn"); }
void CDetail::OnPrnPauseBtn() { Hook(L"CDetail::OnPrnPauseBtn"); }
void CDetail::OnPrnCancelBtn() { Hook(L"CDetail::OnPrnCancelBtn"); }
void CDetail::OnTroubleShootBtn() { Hook(L"CDetail::OnTroubleShootBtn"); }
void CDetail::OnTipBtn() { Hook(L"CDetail::OnTipBtn"); }
void CDetail::OnHelpBtn() { Hook(L"CDetail::OnHelpBtn"); }
void CDetail::OnSupportBtn() { Hook(L"CDetail::OnSupportBtn"); }
void CDetail::OnFrontEndBtn() { Hook(L"CDetail::OnFrontEndBtn"); }
void CDetail::OnServiceCall() { Hook(L"CDetail::OnServiceCall"); }

void CDetail::OnQvSendRev(WPARAM handle, LPARAM) {
  // Nothing is queued on the channels yet; a reply that turns up is dropped
  // so the queues stay empty.
  for (CQvCmdChnl* channel : {m_pCommandChannel.get(), m_pCsicRemainChannel.get(), m_pResetCommandChannel.get()}) {
    if (channel != nullptr && channel->GetChannelHandle() == static_cast<int>(handle)) {
      channel->RemoveSendReply();
      return;
    }
  }
}

