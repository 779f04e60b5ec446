// Where a test program runs from.
#pragma once
#include <string>

namespace stmtest {

// Folder of the running test program, with a trailing backslash: the build's
// bin folder, where every program, library and kit module lies.
std::wstring ProgramFolder();

}  // namespace stmtest
