// The trace log switched on into a scratch file for one test. Header only:
// the support library does not link the foundation library that writes the
// log, each test program that uses this does.
#pragma once
#include <string>

#include "foundation/diaglog.h"
#include "tests/support/scratch_dir.h"

namespace stmtest {

class ScopedTraceLog {
 public:
  explicit ScopedTraceLog(std::wstring_view prefix = L"stl") : m_dir(prefix), m_path(m_dir.File(L"trace.log")) {
    diaglog_testing::SetTracePath(m_path.c_str());
    diaglog_testing::SetTraceSwitch(true);
  }
  ~ScopedTraceLog() { diaglog_testing::ResetTraceSettings(); }
  ScopedTraceLog(const ScopedTraceLog&) = delete;
  ScopedTraceLog& operator=(const ScopedTraceLog&) = delete;

  const std::wstring& Path() const { return m_path; }
  // Starts the log afresh (the next line writes a new byte-order mark).
  void Clear() const { DeleteFileW(m_path.c_str()); }
  // The log's text so far, after the byte-order mark.
  std::wstring Wide() const {
    const std::string bytes = ReadFileBytes(m_path).value_or("");
    std::wstring text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
  }
  // The same narrowed for matching: traced names and messages are ASCII,
  // anything else shows as '?'.
  std::string Text() const {
    std::string text;
    for (wchar_t c : Wide()) text += c < 0x80 ? static_cast<char>(c) : '?';
    return text;
  }

 private:
  ScratchDir m_dir;
  std::wstring m_path;
};

}  // namespace stmtest
