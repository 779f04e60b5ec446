// Web addresses that come from a driver's settings or libraries, opened for
// the user through the shell opener (shellopen.h). Only http and https
// addresses are opened: a setting that names a file, a program or another
// protocol is refused and logged, so a driver's configuration cannot make
// the monitor start something that is no web page.
//
//   if (!OpenWebAddress(owner, link)) ... refused, or the shell failed
//
// Any thread; the shell may show its own error message.
#pragma once
#include <windows.h>

#include <string>

// Whether the text is an http or https address with something after the
// scheme (letter case of the scheme aside).
bool IsWebAddress(const std::wstring& text);
// Opens the address when it is one; true when the shell reports success.
bool OpenWebAddress(HWND owner, const std::wstring& address);
