// Helpers of the command line tests: a private temporary folder, the current
// folder, UTF-16 command files.
#pragma once
#include <windows.h>

#include <string>

#include "tests/support/scratch_dir.h"

namespace cmdtest {

// A fresh folder that is the temporary folder (TMP and TEMP) while the object
// lives; its files are deleted and the old values restored afterwards.
class ScopedTempFolder {
 public:
  ScopedTempFolder();
  ~ScopedTempFolder();
  ScopedTempFolder(const ScopedTempFolder&) = delete;
  ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;
  // With a trailing backslash, as GetTempPath answers.
  const std::wstring& Path() const { return m_path; }

 private:
  stmtest::ScratchDir m_dir{L"cmdtest_"};
  std::wstring m_path;
  std::wstring m_oldTmp, m_oldTemp;
  bool m_hadTmp = false, m_hadTemp = false;
};

using stmtest::ScopedCurrentFolder;

// UTF-16LE, no byte-order mark.
void WriteText(const std::wstring& path, const std::wstring& text);

}  // namespace cmdtest
