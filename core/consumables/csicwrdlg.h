// The judgement of the printer's own logo flags: which of the two
// cartridges (0 black, 1 colour) does not carry the maker's logo data.
//
//   int32_t errors[2];
//   CsicWrDlg::CheckLOGOflagErr(status.logoFlags, rcMask, errors);   // 1 failed, 0 passed
#pragma once
#include <cstdint>

class CsicWrDlg {
 public:
  // Cartridge i failed when bit i of (rcMask & 3 & ((logo >> 8) | logo)) is
  // set: the low byte and the next one both flag cartridges, and only those
  // the RC mask names are judged.
  static void CheckLOGOflagErr(int32_t logoFlags, int32_t rcMask, int32_t errors[2]);
};
