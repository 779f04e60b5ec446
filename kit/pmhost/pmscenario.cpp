/*
 * Turns INI text into a Scenario: ParseScenario walks it line by line, tracks whether the current
 * section is the host section or a job, and hands each key and value to ApplyHostKey or
 * ApplyJobKey, which build values with ParseNumber, ParseList, ParseBytes and Unquote. A line that
 * cannot be used never stops the parse; it adds a warning of the form "line N: ...". Every size is
 * capped: the input length, the number of jobs, list lengths and host info bytes.
 */
#include "pmscenario.h"

#include <cctype>

namespace pmhost {
namespace {

// Carriage returns count as blanks, so lines ending in CRLF trim the same as LF lines.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "a, b, c" -> numbers; nullopt when any field is not one.
std::optional<std::vector<uint32_t>> ParseList(std::string_view text, size_t count) {
  std::vector<uint32_t> values;
  while (true) {
    size_t comma = text.find(',');
    auto value = ParseNumber(Trim(text.substr(0, comma)));
    if (!value || (count != 0 && values.size() == count) || values.size() >= 64) return std::nullopt;
    values.push_back(*value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (count != 0 && values.size() != count) return std::nullopt;
  return values;
}

std::string Unquote(std::string_view value) {
  // Only a matching pair of quotes is removed; "abc with a single quote is kept as it stands.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// Applies one key of a job section; false when the key or value is not usable.
bool ApplyJobKey(Job& job, const std::string& key, std::string_view value) {
  // Keys arrive already lower-cased, so these comparisons ignore how the file spelled them.
  if (key == "winjobid") {
    auto n = ParseNumber(value);
    if (!n) return false;
    job.winJobId = *n;
  } else if (key == "printer") {
    job.printer = Unquote(value);
  } else if (key == "document") {
    job.document = Unquote(value);
  } else if (key == "papersource") {
    job.paperSource = Unquote(value);
  } else if (key == "mediatype") {
    job.mediaType = Unquote(value);
  } else if (key == "papersize") {
    job.paperSize = Unquote(value);
  } else if (key == "papercodes") {
    auto v = ParseList(value, 3);
    // Each of the three codes must fit in 16 bits before it is narrowed.
    if (!v || (*v)[0] > 0xFFFF || (*v)[1] > 0xFFFF || (*v)[2] > 0xFFFF) return false;
    job.paperCodes = std::array<uint16_t, 3>{static_cast<uint16_t>((*v)[0]), static_cast<uint16_t>((*v)[1]),
                                             static_cast<uint16_t>((*v)[2])};
  } else if (key == "status" || key == "remaining" || key == "wait") {
    auto n = ParseNumber(value);
    if (!n) return false;
    if (key == "status") job.status = *n;
    if (key == "remaining") job.remaining = *n;
    if (key == "wait") job.wait = *n;
  } else if (key == "sheets" || key == "pages") {
    auto v = ParseList(value, 2);
    if (!v) return false;
    (key == "sheets" ? job.sheets : job.pages) = std::make_pair((*v)[0], (*v)[1]);
  } else if (key == "hostinfo") {
    auto b = ParseBytes(value);
    if (!b || b->size() > 34) return false;
    job.hostInfo = *b;
  } else if (key == "done") {
    auto n = ParseNumber(value);
    // Only 0 or 1 is accepted, and the same holds for logreads.
    if (!n || *n > 1) return false;
    job.done = *n == 1;
  } else if (key == "fail") {
    auto v = ParseList(value, 0);
    if (!v) return false;
    // Repeated fail keys add to the set rather than replace it, and duplicate IDs collapse.
    job.failing.insert(v->begin(), v->end());
  } else {
    return false;
  }
  return true;
}

bool ApplyHostKey(Scenario& s, const std::string& key, std::string_view value) {
  if (key == "logreads") {
    auto n = ParseNumber(value);
    if (!n || *n > 1) return false;
    s.logReads = *n == 1;
  } else if (key == "reportedsize") {
    auto n = ParseNumber(value);
    if (!n) return false;
    s.reportedSize = *n;
  } else if (key.rfind("fault.", 0) == 0 && key.size() > 6) {
    auto n = ParseNumber(value);
    if (!n) return false;
    s.faults[key.substr(6)] = *n;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// No sign is accepted. "0x" alone keeps base 10 and then fails on 'x'. The limit of ten digits
// keeps the 64-bit sum from overflowing, and the range check afterwards rejects values such as
// 4294967296 or 0x1FFFFFFFF.
std::optional<uint32_t> ParseNumber(std::string_view text) {
  text = Trim(text);
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value * base + digit;
  }
  if (value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// For example 41 "hi" 0a yields 0x41, 'h', 'i', 0x0a; an odd number of hex digits or an unclosed
// quote fails, and empty text yields an empty vector, not nullopt.
std::optional<Bytes> ParseBytes(std::string_view text) {
  Bytes out;
  size_t i = 0;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '"') {
      size_t end = text.find('"', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      out.insert(out.end(), text.begin() + i + 1, text.begin() + end);
      i = end + 1;
    } else {
      if (i + 1 >= text.size() || hex(c) < 0 || hex(text[i + 1]) < 0) return std::nullopt;
      out.push_back(static_cast<uint8_t>(hex(c) * 16 + hex(text[i + 1])));
      i += 2;
    }
  }
  return out;
}

Scenario ParseScenario(std::string_view text) {
  Scenario s;
  // The input is cut before the byte order mark is checked, and the mark is removed only from the
  // very start of the text.
  if (text.size() > kMaxScenarioBytes) text = text.substr(0, kMaxScenarioBytes);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Job* job = nullptr;
  bool inHost = false;
  size_t lineNo = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Every line is counted, including blanks and comments, so warning numbers match the file.
    ++lineNo;
    auto warn = [&](const char* what) { s.warnings.push_back("line " + std::to_string(lineNo) + ": " + what); };
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      // "[]" is too short to be a section; after a bad header both flags are cleared, so the keys
      // that follow are warned about until the next good section.
      if (line.back() != ']' || line.size() < 3) {
        warn("bad section");
        job = nullptr;
        inHost = false;
        continue;
      }
      std::string_view name = Trim(line.substr(1, line.size() - 2));
      // The host section name is matched without regard to case; any other name starts a new job,
      // even when that name was used before.
      inHost = Lower(name) == Lower(kHostSection);
      job = nullptr;
      if (!inHost) {
        if (s.jobs.size() >= kMaxJobs) {
          warn("too many jobs");
          // The job pointer stays null here, so every key in the refused section is skipped with a
          // warning.
          continue;
        }
        s.jobs.emplace_back();
        job = &s.jobs.back();
        job->section = std::string(name);
      }
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      warn("no '='");
      continue;
    }
    std::string key = Lower(Trim(line.substr(0, eq)));
    std::string_view value = Trim(line.substr(eq + 1));
    // Keys that come before any section, with job null and inHost false, are skipped with a
    // warning.
    bool ok = inHost ? ApplyHostKey(s, key, value) : job ? ApplyJobKey(*job, key, value) : false;
    if (!ok) warn(("skipped key " + key).c_str());
  }
  return s;
}

}  // namespace pmhost
