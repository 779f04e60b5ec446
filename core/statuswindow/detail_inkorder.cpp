// CDetail: the status window's part in ink ordering (core/inkorder): the
// pop-up thresholds prepared when the window starts, pop-ups allowed again
// with each new job, the pop-up decided on every status, and the buy-ink
// links opening the shop.
#include "core/inkorder/buynow.h"
#include "core/inkorder/inkorder.h"
#include "core/statuswindow/detail.h"
#include "foundation/diaglog.h"

void CDetail::PrepareInkOrder() {
  if (!m_szMonitorKey.empty()) CInkOrder(m_szMonitorKey).SetDisableState();
}

void CDetail::ClearInkOrderDisable() {
  if (!m_szMonitorKey.empty()) CInkOrder(m_szMonitorKey).ClearDisable();
}

void CDetail::PopupInkOrder() {
  if (m_szMonitorKey.empty() || !m_pPrinterStatus || !m_pPrinterStatus->IsRecordPresent()) return;
  CInkOrder(m_szMonitorKey).PopupInkOrder(m_pPrinterStatus->GetStatusBuff());
}

void CDetail::OnBuyInk() {
  CTraceScope trace(L"CDetail::OnBuyInk");
  if (!m_pPrinterStatus || !CInkOrder(m_szMonitorKey).IsSupported()) {
    trace.Write(L"no ink ordering for this printer\n");
    return;
  }
  OpenBuyNowURL(Hwnd(), m_pPrinterStatus->GetInkStatusURL(true));
}
