// The monitoring preferences of one printer, as PrStartPreference opens
// them: the dialog, and on OK the tray icon's logon entry and agent follow
// the tray icon setting.
//
//   int result = StatusMonitorSetting(printer, driver, port, model, dataFile, resourceDll);
//   // 0 OK, 1 Cancel, -3 the dialog ended otherwise, -1 not initialised
#pragma once
#include <windows.h>

int StatusMonitorSetting(const wchar_t* printer, const wchar_t* driver, const wchar_t* port, const wchar_t* model,
                         const wchar_t* dataFile, const wchar_t* resourceDll);
