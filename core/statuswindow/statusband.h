// CStatusBand: one horizontal band of the status window (template 102).
// The template holds the controls of every band at once; hidden marker
// controls separate the bands. A band owns the controls whose top edge lies
// between its marker and the next one, shows, hides, enables and moves them
// together, and fills them from each status update.
//
// Each control has its own wish (shown, enabled) that the band's content
// decides; what the window shows is the band's state AND the control's
// wish, so hiding a band and showing it again brings back exactly what its
// content asked for. Dialog thread only.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "core/statuswindow/progressinfo.h"

class CPictureControl;
class CPrinterStatus;

// What every band may need from its set-up.
struct CViewInitData {
  std::wstring dataFile;      // model data file of the driver
  std::wstring modelId;
  std::wstring printerName;
  std::wstring portName;      // names the printer when printerName is empty
  std::wstring monitorKey;    // the printer's monitoring key below HKEY_CURRENT_USER
  HMODULE bitmapLibrary = nullptr;  // the driver's bitmap library, may be null
};

class CStatusBand {
 public:
  // `index`: the band's place in the template (its marker is
  // IDC_BAND_MARKER_FIRST + index).
  explicit CStatusBand(int index) : m_index(index) {}
  // Slots in this order: destructor, Initialize, Stop, IsEnabled, Enable,
  // IsShown, Show, SetFocusToDefault, GetSize, MoveTo, SetViewStatus,
  // DrawItem, MoveControl.
  virtual ~CStatusBand() = default;
  CStatusBand(const CStatusBand&) = delete;
  CStatusBand& operator=(const CStatusBand&) = delete;

  // Finds the band's markers and controls; false when a marker is missing
  // or the band has no height.
  virtual bool Initialize(HWND dialog, HINSTANCE resources, const CViewInitData& init);
  // Timers off; called when the window ends.
  virtual void Stop();
  virtual bool IsEnabled() const { return m_enabled; }
  // Answers the previous state.
  virtual bool Enable(bool enable);
  virtual bool IsShown() const { return m_shown; }
  virtual bool Show(bool show);
  // Focus on the band's default control; false when it has none to take it.
  virtual bool SetFocusToDefault() { return false; }
  virtual void GetSize(int* width, int* height) const;
  // Places the band's top left corner at (x, y) of the dialog's client area.
  virtual void MoveTo(int x, int y);
  virtual void SetViewStatus(const CPrinterStatus* status, const CProgressInfo& progress);
  // WM_DRAWITEM of an owner-drawn control; true when it was the band's.
  virtual bool DrawItem(WPARAM wParam, LPARAM lParam);
  virtual void MoveControl(HWND control, int dx, int dy);

  int Mode() const { return m_mode; }
  // The band's variant for the dialog type (see CDialogView).
  virtual void SetMode(int mode) { m_mode = mode; }
  bool Owns(HWND control) const;
  POINT Origin() const { return m_origin; }

 protected:
  struct CBandControl {
    HWND hwnd;
    int id;
    POINT offset;  // from the band's origin
    bool wantShown;
    bool wantEnabled;
  };

  HWND Dialog() const { return m_dialog; }
  HINSTANCE Resources() const { return m_resources; }
  // The band's control with this identifier, else null.
  HWND Item(int id) const;
  // The content's wish for one control, applied at once.
  void ShowControl(int id, bool show);
  void EnableControl(int id, bool enable);
  bool ControlWantsShown(int id) const;
  // Changes a control's height (its place in the band stays).
  void SetControlHeight(int id, int height);
  // The band's height from now on (the tip band folds).
  void SetHeight(int height) { m_height = height; }
  int FullHeight() const { return m_fullHeight; }
  // The offset of a control from the band's top, -1 when missing.
  int OffsetOf(int id) const;
  // An animated picture of the band: it runs only while the band shows
  // (null is ignored).
  void AddAnimation(CPictureControl* picture);

 private:
  const CBandControl* Find(int id) const;
  CBandControl* Find(int id);
  void Apply(const CBandControl& control) const;

  int m_index;
  HWND m_dialog = nullptr;
  HINSTANCE m_resources = nullptr;
  POINT m_origin = {0, 0};
  int m_width = 0;
  int m_height = 0;
  int m_fullHeight = 0;
  bool m_enabled = true;
  bool m_shown = true;
  int m_mode = 1;
  std::vector<CBandControl> m_controls;
  std::vector<CPictureControl*> m_animations;
};
