// CDialogBase: the base of every dialog of monicore. A dialog comes from a
// template of the driver's resource library (by number), runs modelessly
// with a message loop of its own on the calling thread, and keeps its owner
// disabled while it runs, so it behaves like a modal dialog whose loop the
// derived class can see into (the pre-translate slot).
//
//   class CNotice : public CDialogBase {
//    public:
//     CNotice(HWND owner, HINSTANCE resources) : CDialogBase(owner, resources, 150) {}
//    protected:
//     BOOL OnInitDialog() override { ...; return TRUE; }
//     INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override {
//       if (message == WM_COMMAND && LOWORD(wParam) == 401) { EndLoop(401); return TRUE; }
//       return CDialogBase::DialogProc(message, wParam, lParam);
//     }
//   };
//   CNotice notice(owner, BaseInfo().m_hResourceInstance);
//   INT_PTR answer = notice.DoModal();   // the code given to EndLoop, -1 when no window opened
//
// The loop ends with the code of its WM_QUIT (EndLoop posts one); the window
// is destroyed afterwards and the owner enabled again. Everything runs on
// the thread that called Run.
#pragma once
#include <windows.h>

#include "foundation/scopedwin.h"

class CDialogBase {
 public:
  CDialogBase(HWND owner, HINSTANCE templateModule, int templateId);
  // Slots in this order: destructor, Run, DialogProc, OnCreate,
  // PreTranslateMessage, DoModal, OnOK, OnInitDialog.
  virtual ~CDialogBase();
  CDialogBase(const CDialogBase&) = delete;
  CDialogBase& operator=(const CDialogBase&) = delete;

  // Creates the dialog and runs its loop until a WM_QUIT arrives; answers
  // the quit code. -1 without a template number, when a window of this
  // object already exists, or when the template cannot be made into a
  // window. The loop also ends (with IDCANCEL) if something else destroys
  // the window.
  virtual INT_PTR Run();
  // Every message of the window after WM_INITDIALOG's bookkeeping. The base
  // sends WM_INITDIALOG to OnInitDialog, IDOK to OnOK, and ends the loop with
  // IDCANCEL on IDCANCEL and WM_CLOSE. Same contract as a DLGPROC.
  virtual INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The new window, before anything else happens to it.
  virtual void OnCreate(HWND hwnd);
  // Sees each message of the loop before IsDialogMessageW; non-zero
  // swallows it. The base swallows nothing.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // The entry a caller uses; the base just runs the dialog.
  virtual INT_PTR DoModal();
  // IDOK: the base ends the loop with IDOK.
  virtual void OnOK();
  // WM_INITDIALOG: TRUE lets the system set the focus. The base does nothing.
  virtual BOOL OnInitDialog();

  HWND Hwnd() const { return m_hwnd; }
  HWND Owner() const { return m_owner; }
  HINSTANCE TemplateModule() const { return m_templateModule; }
  int TemplateId() const { return m_templateId; }
  // The loop of this dialog is running.
  bool IsRunning() const { return m_running; }

 protected:
  // Ends the loop with `code` (posts WM_QUIT to this thread).
  void EndLoop(int code);
  void SetTemplate(HINSTANCE templateModule, int templateId) {
    m_templateModule = templateModule;
    m_templateId = templateId;
  }
  void SetOwner(HWND owner) { m_owner = owner; }

 private:
  static INT_PTR CALLBACK SharedDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // On double-byte systems an "MS Sans Serif" or "Helv" dialog font gives
  // way to the default GUI font of the same size, on the dialog and every
  // child window.
  void SubstituteDialogFont();
  void CentreOnScreen();

  HWND m_hwnd = nullptr;
  HWND m_owner = nullptr;
  HINSTANCE m_templateModule = nullptr;
  int m_templateId = 0;
  bool m_running = false;
  CScopedGdiObject m_substituteFont;  // deleted at WM_DESTROY
};

// Hooks for the tests of the dialog base; the product never calls them.
namespace dialogbase_testing {
// Makes the font substitution see a double-byte system (true), a
// single-byte one (false), or ask the system again (reset).
void ForceDoubleByteSystem(bool doubleByte);
void ResetDoubleByteSystem();
}  // namespace dialogbase_testing
