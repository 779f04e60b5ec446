/*
 * Filters log lines by substring and polls a reader until enough matching lines appear; every
 * counting and waiting helper goes through LinesWith.
 */
#include "log_lines.h"

#include "wait_until.h"

namespace stmtest {

std::vector<std::string> LinesWith(const std::vector<std::string>& lines, LineParts parts) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    bool all = true;
    // An empty part list, or an empty part, matches every line; the input's order and duplicates
    // are kept.
    for (std::string_view part : parts) all = all && line.find(part) != std::string::npos;
    if (all) found.push_back(line);
  }
  return found;
}

size_t CountLines(const std::vector<std::string>& lines, LineParts parts) { return LinesWith(lines, parts).size(); }

bool AnyLineContains(const std::vector<std::string>& lines, std::string_view text) {
  return CountLines(lines, {text}) != 0;
}

size_t WaitForLineCount(const std::function<std::vector<std::string>()>& read, LineParts parts, size_t count,
                        DWORD limitMs) {
  size_t found = 0;
  // The count from the last read is returned even on time-out, so a caller can report how far it
  // got.
  WaitUntil(
      [&] {
        found = CountLines(read(), parts);
        return found >= count;
      },
      limitMs);
  return found;
}

size_t WaitForLineCount(const ScopedEnvFile& file, LineParts parts, size_t count, DWORD limitMs) {
  return WaitForLineCount([&] { return file.Lines(); }, parts, count, limitMs);
}

std::vector<std::string> WaitForLines(const ScopedEnvFile& file, size_t count, DWORD limitMs) {
  std::vector<std::string> lines;
  WaitUntil(
      [&] {
        lines = file.Lines();
        return lines.size() >= count;
      },
      limitMs);
  return lines;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Lines may end in CRLF or LF; e.g. "a\r\nb\n" gives {"a", "b"} with no empty last line, while
    // "a\n\nb" keeps the empty middle line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace stmtest
