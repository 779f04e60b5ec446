/*
 * Turns journal lines, one JSON object each, into ProgramStart records, widening their UTF-8 text
 * fields to UTF-16.
 */
#include "program_journal.h"

#include <nlohmann/json.hpp>

namespace stmtest {

std::wstring FromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  // The first call only measures the length in UTF-16 units; a failed conversion gives 0 and so an
  // empty string.
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::vector<ProgramStart> ScopedProgramJournal::Starts() const {
  std::vector<ProgramStart> starts;
  for (const std::string& line : Lines()) {
    // Parsing without exceptions marks a malformed line as discarded, and such lines and
    // non-objects are skipped; missing keys fall back to empty text or 0.
    const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
    if (record.is_discarded() || !record.is_object()) continue;
    ProgramStart start;
    start.program = record.value("program", "");
    start.pid = record.value("pid", 0u);
    start.commandLine = FromUtf8(record.value("command_line", ""));
    start.commandFile = FromUtf8(record.value("command_file", ""));
    start.commandFilePath = FromUtf8(record.value("command_file_path", ""));
    start.commandFileText = FromUtf8(record.value("command_file_text", ""));
    starts.push_back(std::move(start));
  }
  return starts;
}

}  // namespace stmtest
