/*
 * Finds the folder of the running program and keeps the trailing separator; a truncated module
 * path yields an empty folder.
 */
#include "tests/support/test_paths.h"

#include <windows.h>

namespace stmtest {

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n < MAX_PATH ? n : 0);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

}  // namespace stmtest
