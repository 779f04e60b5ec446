// The status window's front-end buttons: the front-end program (driver
// setting V_SRUN, else statrun.exe of the install directory) started with a
// command file that names the printer, driver, model ID and the status
// window (/P, /D, /M, /HWND, /SPL). The program path goes to the system
// separately from the command line, and the file is deleted when the
// program does not start.
#pragma once
#include <windows.h>

#include <string>

// True when the front-end started.
bool StartFrontEnd(const std::wstring& printerName, const std::wstring& driverName, const std::wstring& modelId,
                   HWND statusWindow);
