// Small helpers every test program needs: where it runs from, and whether a
// log it collected mentions something.
#pragma once
#include <string>
#include <vector>

namespace stmtest {

// Folder of the running test program, with a trailing backslash: the build's
// bin folder, where every program, library and kit module lies.
std::wstring ProgramFolder();

// Some line contains the text.
bool AnyLineContains(const std::vector<std::string>& lines, const std::string& text);

}  // namespace stmtest
