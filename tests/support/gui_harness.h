// Helpers for tests that open real windows (on Xvfb in test runs): open a
// dialog of the sample resource library, pump its messages the way the
// product's dialog loops do, find controls, send input, and capture what a
// window shows (pixels, and a PNG under out/screens/ for review).
//
// Everything runs on the calling thread: the dialog lives on the test's
// thread, and the pump functions process its messages.
//
//   namespace gui = stmtest::gui;
//   gui::CDialogHost dialog(gui::SampleResources(), IDD_SOMETHING);
//   ASSERT_TRUE(gui::WaitIdle());
//   gui::PostKey(dialog.Item(IDC_X), VK_RIGHT, true);
//   gui::Pump(50);
//   EXPECT_EQ(1u, dialog.Notes(WM_HSCROLL).size());
//   gui::CCapture image = gui::CaptureClient(dialog.Hwnd());
//   EXPECT_EQ(RGB(0, 255, 255), image.At(20, 40));
//   gui::SaveScreenshot(image, L"something-state");   // out/screens/something-state.png
//
// Screenshots with the window frame: gui::CaptureWindow. The WIC encoder
// needs ole32, which CMake links into every program by default.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"

namespace stmtest::gui {

// Moves the calling thread onto a desktop of its own before it opens any
// window. Under Wine this is a virtual desktop (1024 x 768, Windows-style
// frames, no X window manager involved): windows open and close at once,
// where a bare X server makes every unmapped window wait two seconds for a
// window manager, and input focus stays apart from other programs that
// share the Wine prefix. On Windows it does nothing. Idempotent; each thread
// that opens or looks for windows calls it (all threads of the process share
// one desktop); false when the switch failed (the thread already had
// windows, for one).
bool EnterTestDesktop();
// Name of that desktop (entered first), for programs a test starts on it
// (STARTUPINFO::lpDesktop); empty when not running on Wine.
std::wstring TestDesktopName();

using stmtest::ProgramFolder;

// The sample driver's resource library, sxres.dll from the build's bin
// folder, loaded once for the life of the process (null when missing).
HMODULE SampleResources();

// Pumps the thread's messages for `ms` milliseconds. Each message passes
// through IsDialogMessage of the open CDialogHost dialogs first, so keyboard
// navigation and message-filter hooks behave as in a real dialog loop.
void Pump(DWORD ms);
// Pumps until `done()` holds (checked after every message and every 5 ms) or
// `limitMs` passed; returns done().
bool PumpUntil(const std::function<bool()>& done, DWORD limitMs);
// Pumps until nothing but timers is waiting (no posted, sent, input or
// paint message) twice in a row, at most `limitMs`; true when idle. Check
// the result: a capture after a time-out shows a window not painted yet.
[[nodiscard]] bool WaitIdle(DWORD limitMs = 10000);
// For a window of another thread or process: waits until neither it nor
// any of its children has anything left to paint, then for a round trip
// through its thread, so the painting is done. False when that did not
// happen within `limitMs`.
[[nodiscard]] bool WaitPainted(HWND window, DWORD limitMs = 10000);

// A dialog (class #32770) of the thread that has a child `childId` (0: any
// dialog) and, with `visibleOnly`, is visible, other than `exclude`; null
// when none.
HWND DialogOfThread(DWORD threadId, int childId = 0, bool visibleOnly = false, HWND exclude = nullptr);

// A modeless dialog made from a template, shown at (40, 40) of the screen
// (on the test desktop, which it enters first).
// Records the notifications its controls send (WM_HSCROLL, WM_VSCROLL,
// WM_COMMAND) with the tick count of their arrival.
class CDialogHost {
 public:
  struct Note {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD tick;
  };

  // `background`: when not CLR_INVALID the dialog paints its face in this
  // colour (WM_CTLCOLORDLG), which makes transparency easy to see.
  CDialogHost(HMODULE module, int templateId, COLORREF background = CLR_INVALID);
  ~CDialogHost();
  CDialogHost(const CDialogHost&) = delete;
  CDialogHost& operator=(const CDialogHost&) = delete;

  HWND Hwnd() const { return m_hwnd; }
  HWND Item(int id) const { return GetDlgItem(m_hwnd, id); }
  // Child windows of the dialog whose class has this name (case-insensitive).
  std::vector<HWND> ItemsOfClass(const char* className) const;

  std::vector<Note> Notes(UINT message) const;
  void ClearNotes() { m_notes.clear(); }

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hwnd = nullptr;
  HBRUSH m_brush = nullptr;
  std::vector<Note> m_notes;
};

// Keyboard and mouse input as the system would post it to `target`.
// `repeat` sets the previous-key-state bit of a key-down (auto-repeat).
void PostKey(HWND target, UINT vk, bool down, bool repeat = false);
// A mouse message at client point (x, y) with the given MK_* key state.
void PostMouse(HWND target, UINT message, int x, int y, WPARAM keys);

// Pixels of a window as it shows them, top-down.
class CCapture {
 public:
  CCapture() = default;
  CCapture(int width, int height) : m_width(width), m_height(height), m_pixels(size_t(width) * height) {}
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool Empty() const { return m_pixels.empty(); }
  // Colour at (x, y); CLR_INVALID outside the image.
  COLORREF At(int x, int y) const;
  uint32_t* Bits() { return m_pixels.data(); }
  const uint32_t* Bits() const { return m_pixels.data(); }
  // A part of the image, clipped to it.
  CCapture Crop(int x, int y, int width, int height) const;

 private:
  int m_width = 0;
  int m_height = 0;
  std::vector<uint32_t> m_pixels;  // 0x00RRGGBB
};

// The client area of `hwnd` (call WaitIdle first so that painting is done).
CCapture CaptureClient(HWND hwnd);
// The whole window, frame included where the window manager lets Wine draw
// one (run the program in Wine's virtual desktop for Windows-style frames).
CCapture CaptureWindow(HWND hwnd);

// Folder of review screenshots: STM_SCREENS_DIR when set, else out\screens
// of the source tree that holds this build (found upwards from the program's
// folder), created when missing.
std::wstring ScreensFolder();
// Writes the capture as <ScreensFolder>\<name>.png; false on failure.
bool SaveScreenshot(const CCapture& capture, const std::wstring& name);

// Live GDI objects of this process. Wine answers GetGuiResources with 0, so
// there the count comes from the process's GDI handle table.
int GdiObjectCount();

// Colour distance helpers for pixel checks: each channel within `tolerance`.
bool Near(COLORREF a, COLORREF b, int tolerance = 8);

}  // namespace stmtest::gui
