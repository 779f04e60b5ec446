// The start record of the kit's recording stand-in programs (statrun.exe,
// sxinkord.exe, ...): one JSON line per start in the file STATRUN_JOURNAL
// names, with the command line and the command file given with /FU, which
// is then deleted like a real receiver does unless /EF keeps it. See
// kit/README.md. Header-only: each program is an image of its own.
#pragma once
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "../common/kitjournal.h"

namespace startjournal {

// A JSON string: quotes, backslashes and control characters escaped.
inline std::string Json(const std::wstring& text) {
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
inline std::wstring QuotedAfter(const std::wstring& line, const wchar_t* option) {
  std::wstring upper = line;
  for (wchar_t& c : upper) c = towupper(c);
  const size_t at = upper.find(option);
  if (at == std::wstring::npos) return std::wstring();
  const size_t open = line.find(L'"', at);
  const size_t close = open == std::wstring::npos ? open : line.find(L'"', open + 1);
  return close == std::wstring::npos ? std::wstring() : line.substr(open + 1, close - open - 1);
}

inline bool IsCmdFileName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  for (wchar_t& c : name) c = towupper(c);
  return name.size() > 7 && name.compare(0, 3, L"V_S") == 0 && name.compare(name.size() - 4, 4, L".TMP") == 0;
}

// The file's UTF-16 text (the writer's form: no byte-order mark, no terminator).
inline bool ReadText(const std::wstring& path, std::wstring& text) {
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

inline std::wstring FullPath(const std::wstring& path) {
  wchar_t full[MAX_PATH * 2];
  DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
  return n > 0 && n < MAX_PATH * 2 ? std::wstring(full, n) : path;
}

// What a program was started with.
struct StartInfo {
  std::wstring selfPath;     // its full path
  std::wstring program;      // its file name
  std::wstring folder;       // its folder, without a trailing backslash
  std::wstring commandLine;
  std::wstring commandFile;      // the /FU value as given
  std::wstring commandFilePath;  // where it was read; empty when it was not
  std::wstring commandFileText;  // empty without a readable /FU file
  bool keepCommandFile = false;  // /EF on the command line or in the file
};

// What the program was started with, the command file read (as given, then
// in the temporary folder).
inline StartInfo ReadStart() {
  StartInfo info;
  info.commandLine = GetCommandLineW();
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  info.selfPath = self;
  const size_t slash = info.selfPath.find_last_of(L'\\');
  info.program = info.selfPath.substr(slash + 1);
  info.folder = info.selfPath.substr(0, slash == std::wstring::npos ? 0 : slash);
  info.commandFile = QuotedAfter(info.commandLine, L"/FU");
  const std::wstring& given = info.commandFile;
  if (!given.empty()) {
    if (ReadText(given, info.commandFileText)) {
      info.commandFilePath = FullPath(given);
    } else {
      wchar_t temp[MAX_PATH + 1] = {};
      GetTempPathW(MAX_PATH + 1, temp);
      const std::wstring inTemp = std::wstring(temp) + given;
      if (ReadText(inTemp, info.commandFileText)) info.commandFilePath = inTemp;
    }
  }
  info.keepCommandFile =
      !QuotedAfter(info.commandLine, L"/EF").empty() || !QuotedAfter(info.commandFileText, L"/EF").empty();
  return info;
}

// Appends the start's line to the journal and deletes the command file
// (unless /EF keeps it).
inline void RecordStart(const StartInfo& info) {
  const std::string line = "{\"program\":" + Json(info.program) + ",\"pid\":" +
                           std::to_string(GetCurrentProcessId()) + ",\"command_line\":" + Json(info.commandLine) +
                           ",\"command_file\":" + Json(info.commandFile) + ",\"command_file_path\":" +
                           Json(info.commandFilePath) + ",\"command_file_read\":" +
                           (info.commandFilePath.empty() ? "false" : "true") + ",\"command_file_text\":" +
                           Json(info.commandFileText) + "}\n";
  kitjournal::AppendLine(L"STATRUN_JOURNAL", L"Local\\SampleInkjetProgramJournal", line);
  if (!info.commandFilePath.empty() && !info.keepCommandFile && IsCmdFileName(info.commandFilePath))
    DeleteFileW(info.commandFilePath.c_str());
}

// Both: reads and records the start; answers what the program got.
inline StartInfo RecordStart() {
  StartInfo info = ReadStart();
  RecordStart(info);
  return info;
}

}  // namespace startjournal
