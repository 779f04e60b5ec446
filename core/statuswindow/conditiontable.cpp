/*
 * Holds the status window's transition table and its first-match lookup. ConditionCode ORs the job
 * phase with 1 or 2. ApplyingConditionRow scans the rows in order, matching the current type (or
 * any type), the exact code and every extra test the row asks for. NextDialogType then returns
 * that row's next type.
 */
#include "core/statuswindow/conditiontable.h"

namespace {
// Dialog types by number, as the table lists them.
constexpr int kPopup = 1;
constexpr int kDetail = 2;
constexpr int kProgress = 3;
constexpr int kHidden = 4;
constexpr int kClose = 0;
constexpr int kAny = kAnyDialogType;
}  // namespace

// Row order carries the logic: a row with extra tests must come before the plain row for the same
// type and code, which then takes every case its tests reject. For example, hidden with 0x402 and
// the same status number stays hidden; with a new number, the next row makes it a pop-up.
const CConditionRow ConditionTable[kConditionRowCount] = {
    {kDetail, 0x401, kNeedAutoClose, kHidden},     // waiting, normal: a pop-up start hides
    {kProgress, 0x401, kNeedAutoClose, kHidden},
    {kHidden, 0x401, 0, kHidden},
    {kHidden, 0x402, kNeedSameStatus, kHidden},    // waiting, the error seen before: stay hidden
    {kHidden, 0x402, 0, kPopup},
    {kPopup, 0x402, 0, kPopup},
    {kAny, 0x101, kNeedAutoClose | kNeedHelpWindow, kHidden},  // ready, normal
    {kAny, 0x101, kNeedAutoClose, kClose},
    {kAny, 0x101, 0, kDetail},
    {kAny, 0x102, 0, kDetail},                     // ready, error
    {kAny, 0x201, 0, kProgress},                   // printing, normal
    {kAny, 0x202, 0, kPopup},                      // printing, error
    {kAny, 0x401, 0, kDetail},
    {kAny, 0x402, 0, kDetail},
};

// Example: an error while jobs wait gives 0x400 | 2 = 0x402, and a normal state with no job gives
// 0x100 | 1 = 0x101.
int ConditionCode(bool isError, JobPhase phase) { return static_cast<int>(phase) | (isError ? 2 : 1); }

int ApplyingConditionRow(const CConditionFacts& facts) {
  for (int i = 0; i < kConditionRowCount; ++i) {
    const CConditionRow& row = ConditionTable[i];
    if (row.currentType != kAny && row.currentType != facts.currentType) continue;
    if (row.condition != facts.condition) continue;
    if ((row.extraTests & kNeedAutoClose) && !facts.autoClose) continue;
    if ((row.extraTests & kNeedHelpWindow) && !facts.helpWindowOpen) continue;
    if ((row.extraTests & kNeedSameStatus) && !facts.sameStatusNumber) continue;
    return i;
  }
  return -1;
}

int NextDialogType(const CConditionFacts& facts) {
  const int row = ApplyingConditionRow(facts);
  return row < 0 ? facts.currentType : ConditionTable[row].nextType;
}
