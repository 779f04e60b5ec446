// The ink order dialog as the driver's ordering program reaches it, and the
// ordering program started for every printer of a driver:
//
//   PrPurvexPopUp     -> CallInkOrder2 -> CInkOrderDlgCall::DoModal -> ExpInkOrderDoModal
//   PrPurvexSameDrvs  -> ExecuteInkOrderWithSameDrivers
//
// ExpInkOrderDoModal runs the dialog on the caller's thread with the
// caller's resource library; the rest only decides whether it runs.
#pragma once
#include <windows.h>

#include <string>

#include "core/inkorder/inkorderinfo.h"

// The dialog for the request with the resource library `resources`: the
// ink meter classes registered there, the printer information record filled
// for the request's printer and its bitmap library loaded for the dialog's
// life. 2 when an argument is missing or the data cannot be built (nothing
// stays registered or loaded then); else the dialog's end value.
INT_PTR ExpInkOrderDoModal(HMODULE resources, const InkOrderExpInfo* request);

class CInkOrderDlgCall {
 public:
  // Loads the resource library by its full path for the dialog; 2 when it
  // does not load.
  static INT_PTR DoModal(const std::wstring& resourceLibrary, const InkOrderExpInfo& request);
};

// What the ordering program hands PrPurvexPopUp.
struct InkOrderCall {
  std::wstring printerName;
  std::wstring driverName;
  std::wstring portName;
  std::wstring modelId;
  std::wstring orderMode;  // "MENU", "AUTO20", "AUTO10", "AUTO05" or "AUTO00"
  std::wstring inkLeft;
  std::wstring notifyCodes;
  std::wstring inkCodes;
};

// Why CallInkOrder2 ended; tests tell the cases apart by it, the export
// answers 1 whatever it is.
enum class InkOrderCallEnd {
  kShown,           // the dialog ran
  kNotForCaller,    // a name is missing, or the caller is not the driver's ordering program
  kNoTargetKey,     // no monitoring key, and none could be made
  kAlreadyShowing,  // this program shows the dialog for the printer already
  kUnknownMode,
  kNoOrderLink,     // the driver has no shop link
  kNoInkTankType,   // the printer's driver does no ink ordering
  kNoResources,     // no resource library, or it does not load
};

// PrPurvexPopUp's work. The printer information record must be filled for
// the printer.
InkOrderCallEnd CallInkOrder2(const InkOrderCall& call);

// PrPurvexSameDrvs's work: with mode "MENU", the calling program is started
// for every printer of the driver (/A, or /ASMRT when the driver's
// SMRT_PURVEX file exists). The number of programs started.
int ExecuteInkOrderWithSameDrivers(const std::wstring& driverName, const std::wstring& modelId,
                                   const std::wstring& mode);
