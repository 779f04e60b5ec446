// Runs stmctl.exe from the test program's own folder and returns what it
// printed on standard output (empty when it could not start).
#pragma once
#include <string>

namespace stmtest {

std::string RunStmctl(const std::wstring& arguments);

}  // namespace stmtest
