// CConfirm: asks before the package pop-up prints its picture (template 121
// of the package resource library): caption string 31131 and the texts
// 31135 to 31137; button 31151 answers IDOK, 31152 IDCANCEL.
//
//   CConfirm confirm(popUpWindow, packageResources);
//   if (confirm.DoModal() == IDOK) ... print
//
// Caller's thread; a missing text ends it with IDCANCEL.
#pragma once
#include <windows.h>

#include "core/statuswindow/dialogbase.h"

class CConfirm : public CDialogBase {
 public:
  CConfirm(HWND owner, HINSTANCE resources);

 protected:
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;

 private:
  HINSTANCE m_hResources;
};
