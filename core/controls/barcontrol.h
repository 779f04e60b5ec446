// The bar control: a static control of a dialog template turned into a bar
// that fills from one edge in proportion to a value. The status window's
// progress band and the ink order dialog use it.
//
//   std::unique_ptr<CBarControl> bar = CBarControl::Attach(GetDlgItem(dialog, 305));
//   bar->SetColours(GetSysColor(COLOR_ACTIVECAPTION), RGB(255, 255, 255));
//   bar->SetRange(0, totalPages);
//   bar->SetValue(donePages);
//
// The object subclasses the static until it is destroyed (or the window
// goes); dialog thread only.
#pragma once
#include <windows.h>

#include <memory>

#include "subclassedcontrol.h"

enum class BarDirection : int {
  kFromLeft = 0,
  kFromTop = 1,
  kFromRight = 2,
  kFromBottom = 3,
};

struct CBarFields {
  BarDirection direction = BarDirection::kFromLeft;
  int value = 0;
  int maximum = 100;
  int minimum = 0;
  COLORREF bar = GetSysColor(COLOR_WINDOWTEXT);
  COLORREF background = GetSysColor(COLOR_WINDOW);
};

// The filled part of `client` for these fields; an empty rectangle when the
// value (capped at the maximum) is not above the minimum. Otherwise it runs
// from the first pixel at the start edge to the pixel
// (v - minimum) * (length - 1) / (maximum - minimum) further, both included.
RECT BarFilledRect(const RECT& client, const CBarFields& fields);

class CBarControl : public CSubclassedControl {
 public:
  // Null when `control` is not a window.
  static std::unique_ptr<CBarControl> Attach(HWND control);

  const CBarFields& Fields() const { return m_fields; }

  void SetDirection(BarDirection direction);
  void SetValue(int value);
  void SetRange(int minimum, int maximum);
  void SetColours(COLORREF bar, COLORREF background);

 private:
  explicit CBarControl(HWND hwnd) : CSubclassedControl(hwnd) {}
  void Paint(HDC dc) override;
  void Changed();

  CBarFields m_fields;
};
