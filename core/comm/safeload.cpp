/*
 * Loads a library from the default search directories; a name with a path also searches its own
 * directory.
 */
#include "core/comm/safeload.h"

HMODULE LoadModuleSafely(const std::wstring& path) {
  if (path.empty()) return nullptr;
  bool bare = path.find_first_of(L"\\/:") == std::wstring::npos;
  DWORD flags = bare ? LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
                     : (LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  return LoadLibraryExW(path.c_str(), nullptr, flags);
}
