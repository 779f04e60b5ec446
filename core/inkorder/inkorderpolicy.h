// The ink order decision of one status update, apart from where its inputs
// come from (the registry, the status reply) and what follows it (the
// ordering program started, the state written). CInkOrder (inkorder.h)
// gathers the inputs and carries the outcome out.
//
//   InkOrderInputs in;              // levels, border lines, stored state
//   InkOrderOutcome out = DecideInkOrder(in);
//   if (out.resetDue) ... write out.newDue to InkOrderLevel_1 to _4
//   if (out.popup) ... start the program with out.level
//
// Platform-neutral.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/inkorder/inkordertext.h"

// A due threshold that is not set (or cannot be read).
inline constexpr uint32_t kNoDueThreshold = 0xFFFFFFFFu;
// The last level of a cartridge when none is stored.
inline constexpr uint32_t kDefaultLastLevel = 100;

struct InkOrderInputs {
  BorderLines borders = kDefaultBorderLines;
  bool supported = false;       // the driver names an ink tank type
  size_t inkCount = 0;          // cartridges in the reply (n)
  const uint8_t* levels = nullptr;  // their levels, inkCount of them
  uint32_t last[2] = {kDefaultLastLevel, kDefaultLastLevel};  // InkOrderLast_1, _2
  uint32_t due = kNoDueThreshold;  // smallest InkOrderLevel_n as stored
};

struct InkOrderOutcome {
  bool hasLowest = false;  // at least one cartridge
  uint8_t lowest = 0;      // m: the lowest level of the cartridges
  bool replaced = false;   // a cartridge's level rose since the last status
  bool resetDue = false;   // write newDue to InkOrderLevel_1 to _4
  uint32_t newDue = 0;
  uint32_t due = kNoDueThreshold;  // the due threshold the decision used
  bool popup = false;
  int level = 0;           // the border line crossed (0 for an empty cartridge)
};

// The decision:
// - a rising level of cartridge 1 or 2 means a replacement; with ink
//   ordering supported the due threshold goes back to the border line at or
//   below the new lowest level;
// - an empty cartridge (lowest level 0) prompts with level 0;
// - otherwise a prompt is due when the due threshold lies above the lowest
//   level and a border line lies above it (or the fourth equals it); the
//   level is the lowest such border line.
// Without cartridges there is no lowest level and nothing is prompted; with
// no border line above the lowest level nothing is prompted either, whatever
// the stored due threshold says.
InkOrderOutcome DecideInkOrder(const InkOrderInputs& in);

// The /T text of a level: "AUTO20", "AUTO10", "AUTO05" or "AUTO00" for the
// first, second, third or fourth border line it equals (a later match wins);
// empty when it equals none.
std::wstring AutoOrderTypeOfLevel(int level, const BorderLines& borders);
