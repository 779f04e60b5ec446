// Pieces shared by the trace log and the simple log.
#pragma once
#include <windows.h>

#include <cstddef>

namespace logshared {
// Milliseconds since system start, from the clock the tests may replace.
DWORD Tick();
// Replaces that clock (nullptr: GetTickCount); for the tests of the logs.
void SetTickSource(DWORD (*tick)());
// "%5u:%02u.%03u; " for the given tick: minutes (not reduced modulo 60),
// seconds, milliseconds. Returns the number of characters written.
int FormatTime(DWORD tick, wchar_t* out, size_t outCount);
// <common application data>\VELMO\Tesk\<fileName>, else C:\<fileName> when
// the folder cannot be looked up or the result would not fit in MAX_PATH.
void DefaultLogPath(const wchar_t* fileName, wchar_t (&out)[MAX_PATH]);
// A log's switch: the per-user 32-bit value below the key is present and
// not 0. Plain registry calls only, so the logs never trace themselves.
bool ReadSwitch(const wchar_t* key, const wchar_t* value);
}  // namespace logshared
