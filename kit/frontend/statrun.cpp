// Recording stand-in for the programs the status monitor starts: the
// front-end statrun.exe and the driver's programs (ink ordering, driver
// update, any program of a driver-defined menu entry). It shows nothing. Each
// start appends one JSON line to the file STATRUN_JOURNAL names: the
// program's file name, its process ID, the whole command line, and the
// command file given with /FU (as given, its full path, and its text), which
// it then deletes like a real receiver unless /EF keeps it. See README.md.
//
// As the ink monitor program (sxinkmon.exe) it reads the parameter file of
// an ink pop-up (/PPOP): while it is held running it holds the pop-up's
// instance mutex, and with SXINKMON_PACKAGE=1 it shows the pop-up itself by
// calling PrPackagePopUp of the monicore.dll beside it with the file's values.
#include <windows.h>

#include <string>

#include "startjournal.h"

namespace {

// The value of one line of an ink pop-up's parameter file: the line starts
// (after blanks) with the option, then an optional blank, then "VALUE".
std::wstring ParamValue(const std::wstring& text, const std::wstring& option) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    start = end + 1;
    const size_t first = line.find_first_not_of(L' ');
    if (first == std::wstring::npos || line.compare(first, option.size(), option) != 0) continue;
    size_t at = first + option.size();
    if (at < line.size() && line[at] == L' ') ++at;
    if (at >= line.size() || line[at] != L'"') continue;
    const size_t close = line.find(L'"', at + 1);
    if (close != std::wstring::npos) return line.substr(at + 1, close - at - 1);
  }
  return std::wstring();
}

using PrPackagePopUpFn = int(WINAPI*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                                      const wchar_t*);

// The package pop-up of monicore.dll in the program's own folder.
int ShowPackagePopUp(const std::wstring& selfPath, const std::wstring& text) {
  const std::wstring library = selfPath.substr(0, selfPath.find_last_of(L'\\') + 1) + L"monicore.dll";
  HMODULE module = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return -1;
  auto popUp = reinterpret_cast<PrPackagePopUpFn>(GetProcAddress(module, "PrPackagePopUp"));
  const int result = popUp == nullptr ? -1
                                      : popUp(ParamValue(text, L"/p").c_str(), ParamValue(text, L"/d").c_str(),
                                              ParamValue(text, L"/o").c_str(), ParamValue(text, L"/m").c_str(),
                                              ParamValue(text, L"/X").c_str(), ParamValue(text, L"/PS").c_str());
  FreeLibrary(module);
  return result;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const startjournal::StartInfo start = startjournal::ReadStart();
  const std::wstring& text = start.commandFileText;

  // An ink pop-up kept on screen by the test holds its instance mutex from
  // before the start is recorded.
  const bool inkPopUp = text.compare(0, 5, L"/PPOP") == 0;
  const std::wstring hold = kitjournal::EnvText(L"STATRUN_HOLD");
  HANDLE shown = nullptr;
  if (inkPopUp && !hold.empty()) {
    std::wstring instance = ParamValue(text, L"/p") + ParamValue(text, L"/X");
    for (wchar_t& c : instance) {
      if (c == L'\\') c = L'/';
    }
    shown = CreateMutexW(nullptr, FALSE, instance.c_str());
  }

  startjournal::RecordStart(start);

  if (inkPopUp && kitjournal::EnvText(L"SXINKMON_PACKAGE") == L"1") ShowPackagePopUp(start.selfPath, text);

  // A test may keep the program running until it sets the event.
  if (!hold.empty()) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, hold.c_str());
    if (event != nullptr) {
      WaitForSingleObject(event, 10 * 60 * 1000);
      CloseHandle(event);
    }
    if (shown != nullptr) CloseHandle(shown);
  }
  const std::wstring exitCode = kitjournal::EnvText(L"STATRUN_EXIT");
  return exitCode.empty() ? 0 : _wtoi(exitCode.c_str());
}
