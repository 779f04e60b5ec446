// Loading outside modules (the bidirectional library, the agent control
// library) without the current directory or PATH in the search: a bare name
// comes from the application folder or the system folders only, a path from
// its own folder (its dependencies too).
#pragma once
#include <windows.h>

#include <string>

HMODULE LoadModuleSafely(const std::wstring& path);
