// The picture control: a static control of a dialog template that shows a
// bitmap of the driver's bitmap library (else of its resource library) at a
// fixed size, cycles through a list of frames, and can show an icon over its
// upper right corner, steady or blinking.
//
//   auto picture = CPictureControl::Attach(GetDlgItem(dialog, 210), bitmaps, resources, {111, 88});
//   picture->ShowFrames({589, 590, 591}, 750);   // loops until told otherwise
//   picture->SetOverlayIcon(512, true);
//   ... picture->Stop();                          // timers off, the picture stays
//
// Frames change on timer 20 of the control (the blink on timer 21); dialog
// thread only.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "foundation/scopedwin.h"
#include "subclassedcontrol.h"

inline constexpr UINT_PTR kPictureFrameTimer = 20;
inline constexpr UINT_PTR kPictureBlinkTimer = 21;
inline constexpr UINT kPictureDefaultIntervalMs = 500;
inline constexpr UINT kPictureBlinkMs = 500;

// Loads a bitmap by number from the bitmap library, else from the resource
// library (either may be null). Null when neither has it.
HBITMAP LoadLibraryBitmap(HMODULE bitmapLibrary, HMODULE resourceLibrary, int id);

class CPictureControl : public CSubclassedControl {
 public:
  // Null when `control` is not a window.
  static std::unique_ptr<CPictureControl> Attach(HWND control, HMODULE bitmapLibrary, HMODULE resourceLibrary,
                                                 SIZE size);
  ~CPictureControl() override;

  // One picture, no animation.
  void ShowBitmap(int id) { ShowFrames({id}, 0); }
  // Cycles through the frames every intervalMs (0: 500 ms), looping. The
  // same list and interval again change nothing, so a running animation
  // keeps its pace. Frames that cannot be loaded are left out; an empty
  // list shows nothing.
  void ShowFrames(const std::vector<int>& frames, UINT intervalMs);
  // Icon `id` of the resource library (else the bitmap library) over the
  // upper right corner; 0 removes it.
  void SetOverlayIcon(int id, bool blink);
  // Stops the timers; the current frame stays.
  void Stop();
  // Starts the timers again after Stop (while the window shows the control).
  void Resume();

  // What is shown (for the tests and the log).
  const std::vector<int>& Frames() const { return m_frameIds; }
  size_t FrameIndex() const { return m_index; }
  UINT IntervalMs() const { return m_interval; }
  int OverlayIconId() const { return m_iconId; }
  bool OverlayVisible() const { return m_icon && m_iconPhase; }

 private:
  CPictureControl(HWND hwnd, HMODULE bitmapLibrary, HMODULE resourceLibrary, SIZE size);
  void Paint(HDC dc) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnDestroy() override { Stop(); }
  void OnTimer(UINT_PTR timer);

  HMODULE m_bitmapLibrary;
  HMODULE m_resourceLibrary;
  SIZE m_size;
  std::vector<int> m_requested;  // the list as given, for the no-change check
  std::vector<int> m_frameIds;   // the frames that loaded
  std::vector<CScopedGdiObject> m_frames;
  size_t m_index = 0;
  UINT m_interval = 0;
  int m_iconId = 0;
  HICON m_icon = nullptr;  // shared icon of the module: not destroyed
  bool m_blink = false;
  bool m_iconPhase = true;
};
