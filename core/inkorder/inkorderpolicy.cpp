// The ink order decision (inkorderpolicy.h).
#include "core/inkorder/inkorderpolicy.h"

#include <algorithm>

#include "core/status/statusbuff.h"

InkOrderOutcome DecideInkOrder(const InkOrderInputs& in) {
  InkOrderOutcome out;
  // A null level list makes n zero, so the outcome keeps its defaults: no lowest level and no
  // prompt.
  const size_t n = in.levels != nullptr ? std::min(in.inkCount, kStatusInkSlots) : 0;
  if (n == 0) return out;

  for (size_t i = 0; i < n && i < 2; ++i) {
    // Without support, the comparison is against 0, so any non-zero level of cartridge 1 or 2
    // counts as a replacement.
    const uint32_t last = in.supported ? in.last[i] : 0;
    if (in.levels[i] > last) {
      out.replaced = true;
      break;
    }
  }
  out.hasLowest = true;
  out.lowest = *std::min_element(in.levels, in.levels + n);
  const int m = out.lowest;
  const BorderLines& b = in.borders;

  out.due = in.supported ? in.due : kNoDueThreshold;
  if (out.replaced && in.supported) {
    // The independent tests let a later line override an earlier one. With borders {20,10,5,0} and
    // m 7, t goes 10 then 5, so newDue is 5.
    int t = b[0];
    if (b[0] > m) t = b[1];
    if (b[1] > m) t = b[2];
    if (b[2] > m) t = b[3];
    out.resetDue = true;
    out.newDue = static_cast<uint32_t>(t);
    out.due = out.newDue;
  }

  if (m == 0) {
    out.popup = true;
    out.level = 0;
    return out;
  }
  if (out.due <= static_cast<uint32_t>(m)) return out;
  bool crossed = false;
  int level = 0;
  // With m 7, borders {20,10,5,0} and a due threshold of 10: 20 and then 10 lie above 7, so level
  // 10 is prompted.
  for (size_t i = 0; i < 3; ++i) {
    if (b[i] > m) {
      level = b[i];
      crossed = true;
    }
  }
  if (b[3] == m) {
    level = b[3];
    crossed = true;
  }
  out.popup = crossed;
  out.level = crossed ? level : 0;
  return out;
}

std::wstring AutoOrderTypeOfLevel(int level, const BorderLines& borders) {
  std::wstring type;
  for (size_t i = 0; i < borders.size(); ++i) {
    // Border index i maps to kAuto20 + i. With the default lines, level 5 gives "AUTO05".
    if (level == borders[i]) type = OrderTypeText(static_cast<int32_t>(InkOrderType::kAuto20) + static_cast<int32_t>(i));
  }
  return type;
}
