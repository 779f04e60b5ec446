/*
 * Draws a percentage as a half-ellipse gauge in a window of its own, which takes the place of a
 * hidden dialog placeholder. SectorAngle and SectorVisible turn the percentage into an angle and
 * decide whether a sector is drawn. SectorGeometryOf turns the client rectangle and that angle
 * into points, and Paint draws the gauge, sector, needle, icon and marker from them according to
 * the settings' mode. Create registers the window class in this module and hands the object to its
 * window through the create parameters; WndProc keeps that link in GWLP_USERDATA until
 * WM_NCDESTROY.
 */
#include "sectorgraph.h"

#include <algorithm>
#include <cmath>

#include "foundation/scopedwin.h"

namespace {

// Set by Create and cleared by the destructor or by a failed Create; while it is set, Create
// refuses a second graph.
CSectorGraph* g_liveGraph = nullptr;  // one graph at a time

POINT EllipsePoint(POINT centre, double rx, double ry, double degrees, double sweep) {
  // With the default sweep of pi, 180 degrees become pi / 2 radians, so the two ends lie on the
  // horizontal line through the centre.
  const double radians = degrees * sweep / 360.0;
  return POINT{centre.x + static_cast<LONG>(std::lround(rx * std::sin(radians))),
               centre.y - static_cast<LONG>(std::lround(ry * std::cos(radians)))};
}

// 8 x 8 checker of the pattern colour on the fill colour.
HBITMAP CreateCheckerBitmap(COLORREF ink, COLORREF paper) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = 8;
  // A negative height makes the DIB top-down, so row y starts at px[y * 8].
  info.bmiHeader.biHeight = -8;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return bitmap;
  auto* px = static_cast<DWORD*>(bits);
  // A COLORREF keeps red in its low byte while a 32-bit DIB pixel keeps blue there, so the bytes
  // are swapped; cells with even x + y take the ink, odd ones the paper.
  const auto bgr = [](COLORREF c) { return DWORD(GetBValue(c)) | DWORD(GetGValue(c)) << 8 | DWORD(GetRValue(c)) << 16; };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) px[y * 8 + x] = ((x + y) & 1) ? bgr(paper) : bgr(ink);
  return bitmap;
}

}  // namespace

double SectorAngle(int percent) {
  if (percent < 0) return 0.0;
  if (percent >= 100) return 180.0;  // above 100 the gauge is full
  // The formula would give 1 % an angle of -176.4; it gets -175.5 instead.
  if (percent == 1) return -175.5;
  if (percent == 0) return -180.0;
  return percent * 3.6 - 180.0;
}

bool SectorVisible(int percent) {
  if (percent < 0) return false;
  // For 0 the angle is -180, so no sector is drawn; for 2 it is -172.8, so the sector shows.
  return percent == 1 || percent >= 100 || SectorAngle(percent) > -176.4;
}

CSectorGeometry SectorGeometryOf(const RECT& client, int percent, double sweep, double endAngle) {
  CSectorGeometry g{};
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  // Example: a 200 x 100 client at the origin gives centre (100, 88) and radii 70 and 80; for
  // endAngle 180 the ends are (30, 88) and (170, 88), and 50 % (angle 0) puts the value point at
  // the top, (100, 8).
  g.centre = POINT{client.left + width / 2, client.bottom - height / 8};
  g.radiusX = width * 0.35;
  g.radiusY = height * 0.80;
  // startPoint takes -endAngle, the end where the low values lie.
  g.startPoint = EllipsePoint(g.centre, g.radiusX, g.radiusY, -endAngle, sweep);
  g.endPoint = EllipsePoint(g.centre, g.radiusX, g.radiusY, endAngle, sweep);
  const double angle = SectorAngle(percent);
  g.valuePoint = EllipsePoint(g.centre, g.radiusX, g.radiusY, angle, sweep);
  g.needleTip = EllipsePoint(g.centre, g.radiusX * 0.85, g.radiusY * 0.85, angle, sweep);
  return g;
}

