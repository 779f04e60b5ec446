// The trace log of this machine switched on for one test: the per-user value
// "log" = 1, the log's folder made, the file empty at the start. The value is
// put back and the file deleted at the end. monicore reads the switch once
// per load, so it reaches copies loaded (and programs started) afterwards.
#pragma once
#include <windows.h>

#include <string>

namespace stmtest {

class ScopedMachineTraceLog {
 public:
  ScopedMachineTraceLog();
  ~ScopedMachineTraceLog();
  ScopedMachineTraceLog(const ScopedMachineTraceLog&) = delete;
  ScopedMachineTraceLog& operator=(const ScopedMachineTraceLog&) = delete;

  // False when the switch could not be set or the folder is unknown.
  bool Ready() const { return m_key != nullptr && !m_path.empty(); }
  // <common application data>\VELMO\Tesk\TESK_V5_BS.LOG
  const std::wstring& Path() const { return m_path; }
  // The log's text after its byte-order mark.
  std::wstring Text() const;

 private:
  std::wstring m_path;
  HKEY m_key = nullptr;
  DWORD m_previous = 0;
  bool m_hadPrevious = false;
};

}  // namespace stmtest
