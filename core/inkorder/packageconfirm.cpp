/*
 * Confirmation dialog shown before the package picture is printed. Its initialisation fills the
 * caption and three texts from the resource library and then shows the window. Its dialog
 * procedure turns the print and cancel buttons into IDOK and IDCANCEL for the caller of DoModal.
 */
#include "core/inkorder/packageconfirm.h"

#include "core/inkorder/packageres.h"
#include "foundation/diaglog.h"
#include "foundation/resstring.h"

CConfirm::CConfirm(HWND owner, HINSTANCE resources)
    : CDialogBase(owner, resources, IDD_PACKAGE_CONFIRM), m_hResources(resources) {}

BOOL CConfirm::OnInitDialog() {
  CTraceScope trace(L"CConfirm::OnInitDialog");
  struct Text {
    int control;
    UINT string;
  };
  // Control 0 stands for the dialog itself, so the caption goes through SetWindowTextW and the
  // other texts through SetDlgItemTextW.
  constexpr Text kTexts[] = {{0, IDS_PACKAGE_CAPTION},
                             {IDC_CONFIRM_TEXT1, IDS_CONFIRM_TEXT1},
                             {IDC_CONFIRM_TEXT2, IDS_CONFIRM_TEXT2},
                             {IDC_CONFIRM_TEXT3, IDS_CONFIRM_TEXT3}};
  for (const Text& text : kTexts) {
    const std::wstring value = LoadResourceString(m_hResources, text.string);
    // An empty string is taken as a missing resource, and the dialog ends as a cancel, so nothing
    // is printed.
    if (value.empty()) {
      trace.Write(L"error : LoadString %u\n", text.string);
      EndLoop(IDCANCEL);
      return TRUE;
    }
    if (text.control == 0) SetWindowTextW(Hwnd(), value.c_str());
    else SetDlgItemTextW(Hwnd(), text.control, value.c_str());
  }
  ShowWindow(Hwnd(), SW_SHOW);
  return TRUE;
}

INT_PTR CConfirm::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    switch (LOWORD(wParam)) {
      case IDC_CONFIRM_PRINT:
        EndLoop(IDOK);
        return TRUE;
      case IDC_CONFIRM_CANCEL:
        EndLoop(IDCANCEL);
        return TRUE;
      default:
        break;
    }
  }
  return CDialogBase::DialogProc(message, wParam, lParam);
}
