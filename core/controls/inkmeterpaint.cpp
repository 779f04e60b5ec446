// Painting of the ink meter: the three-dimensional bar, the segmented bar,
// the cylinder, the marks and the percentage label.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gdidraw.h"
#include "inkmeter.h"

using namespace controls_draw;

namespace {

// Height of the percentage label strip, and the spacing kept around marks and strips.
constexpr int kLabelStrip = 15;
constexpr int kGap = 2;

bool IsSingleValueCode(int c) { return (c >= VIM_SINGLE_INIT && c <= VIM_SINGLE_OUT) || c == VIM_SINGLE_FLAGGED; }
bool IsMultiCode(int c) { return (c >= VIM_MULTI_INIT && c <= VIM_MULTI_OUT) || c == VIM_MULTI_FLAGGED; }
bool IsTankCode(int c) { return (c >= VIM_TANK_INIT && c <= VIM_TANK_OUT) || c == VIM_TANK_FLAGGED; }
bool IsCylinderCode(int c) { return c >= VIM_CYL_INIT && c <= VIM_CYL_FLAGGED; }
// Low and out codes keep a sliver of fill so that the bar never looks absent.
bool KeepsMinimumFill(int c) {
  return (c >= 1 && c <= 3) || (c >= 6 && c <= 8) || (c >= 10 && c <= 12) || (c >= 14 && c <= 16);
}
// Codes whose bar fill takes the kind's own colour in FillColour; the other single-bar codes fill
// black.
bool IsSingleInkCode(int c) { return (c >= 9 && c <= 16) || c == 18 || (c >= 21 && c <= 25); }

COLORREF Sys(int index) { return GetSysColor(index); }
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Fill colour of the single forms: the kind's colour for single-ink codes,
// black for the others.
COLORREF FillColour(const CInkMeterState& s) {
  return IsSingleInkCode(s.lastCommand) ? InkMeterColour(s, s.kind) : kBlack;
}
// The partner of a dithered fill: white beside dark inks, black otherwise.
COLORREF DitherPartner(int kind) {
  return kind == INK_BLACK || kind == INK_DARK_YELLOW || kind == INK_GREY || kind == INK_LIGHT_GREY ? kWhite : kBlack;
}

// Flagged forms are outlined in white, or light grey when the background is opaque pure white or
// black; only the low 24 bits of the background are compared. Other forms use the window text
// colour.
COLORREF OutlineColour(const CInkMeterState& s) {
  const int c = s.lastCommand;
  if (c == VIM_SINGLE_FLAGGED || c == VIM_TANK_FLAGGED || c == VIM_MULTI_FLAGGED) {
    const COLORREF bg = s.background & 0xFFFFFF;
    if (s.opaque && (bg == kWhite || bg == kBlack)) return RGB(192, 192, 192);
    return kWhite;
  }
  return Sys(COLOR_WINDOWTEXT);
}

// Box of the bar forms: the front face [left, right] x [top, bottom] (the
// outline included) and the depth of the top and right faces.
struct CBarLayout {
  bool valid = false;
  int depth = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  int fillTop = 0;
};

// For w = 100, h = 200: depth = min(21, 15) = 15, full = 200 - 22 - 2 = 176, left 5, right 83, top
// 22, bottom 198; a value of 40 puts fillTop at 22 + 60 * 176 / 100 = 127.
CBarLayout LayoutBar(const CInkMeterState& s, int w, int h) {
  CBarLayout b;
  const int code = s.lastCommand;
  b.depth = std::min(h / 10 + 1, w / 7 + 1);
  int barLeft = 0;
  int barRight = w;
  if (IsSingleValueCode(code)) {
    // Single-value codes narrow the bar to the middle half of the width, e.g. 25..75 of 100.
    barLeft = w / 4;
    barRight = w - w / 4;
  }
  const int full = h - b.depth * 3 / 2 - 2;
  int body = full;
  int shift = 0;
  if (IsTankCode(code)) {
    // Tank forms shrink the body to tankHeightPercent of the full height, e.g. 50 of 176 gives 88;
    // bottomAlign then shifts it down by 88 so its base stays where the full body's base would be.
    body = full * std::clamp(s.tankHeightPercent, 0, 100) / 100;
    if (s.bottomAlign) shift = full - body;
  }
  b.left = barLeft + 5;
  b.right = barRight - 2 - b.depth;
  b.top = b.depth * 3 / 2 + shift;
  b.bottom = b.top + body;
  b.valid = body > 2 && b.right - b.left > 2;
  const int value = InkMeterDisplayedValue(s);
  b.fillTop = b.top + (100 - value) * body / 100;
  // While enabled, the minimum-fill codes keep at least the bottom three rows filled. The final
  // clamp keeps fillTop within top + 1..bottom, so the empty area never covers the outline row.
  if (KeepsMinimumFill(code) && s.enabled) b.fillTop = std::min(b.fillTop, b.bottom - 3);
  b.fillTop = std::clamp(b.fillTop, b.top + 1, b.bottom);
  return b;
}

// Top and right faces of the box, seen from the upper right.
void DrawBoxFaces(HDC dc, const CBarLayout& b, COLORREF outline) {
  const int d = b.depth;
  // Both faces are parallelograms leaning up and right by depth from the front face's top and
  // right edges.
  POINT topFace[4] = {{b.left, b.top}, {b.left + d, b.top - d}, {b.right + d, b.top - d}, {b.right, b.top}};
  POINT rightFace[4] = {{b.right, b.top}, {b.right + d, b.top - d}, {b.right + d, b.bottom - d}, {b.right, b.bottom}};
  FillPolygon(dc, topFace, 4, Sys(COLOR_BTNFACE));
  FillPolygon(dc, rightFace, 4, Sys(COLOR_BTNSHADOW));
  // Highlight strokes along the top face's left and back edges are drawn only when the depth is
  // more than one pixel.
  if (d > 1) Line(dc, b.left + 2, b.top - 1, b.left + d, b.top - d + 1, Sys(COLOR_BTNHIGHLIGHT));
  if (d > 1) Line(dc, b.left + d + 1, b.top - d + 1, b.right + d - 2, b.top - d + 1, Sys(COLOR_BTNHIGHLIGHT));
  OutlinePolygon(dc, topFace, 4, outline);
  OutlinePolygon(dc, rightFace, 4, outline);
}

void DrawFrontOutline(HDC dc, const CBarLayout& b, COLORREF outline) {
  POINT front[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
  OutlinePolygon(dc, front, 4, outline);
}

// Fill of [left, right) x [top, bottom) for one ink.
void FillInk(HDC dc, const CInkMeterState& s, int left, int top, int right, int bottom, COLORREF colour, int kind,
             bool dithered, bool greyRamp) {
  if (!s.enabled) {
    FillSolid(dc, left, top, right, bottom, Sys(COLOR_BTNFACE));
  } else if (greyRamp) {
    // Bottom row 255, row n above it 255 - 63 n / height.
    const int height = bottom - top;
    for (int n = 0; n < height; ++n) {
      // With a height of 64, n = 0 gives 255 and n = 63 gives 255 - 4001 / 64 = 193, so the ramp
      // lightens towards the bottom.
      const int v = 255 - (63 * n + height / 2) / height;
      FillSolid(dc, left, bottom - 1 - n, right, bottom - n, PALETTERGB(v, v, v));
    }
  } else if (dithered) {
    FillChecker(dc, left, top, right, bottom, colour, DitherPartner(kind));
  } else {
    FillSolid(dc, left, top, right, bottom, colour);
  }
}

void FillEmpty(HDC dc, const CInkMeterState& s, int left, int top, int right, int bottom, bool dithered) {
  if (!s.enabled) FillSolid(dc, left, top, right, bottom, Sys(COLOR_BTNFACE));
  else if (dithered) FillChecker(dc, left, top, right, bottom, kBlack, kWhite);
  else FillSolid(dc, left, top, right, bottom, kWhite);
}

// Base resource id of a warning or error mark; the flagged codes show one only when showMark is
// set, chosen by markIsError. A disabled meter gets 0, and 0 means the callers draw neither mark
// nor label.
int MarkBaseId(const CInkMeterState& s) {
  if (!s.enabled) return 0;
  switch (s.lastCommand) {
    case 2: case 7: case 11: case 15: case 23: return kMarkWarningId;
    case 3: case 8: case 12: case 16: case 24: return kMarkErrorId;
    case 18: case 19: case 20: case 25:
      if (!s.showMark) return 0;
      return s.markIsError ? kMarkErrorId : kMarkWarningId;
    default: return 0;
  }
}

bool WantsLabel(const CInkMeterState& s) {
  if (!s.labelFlag) return false;
  const int c = s.lastCommand;
  // Labels go only with the listed codes, one of them only for cyan or magenta meters, and
  // labelFlag can turn them all off.
  return c == 11 || c == 15 || c == 23 || (c == 7 && (s.kind == INK_CYAN || s.kind == INK_MAGENTA));
}

// Side of the square mark image `id`, or 0 when the module lacks it.
int MarkSide(HMODULE module, int id) {
  // The bitmap's width is taken as its side; a missing module, bitmap or object gives 0, which the
  // callers treat as "size not available".
  if (!module) return 0;
  CScopedGdiObject image(LoadBitmapW(module, MAKEINTRESOURCEW(id)));
  BITMAP bm{};
  if (!image || !GetObjectW(image.Get(), sizeof(bm), &bm)) return 0;
  return bm.bmWidth;
}

void DrawMark(HDC dc, HMODULE module, int id, int x, int y, int side) {
  CScopedGdiObject image(LoadBitmapW(module, MAKEINTRESOURCEW(id)));
  // The mask is the resource two ids above the image; both must load or nothing is drawn.
  CScopedGdiObject mask(LoadBitmapW(module, MAKEINTRESOURCEW(id + 2)));
  if (!image || !mask) return;
  HDC src = CreateCompatibleDC(dc);
  if (!src) return;
  // A monochrome mask maps 0 to the text colour and 1 to the background.
  COLORREF oldText = SetTextColor(dc, kBlack);
  COLORREF oldBk = SetBkColor(dc, kWhite);
  HGDIOBJ old = SelectObject(src, mask.Get());
  // Where the mask is 0 the destination turns white and where it is 1 it is kept; the SRCAND pass
  // then lays the image on the white area and leaves the background where the image is white.
  BitBlt(dc, x, y, side, side, src, 0, 0, MERGEPAINT);
  SelectObject(src, image.Get());
  BitBlt(dc, x, y, side, side, src, 0, 0, SRCAND);
  SelectObject(src, old);
  DeleteDC(src);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBk);
}

void DrawLabel(HDC dc, const RECT& strip, int value, bool wholeWidth) {
  char text[16];
  snprintf(text, sizeof(text), "%d%%", value);
  const int len = static_cast<int>(strlen(text));
  const int stripWidth = strip.right - strip.left;
  const int stripHeight = strip.bottom - strip.top;
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  auto makeFont = [&](int points) {
    LOGFONTA lf{};
    lf.lfHeight = -MulDiv(points, dpi, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    strcpy(lf.lfFaceName, "Arial");
    return CreateFontIndirectA(&lf);
  };
  auto measure = [&](HFONT font) {
    SIZE size{};
    HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPoint32A(dc, text, len, &size);
    SelectObject(dc, old);
    return size;
  };

  int points = 9;
  CScopedGdiObject font(makeFont(points));
  while (font && points > 1 && measure(static_cast<HFONT>(font.Get())).cx > stripWidth) font.Reset(makeFont(--points));
  while (font && points > 1 && measure(static_cast<HFONT>(font.Get())).cy > stripHeight) font.Reset(makeFont(--points));
  if (!font) return;

  // Whole-width labels, used by the cylinder, take system colours; bar labels sit on the front
  // face in black on white.
  const COLORREF textColour = wholeWidth ? Sys(COLOR_WINDOWTEXT) : kBlack;
  const COLORREF back = wholeWidth ? Sys(COLOR_BTNFACE) : kWhite;
  FillSolid(dc, strip.left, strip.top, strip.right, strip.bottom, back);
  HGDIOBJ oldFont = SelectObject(dc, font.Get());
  COLORREF oldText = SetTextColor(dc, textColour);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  RECT rc = strip;
  DrawTextA(dc, text, len, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  SelectObject(dc, oldFont);
}

// Mark and label on the bar forms: the label strip along the top of the
// front face, the mark below it at the face's right edge.
void DrawBarMarkAndLabel(HDC dc, CInkMeterState& s, const CBarLayout& b) {
  const int base = MarkBaseId(s);
  if (!base) return;
  const bool label = WantsLabel(s);
  const int faceWidth = b.right - b.left;
  const int markTop = b.top + kGap;
  auto fits = [&](int side, bool withLabel) {
    if (side <= 0 || side > faceWidth) return false;
    const int top = markTop + (withLabel ? kLabelStrip : 0);
    return top + side + kGap <= b.bottom;
  };
  int chosen = 0;
  int side = 0;
  bool withLabel = false;
  // Sizes are tried in id order base, base + 4, base + 8, base + 12, and the first that fits wins;
  // pass 0 places the mark below a label strip, and pass 1, the only pass when no label is wanted,
  // drops the label.
  for (int pass = label ? 0 : 1; pass < 2 && !chosen; ++pass) {
    for (int size = 0; size < 4; ++size) {
      const int id = base + size * 4;
      const int sd = MarkSide(s.resource, id);
      if (fits(sd, pass == 0)) {
        chosen = id;
        side = sd;
        withLabel = pass == 0;
        break;
      }
    }
  }
  if (!chosen) return;  // not even the smallest mark fits: neither is drawn
  const int top = markTop + (withLabel ? kLabelStrip : 0);
  s.markId = chosen;
  s.markSize = side;
  // The mark sits flush with the front face's right edge; its id, size and position stay in the
  // state until the next paint resets them.
  s.markPos = POINT{b.right - side, top};
  DrawMark(dc, s.resource, chosen, b.right - side, top, side);
  if (withLabel) {
    s.labelRect = RECT{b.left + 1, markTop, b.right, markTop + kLabelStrip};
    DrawLabel(dc, s.labelRect, InkMeterDisplayedValue(s), false);
  }
}

void PaintSingleBar(HDC dc, CInkMeterState& s, int w, int h) {
  const CBarLayout b = LayoutBar(s, w, h);
  if (!b.valid) return;
  const int code = s.lastCommand;
  // Flagged forms fill with a checker pattern instead of a solid colour.
  const bool flagged = code == VIM_SINGLE_FLAGGED || code == VIM_TANK_FLAGGED;
  const COLORREF outline = OutlineColour(s);
  DrawBoxFaces(dc, b, outline);
  // Light grey is a ramp of greys with every code of the single bar but 18.
  const bool greyRamp = s.kind == INK_LIGHT_GREY && code != VIM_TANK_FLAGGED;
  FillEmpty(dc, s, b.left + 1, b.top + 1, b.right, b.fillTop, flagged);
  FillInk(dc, s, b.left + 1, b.fillTop, b.right, b.bottom, FillColour(s), s.kind, flagged, greyRamp);
  DrawFrontOutline(dc, b, outline);
  DrawBarMarkAndLabel(dc, s, b);
}

struct CSegmentLayout {
  int count;
  int percent;
  int kinds[6];
};

// percent is each segment's share of the width; the last segment runs to the right edge to absorb
// rounding, e.g. three at 34 span 0-34, 34-68 and 68-100. Kinds outside 2..8 get no segments.
CSegmentLayout SegmentsOf(int kind) {
  switch (kind) {
    case 2: return {2, 50, {INK_CYAN, INK_LIGHT_CYAN}};
    case 3: return {2, 50, {INK_MAGENTA, INK_LIGHT_MAGENTA}};
    case 4: return {3, 34, {INK_CYAN, INK_MAGENTA, INK_YELLOW}};
    case 5: return {4, 25, {INK_CYAN, INK_YELLOW, INK_BLACK, INK_MAGENTA}};
    case 6: return {5, 20, {INK_CYAN, INK_LIGHT_CYAN, INK_MAGENTA, INK_LIGHT_MAGENTA, INK_YELLOW}};
    case 7: return {6, 17, {INK_CYAN, INK_LIGHT_CYAN, INK_MAGENTA, INK_LIGHT_MAGENTA, INK_DARK_YELLOW, INK_YELLOW}};
    case 8: return {4, 25, {INK_BLACK, INK_MAGENTA, INK_CYAN, INK_YELLOW}};
    default: return {0, 0, {}};
  }
}

void PaintSegmentedBar(HDC dc, CInkMeterState& s, int w, int h) {
  const CBarLayout b = LayoutBar(s, w, h);
  if (!b.valid) return;
  const bool flagged = s.lastCommand == VIM_MULTI_FLAGGED;
  const COLORREF outline = OutlineColour(s);
  DrawBoxFaces(dc, b, outline);
  const int left = b.left + 1;
  const int width = b.right - left;
  const CSegmentLayout seg = SegmentsOf(s.kind);
  FillEmpty(dc, s, left, b.top + 1, b.right, b.fillTop, flagged);
  // Without segments, the whole fill area is drawn as empty.
  if (seg.count == 0) FillEmpty(dc, s, left, b.fillTop, b.right, b.bottom, flagged);
  for (int i = 0; i < seg.count; ++i) {
    // For a width of 100 and six segments at 17, segment 5 starts at 85 and ends at the bar's
    // right edge.
    const int x0 = left + width * seg.percent * i / 100;
    const int x1 = i == seg.count - 1 ? b.right : left + width * seg.percent * (i + 1) / 100;
    const int kind = seg.kinds[i];
    FillInk(dc, s, x0, b.fillTop, std::min(x1, b.right), b.bottom, InkMeterColour(s, kind), kind, flagged, false);
  }
  DrawFrontOutline(dc, b, outline);
  // Ticks under the bar at the segment borders.
  for (int i = 1; i < seg.count; ++i) {
    const int x = left + width * seg.percent * i / 100;
    // Ticks are drawn only when a row remains below the bar.
    if (b.bottom + 1 < h) Line(dc, x, b.bottom + 1, x, std::min(h - 1, b.bottom + 2), Sys(COLOR_WINDOWTEXT));
  }
  DrawBarMarkAndLabel(dc, s, b);
}

// Cylinder: shading towards a highlight at 60 degrees around the body,
// full within 22.5 degrees of it; the ellipses are 0.2 of the width high.
constexpr double kHighlightAngle = 60.0;
constexpr double kHighlightSpread = 22.5;
constexpr double kEllipseRatio = 0.2;

// Each channel gains 150, or jumps to 255 from 105 up: 0 becomes 150 and 128 becomes 255.
COLORREF HighlightOf(COLORREF c) {
  auto up = [](int v) { return v >= 105 ? 255 : v + 150; };
  return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}
COLORREF Mix(COLORREF a, COLORREF b, double t) {
  // t = 0 gives a, t = 1 gives b, each channel rounded.
  auto ch = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}
COLORREF WashedOut(COLORREF c) {
  // Squeezes each channel into 50..205: 0 becomes 50 and 255 becomes 205.
  auto ch = [](int v) { return v * 155 / 255 + 50; };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

void DrawCylinderMarkAndLabel(HDC dc, CInkMeterState& s, int w, int h) {
  const int base = MarkBaseId(s);
  if (!base) return;
  int chosen = 0;
  int side = 0;
  for (int size = 0; size < 4; ++size) {
    const int id = base + size * 4;
    const int sd = MarkSide(s.resource, id);
    if (sd <= 0) continue;
    chosen = id;
    side = sd;
    // When every size is wider than the meter, the last one loaded stays chosen and the side > w
    // test below rejects it.
    if (sd <= w) break;  // the first size not wider than the meter
  }
  if (!chosen || side > w || side > h) return;
  s.markId = chosen;
  s.markSize = side;
  // The mark sits in the bottom-right corner; the label strip goes above it across the full width,
  // only if at least kGap remains above the strip.
  s.markPos = POINT{w - side, h - side};
  DrawMark(dc, s.resource, chosen, w - side, h - side, side);
  const int stripBottom = h - side - kGap;
  if (WantsLabel(s) && stripBottom - kLabelStrip >= kGap) {
    s.labelRect = RECT{0, stripBottom - kLabelStrip, w, stripBottom};
    DrawLabel(dc, s.labelRect, InkMeterDisplayedValue(s), true);
  }
}

void PaintCylinder(HDC dc, CInkMeterState& s, int w, int h) {
  if (w < 4 || h < 4) return;
  const bool washed = s.lastCommand == VIM_CYL_FLAGGED;
  COLORREF ink = InkMeterColour(s, s.kind);
  if (washed) ink = WashedOut(ink);
  COLORREF empty = washed ? RGB(200, 200, 200) : kWhite;
  if (!s.enabled) ink = empty = Sys(COLOR_BTNFACE);
  const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  // Shading is dropped on devices with 4 or 8 bits per pixel and on a disabled meter.
  const bool shaded = bits != 4 && bits != 8 && s.enabled;
  const COLORREF highlight = HighlightOf(ink);

  // For w = 50, h = 120: ellipse 10, half 5, topC 5, bottomC 114; a value of 50 puts level at 114
  // - 0.5 * 109 = 59.5.
  const double ellipse = std::min(std::max(2.0, kEllipseRatio * w), h / 3.0);
  const double half = ellipse / 2.0;
  const double topC = half;
  const double bottomC = h - 1 - half;
  const double level = bottomC - InkMeterDisplayedValue(s) / 100.0 * (bottomC - topC);
  const bool hasInk = InkMeterDisplayedValue(s) > 0;
  const double cx = (w - 1) / 2.0;
  const double rx = std::max(1.0, (w - 1) / 2.0);
  const double pi = 3.14159265358979323846;

  for (int x = 0; x < w; ++x) {
    const double t = std::clamp((x - cx) / rx, -1.0, 1.0);
    const double dy = half * std::sqrt(1.0 - t * t);
    // Angle around the body: 0 at the right edge, 180 at the left.
    const double angle = std::acos(t) * 180.0 / pi;
    const double off = std::fabs(angle - kHighlightAngle);
    // Full strength within 22.5 degrees of 60, falling linearly to 0 at 90 degrees away: the right
    // edge, at angle 0, is 60 away and gets 1 - 37.5 / 67.5, about 0.44.
    const double strength = off <= kHighlightSpread ? 1.0 : std::max(0.0, 1.0 - (off - kHighlightSpread) / 67.5);
    const COLORREF body = shaded ? Mix(ink, highlight, 0.75 * strength) : ink;
    const COLORREF surface = shaded ? Mix(ink, highlight, 0.5) : ink;
    auto column = [&](double y0, double y1, COLORREF c) {
      const int a = static_cast<int>(std::lround(y0));
      const int b = static_cast<int>(std::lround(y1));
      FillSolid(dc, x, std::max(a, 0), x + 1, std::min(b, h), c);
    };
    // Each column is painted top to bottom: the open top ellipse, the empty part, the liquid
    // surface ellipse, then the body down to the lower edge of the bottom ellipse.
    column(topC - dy, topC + dy + 1, empty);  // the opening
    if (hasInk) {
      column(topC + dy, level - dy, empty);
      column(level - dy, level + dy + 1, surface);
      column(level + dy + 1, bottomC + dy + 1, body);
    } else {
      column(topC + dy, bottomC + dy + 1, empty);
    }
  }

  const int top = static_cast<int>(std::lround(topC - half));
  const int e = static_cast<int>(std::lround(ellipse));
  const int bottomTop = static_cast<int>(std::lround(bottomC - half));
  // The stock null brush makes Ellipse draw outlines only, keeping the column fill underneath.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  {
    CScopedGdiObject grey(CreatePen(PS_SOLID, 1, RGB(155, 155, 155)));
    if (hasInk && grey) {
      const int lt = static_cast<int>(std::lround(level - half));
      HGDIOBJ old = SelectObject(dc, grey.Get());
      Ellipse(dc, 1, lt, w - 1, lt + e + 1);
      SelectObject(dc, old);
    }
  }
  {
    CScopedGdiObject black(CreatePen(PS_SOLID, 1, kBlack));
    if (black) {
      HGDIOBJ old = SelectObject(dc, black.Get());
      Ellipse(dc, 0, top, w, top + e + 1);
      // Lower half of the bottom ellipse, then the sides.
      Arc(dc, 0, bottomTop, w, bottomTop + e + 1, 0, bottomTop + e / 2, w, bottomTop + e / 2);
      MoveToEx(dc, 0, static_cast<int>(topC), nullptr);
      LineTo(dc, 0, static_cast<int>(bottomC) + 1);
      MoveToEx(dc, w - 1, static_cast<int>(topC), nullptr);
      LineTo(dc, w - 1, static_cast<int>(bottomC) + 1);
      SelectObject(dc, old);
    }
  }
  if (shaded && hasInk) {
    // A glint along the body where the highlight is strongest.
    const int gx = static_cast<int>(std::lround(cx + rx * std::cos(kHighlightAngle * pi / 180.0)));
    const double gdy = half * std::sin(kHighlightAngle * pi / 180.0);
    const int y0 = static_cast<int>(std::lround(level + gdy)) + 3;
    const int y1 = static_cast<int>(std::lround(bottomC + gdy)) - 3;
    if (y1 > y0) Line(dc, gx, y0, gx, y1, kWhite);
  }
  SelectObject(dc, oldBrush);
  DrawCylinderMarkAndLabel(dc, s, w, h);
}

}  // namespace

void PaintInkMeter(HWND hwnd, CInkMeterState& s, HDC dc) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  const int w = rc.right - rc.left;
  const int h = rc.bottom - rc.top;
  if (w <= 0 || h <= 0) return;
  COffscreen image(dc, w, h);
  if (!image.IsValid()) return;
  HDC mem = image.Dc();
  // Mark and label records are cleared so they describe only what this paint places.
  s.markId = 0;
  s.markSize = 0;
  s.markPos = POINT{};
  s.labelRect = RECT{};

  FillSolid(mem, 0, 0, w, h, s.background);
  const int code = s.lastCommand;
  // Multi codes draw the segmented bar, cylinder codes the cylinder, and the remaining codes 0..25
  // except VIM_BACKGROUND and VIM_NO_LABEL the single bar; -1 and other values leave only the
  // background.
  if (IsMultiCode(code)) PaintSegmentedBar(mem, s, w, h);
  else if (IsCylinderCode(code)) PaintCylinder(mem, s, w, h);
  else if (code >= 0 && code <= 25 && code != VIM_BACKGROUND && code != VIM_NO_LABEL) PaintSingleBar(mem, s, w, h);

  // The grey palette is selected and realized into the target DC for the copy, then the previous
  // palette is restored.
  HPALETTE oldPalette = s.greyPalette ? SelectPalette(dc, s.greyPalette, TRUE) : nullptr;
  if (s.greyPalette) RealizePalette(dc);
  // An opaque meter is copied whole; otherwise the image goes through CopyThroughKey with
  // kKeyColour, which pairs with Repaint having invalidated the parent first.
  if (s.opaque) BitBlt(dc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
  else CopyThroughKey(dc, image, kKeyColour);
  if (oldPalette) SelectPalette(dc, oldPalette, TRUE);
}
