// Whether the printer that answers is the model a driver was installed for,
// asked through the process-wide library binding (the device ID's "MDL:"
// text against the driver's ModelID, exactly, letter case included).
//
//   if (CheckModelID(printerName, modelId) != 1) ...   // refuse the printer
//
// Asks the printer: call it where waiting on the printer is allowed.
#pragma once
#include <string>

// 1 the models match; -1 they differ, the device ID names no model, or the
// library is not usable; the library's own negative result when the device
// ID cannot be read.
int CheckModelID(const std::wstring& printerName, const std::wstring& expectedModelId);
