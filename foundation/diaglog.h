// Diagnostic trace log: one scope object per traced function call.
//   CTraceScope trace(L"CGetPrinterStatus::ProcMain");
//   trace.Write(L"Error : %ls\n", text);
//   trace.Dump(data, length, L"Binary_Data:");
// The scope lowers the nesting depth when it goes out of scope, on every path.
#pragma once
#include <windows.h>

class CTraceScope {
 public:
  explicit CTraceScope(const wchar_t* scopeName);
  ~CTraceScope();
  CTraceScope(const CTraceScope&) = delete;
  CTraceScope& operator=(const CTraceScope&) = delete;

  // printf-style line; the message carries its own line feed.
  void Write(const wchar_t* format, ...);
  // Label followed by each byte as two upper-case hex digits.
  void Dump(const void* data, int length, const wchar_t* label);

 private:
  bool m_active = false;
};