std::unique_ptr<CSectorGraph> CSectorGraph::Create(HWND dialog, int placeholderId, HMODULE resources,
                                                   const CSectorGraphSettings& settings) {
  HWND placeholder = GetDlgItem(dialog, placeholderId);
  // The check runs before any registration, so a refused call leaves the live graph's window class
  // alone.
  if (!placeholder || g_liveGraph) return nullptr;
  HMODULE self = nullptr;  // this module: the class belongs to the code that draws it
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&WndProc), &self);
  WNDCLASSW wc{};
  wc.lpfnWndProc = &WndProc;
  wc.hInstance = self;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kSectorGraphClassName;
  RegisterClassW(&wc);  // fails harmlessly when it is registered already

  RECT rc;
  GetWindowRect(placeholder, &rc);
  // The placeholder's screen rectangle becomes dialog client coordinates, where the child window
  // is placed.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rc), 2);
  std::unique_ptr<CSectorGraph> graph(new CSectorGraph(resources, settings));
  // The pointer is set before the window exists; WndProc gets the object through lpCreateParams
  // and stores it at WM_NCCREATE.
  g_liveGraph = graph.get();
  ShowWindow(placeholder, SW_HIDE);
  HWND hwnd = CreateWindowExW(0, kSectorGraphClassName, kSectorGraphWindowName, WS_CHILD | WS_VISIBLE, rc.left,
                              rc.top, rc.right - rc.left, rc.bottom - rc.top, dialog, nullptr, self, graph.get());
  // On failure the live pointer is reset and the class unregistered, and the unique_ptr frees the
  // object on return.
  if (!hwnd) {
    g_liveGraph = nullptr;
    UnregisterClassW(kSectorGraphClassName, self);
    return nullptr;
  }
  // Keep the tab order and stacking of the placeholder.
  SetWindowPos(hwnd, placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return graph;
}

CSectorGraph::~CSectorGraph() {
  if (m_hwnd) {
    // The instance is read while the window still exists, because the class was registered under
    // it.
    HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_hwnd, GWLP_HINSTANCE));
    // Clearing the link first means messages sent during destruction find no object, so WndProc
    // neither paints nor writes m_hwnd.
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hwnd);
    UnregisterClassW(kSectorGraphClassName, module);
  }
  if (g_liveGraph == this) g_liveGraph = nullptr;
}

void CSectorGraph::SetValue(int percent) {
  // Only the top is clamped: 150 becomes 100, while a negative value is kept and later draws no
  // sector.
  percent = std::min(percent, 100);
  if (percent == m_percent) return;
  m_percent = percent;
  if (m_hwnd) InvalidateRect(m_hwnd, nullptr, FALSE);
}

void CSectorGraph::SetSettings(const CSectorGraphSettings& settings) {
  m_settings = settings;
  if (m_hwnd) InvalidateRect(m_hwnd, nullptr, FALSE);
}

