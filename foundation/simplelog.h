// Simple log: one line per call with process and time, used as the main log of
// the tray agent. 8-bit text (ANSI code page) with CR LF line ends in
//   <common application data>\VELMO\Tesk\V_S40IC.LOG, else C:\V_S40IC.LOG.
// Lines look like
//   "%04X;" process, "%5u:%02u.%03u; " uptime, then "text", "label : text" or
//   "label : number".
// The switch is off until SimpleLogInit() finds the per-user DWORD value
// "V_SIC" under HKCU\SOFTWARE\VELMO\Tesk present and not 0. Only the tray agent
// calls SimpleLogInit() (at start-up, then writes "***** LOG START ******");
// in the core library the switch stays off and every call writes nothing.
// Each call opens the file for appending, writes one line and closes it; the
// file stays shared for reading and writing. Failures drop the line silently.
#pragma once
#include <windows.h>

// Reads the switch (once per process; later calls change nothing) and, when it
// is on, settles the file path.
void SimpleLogInit();
bool SimpleLogEnabled();

// "text"; nothing when text is null.
void SimpleLogWrite(const wchar_t* text);
// "label : text"; nothing when either is null.
void SimpleLogWriteText(const wchar_t* label, const wchar_t* text);
// "label : number"; nothing when label is null.
void SimpleLogWriteNumber(const wchar_t* label, int number);

// Hooks for the tests of the log itself; the product never calls them.
namespace simplelog_testing {
// Forces the switch and the file (nullptr path: default path).
void SetSimpleLog(bool on, const wchar_t* path);
// Back to the start-up state: switch off and unread, default path.
void ResetSimpleLog();
}  // namespace simplelog_testing
