// CDialogView: the views of the status window. Template 102 holds the
// controls of every dialog type at once; the view set splits them into six
// bands (message, progress, support, ink tank, button, tip), shows the
// bands each dialog type needs, stacks them without gaps, sizes the window
// to fit and fills the bands from each status update.
//
// The status window controller calls it like this, all on the window's
// thread:
//   CDialogView views;
//   views.RegisterControlClasses(resources);        // before the dialog is created
//   ... WM_INITDIALOG:
//   views.Initialize(hwnd, resources, init);         // false: end the window
//   views.SetFlags(support, htmHandler, inkOrder);
//   views.SetViewStatus(status, progress);
//   views.ChangeDialogType(STM_DLGTYPE_DETAIL);      // relayout, show, focus
//   ... every update: views.SetViewStatus(status, progress);
//   ... when ending: views.Stop();
// The destructor unregisters the control classes.
#pragma once
#include <windows.h>

#include <string>

#include "core/statuswindow/buttonview.h"
#include "core/statuswindow/inktankview.h"
#include "core/statuswindow/messageview.h"
#include "core/statuswindow/progressview.h"
#include "core/statuswindow/supportview.h"
#include "core/statuswindow/tipview.h"

class CPrinterStatus;

// Dialog types of the status window.
enum StatusDialogType : int {
  STM_DLGTYPE_NONE = 0,  // close the window (the controller's decision, never a view type)
  STM_DLGTYPE_POPUP = 1,
  STM_DLGTYPE_DETAIL = 2,
  STM_DLGTYPE_PROGRESS = 3,
  STM_DLGTYPE_HIDEPROGRESS = 4,
};

// One row of the visibility table: the state of a band in a dialog type.
struct CBandState {
  int mode;  // 0: the band keeps its mode
  bool shown;
  bool enabled;
};
// [type - 1][band] in band order (message, progress, support, ink tank,
// button, tip).
extern const CBandState BandVisibilityTable[4][6];

// The main button type the detail shows for a status's main type: the job
// and reset types give way to closing there (1606 only on a network
// printer); every other type stays.
int DetailMainButtonType(int mainType, bool network);

class CDialogView {
 public:
  static constexpr int kBandCount = 6;

  CDialogView() = default;
  ~CDialogView();
  CDialogView(const CDialogView&) = delete;
  CDialogView& operator=(const CDialogView&) = delete;

  // The ink meter classes of the template, registered with the library
  // that holds it; call before the dialog is created.
  void RegisterControlClasses(HINSTANCE resources);

  // Initialises the six bands in order (any failure fails the whole),
  // reads "DisplayTips" of the monitoring key (default 1), takes the
  // window's width, and starts with main button type 1600 and no sub type.
  bool Initialize(HWND dialog, HINSTANCE resources, const CViewInitData& init);
  // Timers of every band off.
  void Stop();

  // Answers the previous type; no change when the type is the same.
  int ChangeDialogType(int type);
  int DialogType() const { return m_type; }
  // Always 1.
  int SetViewStatus(const CPrinterStatus* status, const CProgressInfo& progress);

  // Caption text of the current type.
  std::wstring Title() const;
  // Places the shown bands one below the other and fits the window.
  void Relayout();
  // Shows, hides or raises the window as the current type wants.
  void ShowForType();
  // WM_DRAWITEM, forwarded to every band; true when one drew.
  bool DrawItem(WPARAM wParam, LPARAM lParam);

  // What the controller found at start-up: a support address, a handler
  // for ".HTM" documents, ink ordering for the printer.
  void SetFlags(bool supportFound, bool htmHandler, bool inkOrderAvailable);

  int MainButtonType() const { return m_mainType; }
  int SubButtonType() const { return m_subType; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }

  // The tips button: folds or unfolds the tip band and lays the window out
  // again; answers whether tips now show.
  bool ToggleTips();
  // The tip whose help the help button opens; null when there is none.
  const CTip* CurrentTip() const { return m_tip.CurrentTip(); }
  // The cartridge information dialog while it is open (null when closed):
  // a change to any type but the detail closes it.
  void SetCartridgeDialog(HWND dialog) { m_cartridgeDialog = dialog; }
  // The status window commands switch the buttons off while they act.
  void EnableMainAndSub(bool enable) { m_button.EnableMainAndSub(enable); }
  void EnableJobButtons(bool enable) { m_progress.EnableJobButtons(enable); }

  CStatusBand& Band(int index) const { return *m_bands[index]; }
  const CMessageView& Message() const { return m_message; }
  const CProgressView& Progress() const { return m_progress; }
  const CInkTankView& InkTank() const { return m_inkTank; }
  const CTipView& Tip() const { return m_tip; }

 private:
  void ApplyButtonTypes(int mainType, int subType);
  void ApplySystemMenu();
  bool IsMinimised() const { return m_hwnd && IsIconic(m_hwnd); }

  CMessageView m_message;
  CProgressView m_progress;
  CSupportView m_support;
  CInkTankView m_inkTank;
  CButtonView m_button;
  CTipView m_tip;
  CStatusBand* const m_bands[kBandCount] = {&m_message, &m_progress, &m_support, &m_inkTank, &m_button, &m_tip};

  HWND m_hwnd = nullptr;
  HINSTANCE m_resources = nullptr;
  HINSTANCE m_classModule = nullptr;  // where the meter classes are registered
  std::wstring m_printerName;
  std::wstring m_portName;
  int m_type = 0;
  int m_width = 0;
  int m_height = 0;
  int m_mainType = 1600;   // the button types shown
  int m_subType = 0;
  int m_statusMain = 1600; // the button types of the last status, as it gave them
  int m_statusSub = 0;
  bool m_network = false;  // of the last status: 1606 closes in the detail
  HWND m_cartridgeDialog = nullptr;
  bool m_supportFound = false;
  bool m_htmHandler = false;
  bool m_inkOrderProgress = false;  // one flag per band that shows the link
  bool m_inkOrderButton = false;
};
