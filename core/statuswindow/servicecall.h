// The status window's service call message: the text the driver stored for
// the printer (a value named by the printer, or its port when it has no
// name, of HKEY_CURRENT_USER "Software\VELMO\Tesk\STMData"), shown in a
// message box "Service Call Error!" when there is one.
#pragma once
#include <windows.h>

#include <string>

// The stored text; empty when there is none.
std::wstring ReadServiceCallText(const std::wstring& printerOrPort);
// Shows it; false when there was nothing to show.
bool ShowServiceCall(HWND owner, const std::wstring& printerOrPort);
