// Names as the bidirectional library and its agents take them.
#pragma once
#include <string>

// UTF-16 name as the library takes it: ANSI code page, zero-filled buffer of
// twice the name's length plus one bytes (three times with a UTF-8 code
// page). False (with the system error in the log) when the name is empty or
// does not convert exactly: a character the code page lacks would turn the
// name into another printer's.
bool QvNameToAnsi(const wchar_t* name, std::string& ansi);
