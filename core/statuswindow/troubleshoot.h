// The troubleshooting help of a status (the status window's "How to Fix"
// button), by the kind the status object chose:
//   1 the target text opened as a document or address,
//   2 the step guide of the resource library (CStepGuideDlg),
//   3 UtInkReplacementW, 4 WndInkReplacementW (with the 16-bit parameter),
//   5 UtSetupfromStmW, 6 WndMethodPaperJamW of the driver's utility library,
//     each with the printer, driver, port and model ID of the printer
//     information record.
// A missing library, export or resource does nothing. Runs on the window's
// thread; the guide and the utility's windows run nested loops.
#pragma once
#include <windows.h>

class CPrinterStatus;

// The kind that ran (0 when the status offers none).
int RunTroubleShooting(HWND owner, const CPrinterStatus& status, HMODULE resources);
