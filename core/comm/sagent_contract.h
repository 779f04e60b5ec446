// The shared-printer agent control library's calling contract: the four
// exports a driver's agent control library must have. Shared by the monitor
// and the kit's stand-in library so both sides agree on it.
//
// Each takes the driver name in the ANSI code page. CheckSAgent answers 0 on
// success and writes the agent's state (monitoring of shared printers is on
// when it is 1 or 2); StartSAgent takes a second argument, 1.
#pragma once
#include <windows.h>

extern "C" {
typedef int(WINAPI* PFN_InstallSAgent)(const char* driverName);
typedef int(WINAPI* PFN_StartSAgent)(const char* driverName, int start);
typedef int(WINAPI* PFN_CheckSAgent)(const char* driverName, int* state);
typedef int(WINAPI* PFN_UninstallSAgent)(const char* driverName);
}
