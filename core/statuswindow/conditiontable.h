// Which dialog type the status window shows next, from the type it shows
// now, whether the status is an error for the user and what the print job
// is doing. The controller computes the condition code and asks the table;
// the table and the lookup are plain data and code, shared with the tests.
//
//   const int code = ConditionCode(isError, JobPhase::kPrinting);   // 0x202
//   CConditionFacts facts{currentType, code, autoClose, helpWindowOpen, sameStatus};
//   int next = NextDialogType(facts);   // 0: close the window
#pragma once
#include <cstdint>

// What the print job is doing, as the high byte of the condition code.
enum class JobPhase : int {
  kReady = 0x100,     // no job
  kPrinting = 0x200,  // the meter's record is a job that asked for the progress display
  kWaiting = 0x400,   // jobs are listed, none printing yet
};

// Low byte 2 for an error, 1 otherwise, plus the job phase.
int ConditionCode(bool isError, JobPhase phase);

// Extra tests of a row.
inline constexpr uint32_t kNeedAutoClose = 0x10000;
inline constexpr uint32_t kNeedSameStatus = 0x20000;
inline constexpr uint32_t kNeedHelpWindow = 0x100000;
// A row that applies whatever the current type.
inline constexpr int kAnyDialogType = -1;

struct CConditionRow {
  int currentType;  // kAnyDialogType or 1 to 4
  int condition;
  uint32_t extraTests;
  int nextType;     // 0 closes the window
};

inline constexpr int kConditionRowCount = 14;
extern const CConditionRow ConditionTable[kConditionRowCount];

struct CConditionFacts {
  int currentType = 0;
  int condition = 0;
  bool autoClose = false;
  bool helpWindowOpen = false;
  bool sameStatusNumber = false;  // as at the previous check
};

// The next type of the first row that applies. The last rows cover every
// condition code; a code outside them (never made by ConditionCode) keeps
// the current type.
int NextDialogType(const CConditionFacts& facts);
// Index of that row, -1 when none applies.
int ApplyingConditionRow(const CConditionFacts& facts);
