// Trace scope usable from the platform-neutral status sources. In monicore it
// writes to the diagnostic trace log (statustrace_win.cpp); a native build
// (the fuzz targets) supplies its own silent definitions.
#pragma once

class CStatusTrace {
 public:
  explicit CStatusTrace(const wchar_t* scopeName);
  ~CStatusTrace();
  CStatusTrace(const CStatusTrace&) = delete;
  CStatusTrace& operator=(const CStatusTrace&) = delete;

  // One line, printf-style with the trace log's conventions.
  void Write(const wchar_t* format, ...);
  // One line: the label, then the bytes in hexadecimal.
  void Dump(const void* data, int length, const wchar_t* label);

 private:
  // Room for the log's scope object, so tracing never allocates.
  alignas(8) unsigned char m_scope[32];
};
