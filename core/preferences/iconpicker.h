// The tray icon picker of the monitoring preferences: a list view in icon
// mode holding the icons a user chooses from (700 + n, 32 x 32), drawn by
// the picker itself. Enabled, the icons stand on the window colour, spaced
// evenly across the control and centred vertically, the selected one in
// four nested frames of the highlight colour. Disabled, the control shows
// no icons on a colour halfway between the button face and the window.
//
//   m_picker.Attach(GetDlgItem(hwnd, IDC_ICON_PICKER), iconModule);
//   m_picker.Select(trayIconSelected);
//   m_picker.SetEnabled(trayIconEnable != 0);
//   ... WM_NOTIFY from the control:  if (m_picker.OnNotify(header, &result)) ...
//   int chosen = m_picker.Selected();      // the icon's number n, -1 for none
//
// Everything runs on the dialog's thread.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "foundation/scopedwin.h"

class CIconPicker {
 public:
  // Icons 700 + n (n below `count`) from the module; an icon that does not
  // load is left out.
  bool Attach(HWND listView, HINSTANCE iconModule, int count);
  HWND Hwnd() const { return m_list; }

  void SetEnabled(bool enabled);
  bool IsEnabled() const { return m_enabled; }
  // Selects icon n (nothing when the picker does not hold it).
  void Select(int icon);
  // The selected icon's n; -1 when none is selected.
  int Selected() const;
  // Icons shown (0 while disabled).
  int Count() const;

  // Where icon k of `count` goes in a control `width` x `height` pixels
  // wide: left edges `gap` apart, gap = (width - count x 32) / (count + 1),
  // vertically centred.
  static POINT IconPosition(int k, int count, int width, int height);
  static constexpr int kIconSize = 32;
  static constexpr int kFrames = 4;

  // The control's notifications; true when handled, with the result.
  bool OnNotify(const NMHDR* header, LRESULT* result);

  // The background while disabled: halfway between the two colours.
  static COLORREF DisabledBackground();

 private:
  void Fill();
  bool PlaceIcons();
  void Paint(HDC dc) const;

  HWND m_list = nullptr;
  CScopedImageList m_images;
  std::vector<int> m_icons;  // n of each image, in image list order
  bool m_enabled = true;
  int m_selected = -1;  // kept while disabled
};
