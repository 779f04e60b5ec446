/*
 * GDI drawing helpers in which each call creates its pen, brush or bitmap, uses it and frees it
 * through CScopedGdiObject, restoring every selection it made. COffscreen holds a memory DC with a
 * compatible bitmap for composing one paint. CopyThroughKey lays such an image on a target through
 * a monochrome mask, so that key-coloured pixels stay transparent. The solid and checker fills
 * share PolygonWithBrush, and the checker variants share CreateCheckerBrush.
 */
#include "gdidraw.h"

#include <cstdint>

namespace controls_draw {

COffscreen::COffscreen(HDC target, int width, int height) : m_width(width), m_height(height) {
  // A zero or negative size creates nothing and IsValid stays false. If only the bitmap fails,
  // m_old stays null, so IsValid is false too while the DC is still deleted in the destructor.
  if (width <= 0 || height <= 0) return;
  m_dc = CreateCompatibleDC(target);
  if (!m_dc) return;
  m_bitmap.Reset(CreateCompatibleBitmap(target, width, height));
  // The DC's original bitmap is kept so the destructor can select it back before DeleteDC.
  if (m_bitmap) m_old = SelectObject(m_dc, m_bitmap.Get());
}

COffscreen::~COffscreen() {
  if (m_dc) {
    if (m_old) SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
  }
  // m_bitmap is deleted after the DC let go of it.
}

void FillSolid(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  if (right <= left || bottom <= top) return;
  CScopedGdiObject brush(CreateSolidBrush(colour));
  if (!brush) return;
  RECT rc{left, top, right, bottom};
  FillRect(dc, &rc, static_cast<HBRUSH>(brush.Get()));
}

namespace {

// An 8 x 8 checkerboard pattern brush, aligned to the device's origin.
HBRUSH CreateCheckerBrush(COLORREF even, COLORREF odd) {
  // The header directly followed by the pixels forms the packed DIB that CreateDIBPatternBrushPt
  // takes.
  struct {
    BITMAPINFOHEADER header;
    uint32_t pixels[64];
  } dib{};
  dib.header.biSize = sizeof(BITMAPINFOHEADER);
  dib.header.biWidth = 8;
  // A negative height makes the rows top-down, so pixels[0] is the top-left pixel.
  dib.header.biHeight = -8;
  dib.header.biPlanes = 1;
  dib.header.biBitCount = 32;
  dib.header.biCompression = BI_RGB;
  // A 32-bit BI_RGB pixel holds blue in its low byte, while a COLORREF holds red there, so the
  // channels are swapped.
  auto bgr = [](COLORREF c) {
    return static_cast<uint32_t>(GetBValue(c)) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
           (static_cast<uint32_t>(GetRValue(c)) << 16);
  };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) dib.pixels[y * 8 + x] = ((x + y) & 1) ? bgr(odd) : bgr(even);
  return CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
}

}  // namespace

void FillChecker(HDC dc, int left, int top, int right, int bottom, COLORREF even, COLORREF odd) {
  if (right <= left || bottom <= top) return;
  CScopedGdiObject brush(CreateCheckerBrush(even, odd));
  if (!brush) return;
  RECT rc{left, top, right, bottom};
  FillRect(dc, &rc, static_cast<HBRUSH>(brush.Get()));
}

void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
  CScopedGdiObject pen(CreatePen(PS_SOLID, 1, colour));
  if (!pen) return;
  HGDIOBJ old = SelectObject(dc, pen.Get());
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SetPixelV(dc, x1, y1, colour);  // LineTo leaves the last pixel out
  SelectObject(dc, old);
}

namespace {

void PolygonWithBrush(HDC dc, const POINT* points, int count, HBRUSH brush) {
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  // The null pen leaves only the interior filled, without an outline.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, points, count);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

}  // namespace

void FillPolygon(HDC dc, const POINT* points, int count, COLORREF colour) {
  CScopedGdiObject brush(CreateSolidBrush(colour));
  if (brush) PolygonWithBrush(dc, points, count, static_cast<HBRUSH>(brush.Get()));
}

void FillPolygonChecker(HDC dc, const POINT* points, int count, COLORREF even, COLORREF odd) {
  CScopedGdiObject brush(CreateCheckerBrush(even, odd));
  if (brush) PolygonWithBrush(dc, points, count, static_cast<HBRUSH>(brush.Get()));
}

void OutlinePolygon(HDC dc, const POINT* points, int count, COLORREF colour) {
  for (int i = 0; i < count; ++i) {
    const POINT& a = points[i];
    // Wrapping back to point 0 closes the shape. A count of 0 draws nothing, and a count of 1
    // draws a single pixel.
    const POINT& b = points[(i + 1) % count];
    Line(dc, a.x, a.y, b.x, b.y, colour);
  }
}

void CopyThroughKey(HDC target, COffscreen& source, COLORREF key) {
  const int w = source.Width();
  const int h = source.Height();
  COffscreen compose(target, w, h);
  HDC maskDc = CreateCompatibleDC(target);
  CScopedGdiObject mask(CreateBitmap(w, h, 1, 1, nullptr));
  if (!compose.IsValid() || !maskDc || !mask) {
    if (maskDc) DeleteDC(maskDc);
    // The fallback is a plain copy, in which key pixels show as the key colour.
    BitBlt(target, 0, 0, w, h, source.Dc(), 0, 0, SRCCOPY);
    return;
  }
  HGDIOBJ oldMask = SelectObject(maskDc, mask.Get());
  HDC src = source.Dc();

  // Mask: 1 where the image has the key colour.
  COLORREF oldSrcBk = SetBkColor(src, key);
  // Converting colour to monochrome sets a mask bit to 1 where the source pixel equals its
  // background colour, the key.
  BitBlt(maskDc, 0, 0, w, h, src, 0, 0, SRCCOPY);
  // Image: key pixels to black (image AND NOT mask).
  SetBkColor(src, RGB(255, 255, 255));
  COLORREF oldSrcText = SetTextColor(src, RGB(0, 0, 0));
  // Monochrome to colour maps 1 bits to the background colour (white) and 0 bits to the text
  // colour (black). DSna, destination AND NOT source, therefore blackens only the key pixels.
  BitBlt(src, 0, 0, w, h, maskDc, 0, 0, 0x00220326 /* DSna */);
  SetTextColor(src, oldSrcText);
  SetBkColor(src, oldSrcBk);

  // What the window shows now, cleared where the image is opaque, then the
  // image laid over it.
  HDC out = compose.Dc();
  BitBlt(out, 0, 0, w, h, target, 0, 0, SRCCOPY);
  SetBkColor(out, RGB(255, 255, 255));
  SetTextColor(out, RGB(0, 0, 0));
  // Through the same white/black mapping, SRCAND keeps the window's pixels under key areas and
  // clears them elsewhere. SRCPAINT then ORs the image into the cleared parts.
  BitBlt(out, 0, 0, w, h, maskDc, 0, 0, SRCAND);
  BitBlt(out, 0, 0, w, h, src, 0, 0, SRCPAINT);
  // Only the finished composition reaches the target, so intermediate steps never show.
  BitBlt(target, 0, 0, w, h, out, 0, 0, SRCCOPY);

  SelectObject(maskDc, oldMask);
  DeleteDC(maskDc);
}

}  // namespace controls_draw
