// CDetail: the cartridge information dialog (button 30600) and the ink
// monitor pop-up of each progress tick.
#include "core/consumables/inkmonitor.h"
#include "core/statuswindow/detail.h"
#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"

namespace {

// The ink identifiers of cartridge slots 0 and 1 in the status, or null when
// the status holds no record.
const uint16_t* InkCodesOf(const CPrinterStatus* status, uint16_t (&codes)[2]) {
  if (status == nullptr || !status->IsRecordPresent()) return nullptr;
  codes[0] = status->GetStatusBuff().inkIds[0];
  codes[1] = status->GetStatusBuff().inkIds[1];
  return codes;
}

}  // namespace

void CDetail::OnCsicInfoBtn() {
  CTraceScope trace(L"CDetail::OnCsicInfoBtn");
  if (m_pInkInfoDlg) return;  // open already
  m_pInkInfoDlg = std::make_unique<CInkInfoDlg>(Hwnd(), m_hResource, BaseInfo().m_hBitmapInstance);
  uint16_t codes[2] = {};
  const uint16_t* shown = InkCodesOf(m_pPrinterStatus.get(), codes);
  RunNested([&] { return m_pInkInfoDlg->DoModal(m_szDataFileName.c_str(), m_szPrinterName.c_str(), shown); });
  m_pInkInfoDlg.reset();
}

bool CDetail::IsCartridgeDialogOpen() const { return m_pInkInfoDlg && m_pInkInfoDlg->IsModal() == 1; }

void CDetail::SetCartridgeDialogInk(const CPrinterStatus* status) {
  if (!IsCartridgeDialogOpen()) return;
  uint16_t codes[2] = {};
  m_pInkInfoDlg->SetInkIcon(InkCodesOf(status, codes));
}

void CDetail::CloseCartridgeDialog() {
  if (m_pInkInfoDlg) m_pInkInfoDlg->Close();
}

void CDetail::PopupInkMonitor() {
  CInkMonitorTarget target;
  target.printerName = m_szPrinterName;
  target.driverName = m_szDriverName;
  target.portName = m_szPortName;
  target.modelId = m_szModelID;
  target.monitorKey = m_szMonitorKey;
  target.inkColorCount = ModelSettings().m_dwInkColorNum;
  const bool record = m_pPrinterStatus && m_pPrinterStatus->IsRecordPresent();
  ::PopupInkMonitor(target, record ? &m_pPrinterStatus->GetStatusBuff() : nullptr);
}
