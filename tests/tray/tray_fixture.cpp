/*
 * Finds the agent's window and tells which tray icons the test desktop's taskbar shows by
 * comparing pixels. Each icon is drawn 16 x 16 onto the colour of the taskbar capture's top-right
 * pixel, then compared with every 16 x 16 square in the capture's rightmost 200 columns; a square
 * that matches within a tolerance counts as one shown icon. WaitReady polls until the agent's
 * window exists and one of three bitmap-library icons is visible, then frees the icons it loaded.
 * WindowOfProcess walks the top-level windows with a search record that the callback fills in.
 */
#include "tests/tray/tray_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>


namespace traytest {

namespace {

// Search record handed to MatchWindow through EnumWindows' LPARAM; found stays null unless a
// window matches.
struct FindWindowOf {
  DWORD pid;
  const wchar_t* className;
  HWND found;
};

// Returning FALSE ends the enumeration at the first top-level window of the process whose class
// name matches exactly.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  auto* find = reinterpret_cast<FindWindowOf*>(param);
  DWORD pid = 0;
  wchar_t name[64] = {};
  GetWindowThreadProcessId(window, &pid);
  if (pid == find->pid && GetClassNameW(window, name, 64) && wcscmp(name, find->className) == 0) {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

// The icon drawn 16 x 16 on a background colour.
stmtest::gui::CCapture RenderIcon(HICON icon, COLORREF background) {
  stmtest::gui::CCapture image(16, 16);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 16;
  // A negative height makes the DIB top-down, so the 256 pixels run row by row from the top, in
  // the same order they are copied into the capture.
  info.bmiHeader.biHeight = -16;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH brush = CreateSolidBrush(background);
  RECT all = {0, 0, 16, 16};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
  // GDI may batch drawing calls, so they are flushed before the DIB's memory is read directly.
  GdiFlush();
  const uint32_t* pixels = static_cast<const uint32_t*>(bits);
  // Only the colour bits are kept; the top byte is masked off, so 0xFF2850AA becomes 0x2850AA and
  // compares like a captured pixel.
  for (int i = 0; i < 256; ++i) image.Bits()[i] = pixels[i] & 0xFFFFFF;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return image;
}

// All but a few pixels alike (edges may blend a little differently).
bool SameImage(const stmtest::gui::CCapture& a, const stmtest::gui::CCapture& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  int different = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (!stmtest::gui::Near(a.At(x, y), b.At(x, y), 24) && ++different > 8) return false;
  return true;
}

stmtest::gui::CCapture Taskbar() {
  HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
  return taskbar != nullptr ? stmtest::gui::CaptureWindow(taskbar) : stmtest::gui::CCapture();
}

// Places at the taskbar's right end (notification area, on the taskbar's
// face colour) that show the icon; stops at limit.
int CountIn(const stmtest::gui::CCapture& bar, HICON icon, int limit) {
  // A capture narrower than 32 or lower than 16 pixels, including the empty one Taskbar returns
  // when no taskbar is found, counts as showing nothing.
  if (bar.Width() < 32 || bar.Height() < 16) return 0;
  // The top-right pixel is taken as the taskbar's face colour, so the icon's transparent parts
  // blend as they do on the bar.
  const stmtest::gui::CCapture drawn = RenderIcon(icon, bar.At(bar.Width() - 1, 0));
  int found = 0;
  // Columns are scanned from 16 pixels inside the right edge leftwards, at most 200 pixels in, and
  // the scan stops once limit matches are found.
  for (int x = bar.Width() - 16; x >= std::max(0, bar.Width() - 200) && found < limit; --x) {
    for (int y = 0; y + 16 <= bar.Height(); ++y) {
      if (!SameImage(bar.Crop(x, y, 16, 16), drawn)) continue;
      ++found;
      // Together with the loop's --x this skips the matched icon's 16 columns, so one icon is not
      // counted again at neighbouring offsets: a match at x = 1904 makes 1888 the next column
      // tried.
      x -= 15;
      break;
    }
  }
  return found;
}

}  // namespace

bool StartAgent(stmtest::CTrayAgentProcess& agent, const std::wstring& commandFile, bool suspended) {
  return agent.Start(L"/FU \"" + commandFile + L"\"", stmtest::gui::TestDesktopName(), suspended);
}

HICON LoadTrayIcon(const wchar_t* library, int index) {
  HMODULE module = LoadLibraryExW(BuildFile(library).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return nullptr;
  // Icon resources are numbered 700 + index, so index 2 loads 702; the library is mapped only as
  // data, and the caller destroys the icon with DestroyIcon, as WaitReady does.
  HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(700 + index), IMAGE_ICON, 16, 16, 0));
  FreeLibrary(module);
  return icon;
}

int ShownTrayIcon(const std::vector<HICON>& icons, stmtest::gui::CCapture* shot) {
  const stmtest::gui::CCapture bar = Taskbar();
  if (shot != nullptr) *shot = bar;
  // The first icon found wins, so the vector's order sets the priority when several are shown.
  for (size_t i = 0; i < icons.size(); ++i) {
    if (CountIn(bar, icons[i], 1) > 0) return static_cast<int>(i);
  }
  return -1;
}

int CountShownTrayIcons(HICON icon) { return CountIn(Taskbar(), icon, 100); }

HWND WaitReady(const stmtest::CTrayAgentProcess& agent) {
  std::vector<HICON> icons;
  for (int i = 0; i < 3; ++i) icons.push_back(LoadTrayIcon(L"sxbmp.dll", i));
  HWND window = nullptr;
  const bool ready = stmtest::WaitUntil([&] {
    // The window is looked up afresh on each poll, so the one returned is from the poll that
    // succeeded.
    window = stmtest::TrayAgentWindowOf(agent.Pid());
    return window != nullptr && ShownTrayIcon(icons) >= 0;
  });
  // The icons are freed whether or not the agent became ready.
  for (HICON icon : icons) DestroyIcon(icon);
  return ready ? window : nullptr;
}

HWND WindowOfProcess(DWORD pid, const wchar_t* className) {
  FindWindowOf find = {pid, className, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

}  // namespace traytest
