/*
 * Keeps the support button's visibility and enabled state in step with two independent flags,
 * reapplying them after set-up, on every status update and whenever SetFlags changes them.
 */
#include "core/statuswindow/supportview.h"

#include "core/statuswindow/statusres.h"

bool CSupportView::Initialize(HWND dialog, HINSTANCE resources, const CViewInitData& init) {
  if (!CStatusBand::Initialize(dialog, resources, init)) return false;
  Apply();
  return true;
}

void CSupportView::SetViewStatus(const CPrinterStatus*, const CProgressInfo&) { Apply(); }

void CSupportView::SetFlags(bool supportFound, bool htmHandler) {
  m_supportFound = supportFound;
  m_htmHandler = htmHandler;
  Apply();
}

void CSupportView::Apply() {
  ShowControl(IDC_SUPPORT_BTN, m_supportFound);
  EnableControl(IDC_SUPPORT_BTN, m_htmHandler);
}
