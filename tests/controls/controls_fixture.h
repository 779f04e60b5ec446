// The control test dialog of the sample resource library, with the meter
// classes registered into that library as the product's dialogs do.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "core/controls/inkmeter.h"
#include "core/controls/metercontrols.h"
#include "core/controls/trackbar.h"
#include "kit/resources/sxres_ids.h"
#include "tests/support/gui_harness.h"

namespace controls_test {

namespace gui = stmtest::gui;

// Face colour of the test dialog: whatever a transparent control leaves
// visible shows up in it.
inline constexpr COLORREF kDialogFace = RGB(200, 220, 240);
inline constexpr COLORREF kKey = RGB(0, 128, 128);

class ControlsDialog : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  HWND Item(int id) const { return m_dialog->Item(id); }
  gui::CDialogHost& Dialog() { return *m_dialog; }
  // A control of class `className` created at run time in the dialog, for
  // sizes the template does not have.
  HWND CreateControl(const char* className, int id, int x, int y, int width, int height);

  HMODULE m_resources = nullptr;
  std::unique_ptr<gui::CDialogHost> m_dialog;
};

inline LRESULT Command(HWND control, int code, LPARAM argument = 0) {
  return SendMessageA(control, WM_USER, code, argument);
}
inline LRESULT SendBlock(HWND control, int code, const void* block) {
  return SendMessageA(control, WM_USER, code, reinterpret_cast<LPARAM>(block));
}

// Long blocks start zeroed, as senders are required to do.
struct LongBlock : InkMeterLongBlock {
  LongBlock() : InkMeterLongBlock{} {}
  LongBlock& Kind(int k) { kind = k; return *this; }
  LongBlock& Slot(int k, int v) { slots[k - 1] = v; return *this; }
  LongBlock& Module(HMODULE m) { module = m; return *this; }
  LongBlock& Selected(int s) { selected = s; return *this; }
  LongBlock& Height(int percent) { tankHeightPercent = percent; return *this; }
  LongBlock& Flags(int a, int b) { flagA = a; flagB = b; return *this; }
};

inline InkMeterShortBlock ShortBlock(int kind, HMODULE module) { return InkMeterShortBlock{kind, module}; }

// Writes the dialog's client area to out/screens/<name>.png.
void SaveDialogScreenshot(HWND dialog, const wchar_t* name);

}  // namespace controls_test
