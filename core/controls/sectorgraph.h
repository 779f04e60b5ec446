// The sector graph: a half-ellipse gauge that shows a percentage as a pie
// sector with a needle, a window of class "STMRemainInkViewClass" (window
// name "CSectorGraph") put in place of a placeholder control of a dialog
// template. The ink order dialog shows the remaining ink with it.
//
//   CSectorGraphSettings s;            // colours, threshold, mode, sweep, marker
//   s.mode = 2;
//   auto graph = CSectorGraph::Create(dialog, 31002, resources, s);
//   graph->SetValue(35);
//
// One graph exists at a time (Create answers null while another lives); the
// class is registered with the first graph and unregistered with it.
// Dialog thread only.
#pragma once
#include <windows.h>

#include <memory>

inline constexpr wchar_t kSectorGraphClassName[] = L"STMRemainInkViewClass";
inline constexpr wchar_t kSectorGraphWindowName[] = L"CSectorGraph";
inline constexpr COLORREF kSectorMarkerColour = RGB(255, 102, 0);
inline constexpr int kSectorIconLow = 15110;  // mode 3
inline constexpr int kSectorIconOut = 15111;  // modes 4 and 5

struct CSectorGraphSettings {
  COLORREF outline = RGB(0, 0, 0);
  COLORREF fill = RGB(255, 255, 255);
  COLORREF sector = RGB(0, 255, 0);
  COLORREF sectorWarning = RGB(255, 255, 0);  // sector colour at or below the threshold
  COLORREF greyFill = RGB(153, 153, 153);     // fill in mode 0 and modes above 6
  COLORREF pattern = RGB(0, 0, 0);            // hatch of mode 6
  COLORREF needle = RGB(0, 0, 0);
  COLORREF hub = RGB(0, 0, 0);
  int warningThreshold = 0;
  // 0 grey gauge with needle; 1 no needle; 2 sector; 3 sector and icon
  // 15110; 4 sector and icon 15111; 5 icon 15111, no needle; 6 hatched
  // gauge, no needle; other values as 0.
  int mode = 0;
  double sweep = 3.14159265358979323846;  // scales the angles: sweep / 360 per degree
  double startAngle = 180.0;  // the gauge's ends lie at -startAngle and +startAngle
  bool markerOn = false;
  POINT marker = {0, 0};
};

// Angle in degrees of a percentage: 100 gives 180, 1 gives -175.5, 0 gives
// -180, other values above 0 give p * 3.6 - 180, a negative p gives 0.
double SectorAngle(int percent);
// The sector is drawn for p = 1, p = 100, or an angle above -176.4 (never
// for a negative p).
bool SectorVisible(int percent);

// Geometry of the gauge in a client rectangle.
struct CSectorGeometry {
  POINT centre;       // middle of the width; bottom - height / 8
  double radiusX;     // 35 % of the width
  double radiusY;     // 80 % of the height
  POINT startPoint;   // gauge end at -endAngle (where p = 0 lies for the usual 180)
  POINT endPoint;     // gauge end at +endAngle
  POINT valuePoint;   // ellipse point at the value's angle
  POINT needleTip;    // 85 % of the radii at the value's angle
};
// Angles scale by sweep / 360 into radians; a point at angle a lies at
// (centre.x + rx * sin, centre.y - ry * cos), so -180 and 180 are the left
// and right ends of the usual half ellipse (sweep pi) and 0 its top.
CSectorGeometry SectorGeometryOf(const RECT& client, int percent, double sweep, double endAngle = 180.0);

class CSectorGraph {
 public:
  // Hides control `placeholderId` of `dialog` and opens the graph on its
  // rectangle. Icons come from `resources`. Null when the placeholder is
  // missing, another graph lives, or the window cannot be made.
  static std::unique_ptr<CSectorGraph> Create(HWND dialog, int placeholderId, HMODULE resources,
                                              const CSectorGraphSettings& settings);
  ~CSectorGraph();
  CSectorGraph(const CSectorGraph&) = delete;
  CSectorGraph& operator=(const CSectorGraph&) = delete;

  HWND Hwnd() const { return m_hwnd; }
  int Value() const { return m_percent; }
  const CSectorGraphSettings& Settings() const { return m_settings; }

  void SetValue(int percent);
  void SetSettings(const CSectorGraphSettings& settings);

 private:
  CSectorGraph(HMODULE resources, const CSectorGraphSettings& settings)
      : m_resources(resources), m_settings(settings) {}
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint(HDC dc, const RECT& client);

  HWND m_hwnd = nullptr;
  HMODULE m_resources;
  CSectorGraphSettings m_settings;
  int m_percent = 0;
};
