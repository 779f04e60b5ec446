// The job record: a snapshot of the print job the progress meter follows.
// The engine fills it under its lock; the status window copies it whole and
// draws from the copy.
#pragma once
#include <windows.h>

#include "core/progress/pmcontract.h"

struct CPMJobRecord {
  DWORD dwJobId = 0;               // Windows job ID
  DWORD dwParam = 0;               // option of the job: non-zero = show progress
  wchar_t szDocument[64] = {};
  WORD wPaperCodes[3] = {};        // job info 21
  wchar_t szPaperSource[64] = {};
  wchar_t szMediaType[64] = {};
  wchar_t szPaperSize[64] = {};
  DWORD dwJobStatus = 0;           // pm::kStatusNoPause, pm::kStatusPaused
  DWORD dwSheets[2] = {};          // done, total
  DWORD dwProgress[2] = {};        // done, total pages
  DWORD dwRemainingTimeValid = 0;
  DWORD dwRemainingTime = 0;       // seconds
  BYTE HostInfo[pm::kHostInfoSize] = {};  // length, job name type, 32-byte job name table
  DWORD dwHostInfoResult = 0;      // 0 = no valid host info
};

// Progress meter notifications posted to the notify window; wParam is the
// source (0 from the engine), lParam the Windows job ID.
#ifndef WM_PROGRESSIF_STATUS
#define WM_PROGRESSIF_STATUS (WM_USER + 30)
#endif
#ifndef WM_PROGRESSIF_WAIT
#define WM_PROGRESSIF_WAIT (WM_USER + 31)
#endif
