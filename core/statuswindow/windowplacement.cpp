#include "core/statuswindow/windowplacement.h"

CPlacedCoordinate PlaceCoordinate(int saved, int size, int limit, bool alignToEdge) {
  // 64-bit sums: a stored value may be anything a user or a program wrote.
  const long long start = saved;
  const long long end = start + size;
  if (start < limit && end > 0) return {saved, false};
  return {alignToEdge ? limit - size : (limit - size) / 2, true};
}
