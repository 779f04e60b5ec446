// Where the status window goes when it opens. Pop-up and progress starts
// remember the window's top-left corner in the monitoring key
// ("PopupPOSX", "PopupPOSY"); a remembered corner that lies off the screen
// gives way to a default: centred for the pop-up and the detail, aligned to
// the right or bottom edge for the progress meter and the hidden window.
#pragma once

// A remembered coordinate that was never written.
inline constexpr int kPositionNotSet = 0x70000000;

// One coordinate: `saved` is kept unless the window would start beyond the
// far edge (`limit`) or end before 0; the replacement is centred, or
// `limit - size` when alignToEdge.
struct CPlacedCoordinate {
  int value;
  bool replaced;
};
CPlacedCoordinate PlaceCoordinate(int saved, int size, int limit, bool alignToEdge);