void CSectorGraph::Paint(HDC dc, const RECT& client) {
  const CSectorGraphSettings& s = m_settings;
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const CSectorGeometry g = SectorGeometryOf(client, m_percent, s.sweep, s.startAngle);
  // This is the bounding box of the full ellipse; Pie cuts the gauge and the sector out of it.
  const RECT box{g.centre.x - LONG(std::lround(g.radiusX)), g.centre.y - LONG(std::lround(g.radiusY)),
                 g.centre.x + LONG(std::lround(g.radiusX)), g.centre.y + LONG(std::lround(g.radiusY))};
  const POINT gaugeStart = g.startPoint;
  const POINT gaugeEnd = g.endPoint;
  const bool grey = s.mode == 0 || s.mode > 6;
  const bool visible = SectorVisible(m_percent);

  // The gauge: the half ellipse between its two end points.
  {
    CScopedGdiObject pen(CreatePen(PS_SOLID, 1, s.outline));
    CScopedGdiObject brush(CreateSolidBrush(grey ? s.greyFill : s.fill));
    HGDIOBJ oldPen = SelectObject(dc, pen.Get());
    HGDIOBJ oldBrush = SelectObject(dc, brush.Get());
    // GDI arcs run counterclockwise by default, so going from the right end to the left end takes
    // the upper half.
    Pie(dc, box.left, box.top, box.right, box.bottom, gaugeEnd.x, gaugeEnd.y, gaugeStart.x, gaugeStart.y);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
  }

  if (s.mode == 6 && visible) {
    CScopedGdiObject checker(CreateCheckerBitmap(s.pattern, s.fill));
    CScopedGdiObject brush(CreatePatternBrush(static_cast<HBITMAP>(checker.Get())));
    CScopedGdiObject pen(CreatePen(PS_SOLID, 1, s.outline));
    HGDIOBJ oldPen = SelectObject(dc, pen.Get());
    HGDIOBJ oldBrush = SelectObject(dc, brush.Get());
    // Going counterclockwise from the value point to the left end covers the part of the gauge up
    // to the value.
    Pie(dc, box.left, box.top, box.right, box.bottom, g.valuePoint.x, g.valuePoint.y, gaugeStart.x, gaugeStart.y);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
  } else if ((s.mode == 2 || s.mode == 3 || s.mode == 4) && visible) {
    // At or below the threshold the warning colour is used: a threshold of 20 with 20 % gives
    // sectorWarning.
    const COLORREF colour = s.warningThreshold >= m_percent ? s.sectorWarning : s.sector;
    CScopedGdiObject brush(CreateSolidBrush(colour));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, brush.Get());
    // R2_MASKPEN ANDs the sector colour with the gauge already drawn; on the default white fill
    // the result is the sector colour itself.
    const int oldRop = SetROP2(dc, R2_MASKPEN);
    Pie(dc, box.left, box.top, box.right, box.bottom, g.valuePoint.x, g.valuePoint.y, gaugeStart.x, gaugeStart.y);
    SetROP2(dc, oldRop);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
  }

  // Modes 1, 5 and 6 have no needle, which also turns the marker off for them.
  const bool needle = s.mode != 1 && s.mode != 5 && s.mode != 6;
  if (needle) {
    CScopedGdiObject pen(CreatePen(PS_SOLID, 4, s.needle));
    HGDIOBJ oldPen = SelectObject(dc, pen.Get());
    MoveToEx(dc, g.centre.x, g.centre.y, nullptr);
    LineTo(dc, g.needleTip.x, g.needleTip.y);
    SelectObject(dc, oldPen);
    CScopedGdiObject hubPen(CreatePen(PS_SOLID, 1, s.hub));
    CScopedGdiObject hubBrush(CreateSolidBrush(s.hub));
    oldPen = SelectObject(dc, hubPen.Get());
    HGDIOBJ oldBrush = SelectObject(dc, hubBrush.Get());
    Ellipse(dc, g.centre.x - 7, g.centre.y - 7, g.centre.x + 7, g.centre.y + 7);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
  }

  const int iconId = s.mode == 3 ? kSectorIconLow : (s.mode == 4 || s.mode == 5) ? kSectorIconOut : 0;
  if (iconId && m_resources) {
    if (HICON icon = static_cast<HICON>(
            LoadImageW(m_resources, MAKEINTRESOURCEW(iconId), IMAGE_ICON, 32, 32, LR_SHARED))) {
      const int height = client.bottom - client.top;
      const int x = client.left + (client.right - client.left) / 2 - 16;
      // height / 2 is an integer division: a height of 100 gives 50 * 0.9 = 45, so the top of the
      // centred 32-pixel icon lies 29 below the client top.
      const int y = client.top + static_cast<int>(height / 2 * 0.9) - 16;
      DrawIconEx(dc, x, y, icon, 32, 32, 0, nullptr, DI_NORMAL);
    }
  }

  // The marker is drawn only together with the needle, and only when both of its coordinates are
  // at least 5.
  if (s.markerOn && needle && s.marker.x >= 5 && s.marker.y >= 5) {
    CScopedGdiObject pen(CreatePen(PS_SOLID, 1, kSectorMarkerColour));
    CScopedGdiObject brush(CreateSolidBrush(kSectorMarkerColour));
    HGDIOBJ oldPen = SelectObject(dc, pen.Get());
    HGDIOBJ oldBrush = SelectObject(dc, brush.Get());
    Ellipse(dc, s.marker.x - 4, s.marker.y - 4, s.marker.x + 4, s.marker.y + 4);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
  }
}

LRESULT CALLBACK CSectorGraph::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // WM_NCCREATE is the first message that carries the create parameters; messages before it find
    // no object and go to DefWindowProcW.
    auto* self = static_cast<CSectorGraph*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->m_hwnd = hwnd;
  }
  auto* self = reinterpret_cast<CSectorGraph*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (self) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        // Off-screen first, so the gauge never flickers.
        HDC mem = CreateCompatibleDC(dc);
        // GetClientRect gives a rectangle at 0, 0, so right and bottom are the width and height.
        HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
        if (mem && bitmap) {
          HGDIOBJ old = SelectObject(mem, bitmap);
          self->Paint(mem, client);
          BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
          SelectObject(mem, old);
        } else {
          // Without the off-screen bitmap, the gauge is drawn straight into the window.
          self->Paint(dc, client);
        }
        if (bitmap) DeleteObject(bitmap);
        if (mem) DeleteDC(mem);
        EndPaint(hwnd, &ps);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      // Clearing m_hwnd tells the destructor that the window is already gone.
      if (self) self->m_hwnd = nullptr;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
