// String resources of a module (usually the driver's resource library).
//
//   std::wstring caption = LoadResourceString(resources, 1100);
//   if (caption.empty()) ... the library lacks it
#pragma once
#include <windows.h>

#include <string>

// The whole string `id` of `module`, however long; it ends at a zero the
// entry may carry. Empty when the module is null or the string is missing.
std::wstring LoadResourceString(HMODULE module, UINT id);
