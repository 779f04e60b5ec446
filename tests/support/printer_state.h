// Spooler state of a printer that tests change and restore.
#pragma once
#include <string>

namespace stmtest {

// Sets or clears the spooler's "work offline" attribute of a printer; false
// when the printer cannot be changed or the spooler does not keep it.
bool SetWorkOffline(const std::wstring& printer, bool offline);

}  // namespace stmtest
