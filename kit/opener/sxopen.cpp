// Stand-in for the program the shell starts to open a web address (the
// browser). Tests register it for http and https (ScopedAddressRecorder in
// tests/support/address_recorder.h), so an address the monitor opens, in
// whatever process, lands as one UTF-8 line "open <address>" in the file
// SXOPEN_JOURNAL names instead of in a browser.
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "../common/kitjournal.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring address;
  for (int i = 1; args != nullptr && i < count; ++i) address += (i > 1 ? L" " : L"") + std::wstring(args[i]);
  if (args != nullptr) LocalFree(args);
  kitjournal::AppendLine(L"SXOPEN_JOURNAL", L"Local\\SampleInkjetOpenJournal",
                         "open " + kitjournal::Utf8(address) + "\n");
  return 0;
}
