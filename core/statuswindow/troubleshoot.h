// The troubleshooting help of a status (the status window's "How to Fix"
// button), by the kind the status object chose:
//   1 the target text opened as a document or address, never as a command,
//   2 the step guide of the resource library (CStepGuideDlg),
//   3 UtInkReplacementW, 4 WndInkReplacementW (with the 16-bit parameter),
//   5 UtSetupfromStmW, 6 WndMethodPaperJamW of the driver's utility library,
//     each with the printer, driver, port and model ID of the printer
//     information record; the library is loaded for the call only.
// A missing library, export or resource does nothing.
//
//   RunTroubleShooting(hwnd, CTroubleRecord::Of(*status), resources);
//
// Runs on the window's thread; the guide and the utility's windows run
// nested loops.
#pragma once
#include <windows.h>

#include <string>

class CPrinterStatus;

// The troubleshooting record of a status object.
struct CTroubleRecord {
  int kind = 0;
  std::wstring target;     // kind 1
  HRSRC guide = nullptr;   // kind 2, a resource of the resource library
  WORD parameter = 0;      // kind 4

  static CTroubleRecord Of(const CPrinterStatus& status);
};

// The kind that ran (0 when the record offers none).
int RunTroubleShooting(HWND owner, const CTroubleRecord& record, HMODULE resources);
