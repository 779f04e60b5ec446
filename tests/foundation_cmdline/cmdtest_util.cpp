/*
 * Makes a fresh scratch folder the process's temporary folder by setting TMP and TEMP for the life
 * of a ScopedTempFolder, then restores or removes both variables. Command file text is written as
 * UTF-16LE bytes.
 */
#include "cmdtest_util.h"

namespace cmdtest {
namespace {

// GetEnv returns false when the variable is unset or empty (length 0) or does not fit the buffer.
// In those cases the destructor removes the variable instead of restoring it.
bool GetEnv(const wchar_t* name, std::wstring& value) {
  wchar_t buffer[32768];
  DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
  if (length == 0 || length >= 32768) return false;
  value.assign(buffer, length);
  return true;
}

}  // namespace

// m_dir is declared before m_path, so the folder exists when its path, with a trailing backslash
// added, is taken here.
ScopedTempFolder::ScopedTempFolder() : m_path(m_dir.Path() + L"\\") {
  m_hadTmp = GetEnv(L"TMP", m_oldTmp);
  m_hadTemp = GetEnv(L"TEMP", m_oldTemp);
  SetEnvironmentVariableW(L"TMP", m_path.c_str());
  SetEnvironmentVariableW(L"TEMP", m_path.c_str());
}

// The folder itself goes with m_dir, after the variables are back.
ScopedTempFolder::~ScopedTempFolder() {
  // A null value deletes the variable, which is how a variable that was absent before stays
  // absent.
  SetEnvironmentVariableW(L"TMP", m_hadTmp ? m_oldTmp.c_str() : nullptr);
  SetEnvironmentVariableW(L"TEMP", m_hadTemp ? m_oldTemp.c_str() : nullptr);
}

void WriteText(const std::wstring& path, const std::wstring& text) {
  stmtest::WriteFileBytes(path, stmtest::Utf16Bytes(text));
}

}  // namespace cmdtest
