// Small drawing helpers shared by the ink meter and the track bar. Every
// pen, brush and bitmap is created and deleted inside the call that uses it,
// and every selection is undone before returning.
#pragma once
#include <windows.h>

#include "foundation/scopedwin.h"

namespace controls_draw {

// The colour both controls paint where nothing is drawn; in the ink meter's
// transparent mode it leaves the parent's pixels visible.
inline constexpr COLORREF kKeyColour = RGB(0, 128, 128);

// A memory device context with a bitmap compatible with `target` selected
// into it: the off-screen image of one paint.
class COffscreen {
 public:
  COffscreen(HDC target, int width, int height);
  ~COffscreen();
  COffscreen(const COffscreen&) = delete;
  COffscreen& operator=(const COffscreen&) = delete;

  bool IsValid() const { return m_dc != nullptr && m_old != nullptr; }
  HDC Dc() const { return m_dc; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }

 private:
  HDC m_dc = nullptr;
  CScopedGdiObject m_bitmap;
  HGDIOBJ m_old = nullptr;
  int m_width = 0;
  int m_height = 0;
};

// Fills [left, right) x [top, bottom) with one colour.
void FillSolid(HDC dc, int left, int top, int right, int bottom, COLORREF colour);
// Fills a rectangle with a checkerboard: `even` where x + y is even.
void FillChecker(HDC dc, int left, int top, int right, int bottom, COLORREF even, COLORREF odd);
// A one-pixel line from (x0, y0) to (x1, y1), both ends included.
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour);
// Fills a polygon (no outline).
void FillPolygon(HDC dc, const POINT* points, int count, COLORREF colour);
void FillPolygonChecker(HDC dc, const POINT* points, int count, COLORREF even, COLORREF odd);
// Outlines a closed polygon with one-pixel lines.
void OutlinePolygon(HDC dc, const POINT* points, int count, COLORREF colour);

// Copies `source` (its whole size) to `target` at (0, 0); pixels of
// `source` in the key colour leave the target's current pixels. The result
// is composed off-screen and written in one step. The source image is
// changed on the way (its key pixels become black).
void CopyThroughKey(HDC target, COffscreen& source, COLORREF key);

}  // namespace controls_draw
