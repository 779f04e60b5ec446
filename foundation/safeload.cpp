/*
 * Loads a module by name or path without the current folder or PATH in the search, logging
 * failures but leaving the caller the load's own last-error code.
 */
#include "safeload.h"

#include "diaglog.h"

HMODULE LoadModuleSafely(const std::wstring& path) {
  DWORD entryError = GetLastError();  // the log writes must not change what callers see
  CTraceScope trace(L"LoadModuleSafely");
  if (path.empty()) {
    trace.Write(L"Error : no path\n");
    SetLastError(entryError);
    return nullptr;
  }
  // Any backslash, slash or colon makes it a path; "hhctrl.ocx" is bare and searches the default
  // folders only.
  bool bare = path.find_first_of(L"\\/:") == std::wstring::npos;
  DWORD flags = bare ? LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
                     : (LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  HMODULE hModule = LoadLibraryExW(path.c_str(), nullptr, flags);
  if (hModule == nullptr) {
    DWORD error = GetLastError();
    trace.Write(L"Error : LoadLibraryExW %ls %lu\n", path.c_str(), static_cast<unsigned long>(error));
    SetLastError(error);
  }
  return hModule;
}
