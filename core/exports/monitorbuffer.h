// The driver's monitoring record of this process: created by
// PrMonitoringStart, filled by PrGetChannel, deleted by PrMonitoringEnd, and
// kept in the printer information record while monitoring runs.
#pragma once
#include <windows.h>

#include "foundation/baseinfo.h"

struct CMonitorBuffer {
  DWORD dwChannel = 0;     // the status channel opened by PrGetChannel
  WORD wChannelMode = 0;   // its mode as the library offered it
  int nChannelHandle = 0;  // 0 = none
  HWND hMonitorWnd = nullptr;
};

// The process's monitor buffer, or null while monitoring is not running.
inline CMonitorBuffer* MonitorBuffer() { return BaseInfo().m_pMonitorBuffer; }

// Monitoring names the printer of the record, or its port when the record
// has no printer name (the library's name kind and the monitoring key
// follow the same choice).
inline bool MonitorByPort() { return BaseInfo().m_szPrinterName[0] == L'\0'; }
inline const wchar_t* MonitorName() {
  return MonitorByPort() ? BaseInfo().m_szPortName : BaseInfo().m_szPrinterName;
}

// Last status number PrGetStatus reported (-1 before any).
LONG& LastReportedStatusNumber();

// Holds on the library that PrMonitoringStart took and PrMonitoringEnd has
// not given back yet.
int& MonitorHolds();
