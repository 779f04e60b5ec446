// The genuine-cartridge check of the exports PrCheckGenuineCartridgeA / W
// and of PrGetPrinterStatus2: prepares the printer information record and
// the driver's libraries for the printer, runs the check (CLutrinWaitDlg)
// and hands the results out in the caller's layouts.
//
//   GenuineCheckResult result;
//   GenuineCheckDetail detail;
//   DWORD size = sizeof(detail);
//   LONG code = CCheckGenuineCartridge::ProcMain(printer, &result, &detail, &size, 1);
//
// Runs on the caller's thread; replaces the process-wide record and current
// resource modules for the length of the call (one call at a time).
#pragma once
#include <windows.h>

#include <cstdint>

#include "core/consumables/lutrinwaitdlg.h"
#include "core/include/monicore.h"

static_assert(sizeof(GenuineCheckResult) == 8, "the check's result is 8 bytes");
static_assert(sizeof(GenuineCheckDetail) == 4 + sizeof(void*) + 16, "the check's detail is packed");
#if defined(_WIN64)
static_assert(sizeof(GenuineCheckDetail) == 28, "28 bytes in the 64-bit build");
#else
static_assert(sizeof(GenuineCheckDetail) == 24, "24 bytes in the 32-bit build");
#endif

class CCheckGenuineCartridge {
 public:
  // 0 checked (result and detail written), or a code of csiccodes.h, or the
  // library's negative result from the model check. A size below that of
  // GenuineCheckDetail, or a missing result or detail buffer, stores that
  // size in *detailSize and answers -62.
  static LONG ProcMain(const wchar_t* printerName, GenuineCheckResult* result, void* detail, DWORD* detailSize,
                       int showWindow);
  // The cartridge byte of PrGetPrinterStatus2: the check without a window,
  // asked for the detail's size first. 2 every cartridge passed, 1 one
  // failed, 0 the check could not be done.
  static BYTE CheckForStatusQuery(const wchar_t* printerName);
};
