// Diagnostic trace log: one scope object per traced function call.
//   CTraceScope trace(L"CGetPrinterStatus::ProcMain");
//   trace.Write(L"Error : %ls\n", text);
//   trace.Dump(data, length, L"Binary_Data:");
// The scope lowers the nesting depth when it goes out of scope, on every path.
//
// The log is off unless the per-user DWORD value "log" under
// HKCU\Software\Velmo\Tesk is present and not 0; the value is read once per
// process, on first use. When it is off no file is ever created.
//
// File: <common application data>\VELMO\Tesk\TESK_V5_BS.LOG, or
// C:\TESK_V5_BS.LOG when that folder cannot be looked up. The folder is not
// created: support staff create it when they want a log. UTF-16LE, FF FE at
// the start of a new file, lines end in a bare line feed. Each line is
//   "%04X;%04X;%5u:%02u.%03u; " (process, thread, minutes:seconds.ms of uptime)
//   + two spaces per nesting level + the message.
// Every line is one open-write-close; a line that cannot be written (file held
// by another writer, folder missing, out of memory) is dropped silently.
#pragma once
#include <windows.h>

#include <cstdarg>

class CTraceScope {
 public:
  // Writes "\n", "---\n" and the name on three lines, then raises the depth.
  explicit CTraceScope(const wchar_t* scopeName);
  // Lowers the depth again, exactly once, if the constructor raised it.
  ~CTraceScope();
  CTraceScope(const CTraceScope&) = delete;
  CTraceScope& operator=(const CTraceScope&) = delete;

  // One line, printf-style with the Microsoft wide-character conventions:
  //   %s and %ls take a const wchar_t*, %hs takes a const char*,
  //   %c / %lc a wchar_t, %hc a char.
  // The message carries its own line feed; L"\n" writes the bare prefix.
  void Write(const wchar_t* format, ...);
  void WriteV(const wchar_t* format, va_list args);
  // One line: the label, then each byte as two upper-case hex digits separated
  // by spaces, ending in a line feed. Nothing when data is null, length <= 0
  // or the label is null or empty.
  void Dump(const void* data, int length, const wchar_t* label);

  // True when this scope writes (the switch was on when it began).
  bool IsActive() const { return m_active; }

 private:
  void WriteText(const wchar_t* message);

  bool m_active = false;
  DWORD m_processId = 0;
  DWORD m_threadId = 0;
};

// Where the trace log of this machine is written (the file name above in
// the common application data folder, else on C:\), for readers of the log.
void DefaultTraceLogPath(wchar_t (&out)[MAX_PATH]);

// Logs a C++ exception that an export or a thread entry stopped (what() of
// a std::exception, or null for any other); never throws.
void LogEscapedException(const wchar_t* where, const char* what) noexcept;

// Hooks for the tests of the log itself; the product never calls them.
namespace diaglog_testing {
using TickSource = DWORD (*)();
// Forces the switch on or off, bypassing the registry value.
void SetTraceSwitch(bool on);
// Writes to this file instead of the default path (nullptr: default path).
void SetTracePath(const wchar_t* path);
// Replaces the uptime clock (nullptr: GetTickCount).
void SetTickSource(TickSource tick);
// Drops every override and cached value: the next scope reads the registry
// value and looks up the default path again.
void ResetTraceSettings();
// Current process-wide nesting depth.
unsigned TraceDepth();
}  // namespace diaglog_testing
