// Whether the agent's printer is still there and monitored.
#pragma once
#include <windows.h>

#include <string>

enum class PrinterPresence {
  kPresent,      // opens, status monitoring on
  kMasked,       // opens, but its printer data STMSetting is 1
  kGone,         // the spooler does not know the printer
  kUnreachable,  // the printer could not be opened for another reason (spooler not up, no access)
};

PrinterPresence CheckPrinterPresence(const std::wstring& printerName);

// How a failed OpenPrinter counts: only an unknown printer is gone.
PrinterPresence PresenceAfterOpenError(DWORD error);
