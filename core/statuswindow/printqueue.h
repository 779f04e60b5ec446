// The Windows print queue window of a printer, opened through the shell.
// Tests stand in for the shell call, which Wine does not carry out.
#pragma once
#include <windows.h>

#include <string>

// Asks the shell to open the printer's queue window (modal to `owner`).
// False when the shell call raised instead of returning.
bool OpenPrintQueueWindow(HWND owner, const std::wstring& printerName);

namespace printqueue_testing {
using InvokePrinterCommandFn = BOOL(WINAPI*)(HWND owner, UINT action, LPCWSTR printer, LPCWSTR second, BOOL modal);
// nullptr restores the shell's own SHInvokePrinterCommandW.
void SetInvokePrinterCommand(InvokePrinterCommandFn fn);
}  // namespace printqueue_testing
