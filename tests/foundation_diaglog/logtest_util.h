// Small helpers for the log tests: the line prefix.
#pragma once
#include <windows.h>

#include <string>

namespace logtest {

// "%04X;%04X;" of this process and thread.
std::wstring ProcessThreadPrefix();

}  // namespace logtest
