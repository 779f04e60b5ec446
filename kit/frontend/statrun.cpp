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

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "../common/kitjournal.h"

namespace {

// A JSON string: quotes, backslashes and control characters escaped.
std::string Json(const std::wstring& text) {
  std::string out = "\"";
  for (unsigned char c : kitjournal::Utf8(text)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\u%04x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// The text between the double quotes that follow an option (case-blind).
std::wstring QuotedAfter(const std::wstring& line, const wchar_t* option) {
  std::wstring upper = line;
  for (wchar_t& c : upper) c = towupper(c);
  const size_t at = upper.find(option);
  if (at == std::wstring::npos) return std::wstring();
  const size_t open = line.find(L'"', at);
  const size_t close = open == std::wstring::npos ? open : line.find(L'"', open + 1);
  return close == std::wstring::npos ? std::wstring() : line.substr(open + 1, close - open - 1);
}

bool IsCmdFileName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  for (wchar_t& c : name) c = towupper(c);
  return name.size() > 7 && name.compare(0, 3, L"V_S") == 0 && name.compare(name.size() - 4, 4, L".TMP") == 0;
}

// The file's UTF-16 text (the writer's form: no byte-order mark, no terminator).
bool ReadText(const std::wstring& path, std::wstring& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(file, nullptr);
  bool ok = size != INVALID_FILE_SIZE && size <= 1024 * 1024;
  std::vector<wchar_t> buffer(ok ? size / 2 + 1 : 0, L'\0');
  DWORD read = 0;
  ok = ok && (size == 0 || ReadFile(file, buffer.data(), size, &read, nullptr));
  CloseHandle(file);
  // Up to a terminating zero, when the writer added one.
  if (ok) text.assign(buffer.data(), wcsnlen(buffer.data(), read / 2));
  return ok;
}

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

std::wstring FullPath(const std::wstring& path) {
  wchar_t full[MAX_PATH * 2];
  DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
  return n > 0 && n < MAX_PATH * 2 ? std::wstring(full, n) : path;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring commandLine = GetCommandLineW();
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring selfPath = self;
  const std::wstring program = selfPath.substr(selfPath.find_last_of(L'\\') + 1);

  // The command file named by /FU: as given, then in the temporary folder.
  const std::wstring given = QuotedAfter(commandLine, L"/FU");
  std::wstring path, text;
  if (!given.empty()) {
    if (ReadText(given, text)) {
      path = FullPath(given);
    } else {
      wchar_t temp[MAX_PATH + 1] = {};
      GetTempPathW(MAX_PATH + 1, temp);
      const std::wstring inTemp = std::wstring(temp) + given;
      if (ReadText(inTemp, text)) path = inTemp;
    }
  }
  const bool keep = !QuotedAfter(commandLine, L"/EF").empty() || !QuotedAfter(text, L"/EF").empty();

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

  {
    const std::string line = "{\"program\":" + Json(program) + ",\"pid\":" + std::to_string(GetCurrentProcessId()) +
                       ",\"command_line\":" + Json(commandLine) + ",\"command_file\":" + Json(given) +
                       ",\"command_file_path\":" + Json(path) + ",\"command_file_read\":" +
                       (path.empty() ? "false" : "true") + ",\"command_file_text\":" + Json(text) + "}\n";
    kitjournal::AppendLine(L"STATRUN_JOURNAL", L"Local\\SampleInkjetProgramJournal", line);
  }
  if (!path.empty() && !keep && IsCmdFileName(path)) DeleteFileW(path.c_str());

  if (inkPopUp && kitjournal::EnvText(L"SXINKMON_PACKAGE") == L"1") ShowPackagePopUp(selfPath, text);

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
