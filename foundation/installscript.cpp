/*
 * Reads the first Install section of a driver's install script into REGPATH path entries and
 * REGENTER value entries, then answers lookups against them. ForEachInstallKey strips comments,
 * trims each line, tracks the section and hands each key=value pair to a callback. SplitFields and
 * Unquote turn a value into fields. EvaluateData and ParseNumber turn the data field into a string
 * or a number for the given SystemFacts, and ConditionHolds filters entries by condition, so the
 * value list already fits the running system. FindValue joins the two lists: the key path picks an
 * alias, then the alias and value name pick an entry.
 */
#include "installscript.h"

#include <cstddef>

namespace installscript {
namespace {

// The section name is matched without regard to case, but kMachineRoot is searched for
// case-sensitively in REGPATH paths.
constexpr std::string_view kSection = "Install";
constexpr std::string_view kMachineRoot = "HKEY_LOCAL_MACHINE\\";
// Both words are nine characters long, so EvaluateData can skip either one with kDriverDir.size().
constexpr std::string_view kDriverDir = "DRIVERDIR";
constexpr std::string_view kSystemDir = "SYSTEMDIR";

// Only ASCII white space; the locale must not change what a line means.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Only A-Z are lowered, so bytes above 0x7F compare exactly and case folding never depends on a
// code page.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

wchar_t LowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Returns a view into s, never a copy; an all-space input gives an empty view.
std::string_view Trim(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool BytesEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Tries every start position; an empty word matches any text.
bool ContainsNoCase(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  for (size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (BytesEqualNoCase(text.substr(i, word.size()), word)) return true;
  }
  return false;
}

// Calls onKey(key, value) for every key line of the first "Install" section,
// in order. Key and value are trimmed and not empty.
template <class OnKey>
void ForEachInstallKey(std::string_view script, OnKey onKey) {
  bool inSection = false;
  size_t pos = 0;
  // Lines end at '\n', and Trim removes a '\r' before it, so CRLF and LF scripts read alike; the
  // last line needs no newline.
  while (pos < script.size()) {
    size_t eol = script.find('\n', pos);
    std::string_view line =
        eol == std::string_view::npos ? script.substr(pos) : script.substr(pos, eol - pos);
    pos = eol == std::string_view::npos ? script.size() : eol + 1;

    // The first ';' anywhere on the line cuts off the rest, before the header and '=' tests run.
    size_t comment = line.find(';');
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    line = Trim(line);
    if (line.empty()) continue;

    // Once inside Install, the next header ends the whole scan, so a second Install section is
    // never read; before that, each header only decides whether the section starts.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      if (inSection) return;  // the section ends at the next one
      inSection = BytesEqualNoCase(line.substr(1, line.size() - 2), kSection);
      continue;
    }
    if (!inSection) continue;

    // Splits at the first '=', so a value may itself contain '='.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = Trim(line.substr(0, eq));
    std::string_view value = Trim(line.substr(eq + 1));
    if (key.empty() || value.empty()) continue;
    onKey(key, value);
  }
}

// Number data: decimal (optionally signed) or hexadecimal after 0x / 0X, the
// whole field, 32 bits. Anything else yields nothing.
bool ParseNumber(std::string_view text, uint32_t& out) {
  uint64_t value = 0;
  // A bare "0x" has size 2, so it falls to the decimal path and fails at the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    for (char c : text.substr(2)) {
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return false;
      value = value * 16 + static_cast<uint64_t>(digit);
      // Checked after every digit so the 64-bit value cannot wrap; leading zeros are accepted.
      if (value > 0xFFFFFFFFu) return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
  }
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > 0xFFFFFFFFu) return false;
  }
  // Negatives become 32-bit two's complement: "-1" gives 0xFFFFFFFF, "-2147483648" gives
  // 0x80000000, and anything lower fails.
  if (negative) {
    if (value > 0x80000000u) return false;
    value = (~value + 1) & 0xFFFFFFFFu;
  }
  out = static_cast<uint32_t>(value);
  return true;
}

// The data field of a REGENTER line as a value entry; false when it yields
// nothing.
bool EvaluateData(std::string_view data, const SystemFacts& facts, ValueEntry& entry) {
  // data is never empty here, because ParseValueEntries skips empty data fields. Unquoted data
  // with neither directory word, in any case, is a number.
  const bool quoted = data.front() == '"';
  if (!quoted && !ContainsNoCase(data, kDriverDir) && !ContainsNoCase(data, kSystemDir)) {
    entry.type = kTypeNumber;
    return ParseNumber(data, entry.number);
  }

  entry.type = kTypeString;
  if (BytesEqualNoCase(data, kDriverDir)) {
    entry.text = facts.driverDir;
  } else if (BytesEqualNoCase(data, kSystemDir)) {
    entry.text = facts.systemDir;
  } else {
    // DRIVERDIR + rest (else SYSTEMDIR + rest); only the upper-case word counts.
    const std::wstring* dir = &facts.driverDir;
    // DRIVERDIR is looked for first, so data naming both words uses the driver directory.
    size_t at = data.find(kDriverDir);
    if (at == std::string_view::npos) {
      dir = &facts.systemDir;
      at = data.find(kSystemDir);
    }
    if (at != std::string_view::npos) {
      // Example: DRIVERDIR+"\model100.hlp" leaves +"\model100.hlp", giving driverDir followed by
      // \model100.hlp. Text before the word is dropped, and a missing '+' yields nothing.
      std::string_view rest = Trim(data.substr(at + kDriverDir.size()));
      if (rest.empty() || rest.front() != '+') return false;
      entry.text = *dir + Unquote(Trim(rest.substr(1)));
    } else {
      entry.text = Unquote(data);
    }
  }
  // An empty result, such as from a quoted empty field, counts as no data.
  return !entry.text.empty();
}

}  // namespace

std::wstring Widen(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  // Casting through unsigned char maps byte 0xE9 to U+00E9 instead of a sign-extended value.
  for (char c : bytes) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::vector<std::string_view> SplitFields(std::string_view value) {
  std::vector<std::string_view> fields;
  const size_t n = value.size();
  size_t pos = 0;
  for (;;) {
    size_t start = pos;
    while (start < n && IsSpace(value[start])) ++start;
    size_t end = n;
    if (start < n && value[start] == '"') {
      // Up to the first comma after the next quote, whatever that quote is:
      // a doubled quote inside a quoted field ends its protection from
      // commas, as drivers' install scripts are written.
      const size_t q = value.find('"', start + 1);
      if (q != std::string_view::npos) {
        // With no closing quote, or no comma after it, end stays at n and the rest of the value is
        // one field.
        size_t comma = value.find(',', q + 1);
        if (comma != std::string_view::npos) end = comma;
      }
    } else {
      size_t comma = value.find(',', start);
      if (comma != std::string_view::npos) end = comma;
    }
    // Fields are views into value. An empty value gives one empty field, and a trailing comma
    // gives a final empty field.
    fields.push_back(Trim(value.substr(start, end - start)));
    if (end >= n) break;
    pos = end + 1;
  }
  return fields;
}

std::wstring Unquote(std::string_view field) {
  field = Trim(field);
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
    field = field.substr(1, field.size() - 2);
  }
  std::wstring out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(field[i])));
    // Example: "a ""b""" becomes a "b", because the first quote of each pair is kept and its
    // partner skipped.
    if (field[i] == '"' && i + 1 < field.size() && field[i + 1] == '"') ++i;
  }
  return out;
}

// Unknown names never hold. WIN2KLATER needs NT 5.1 or later, while WIN2000 also accepts 5.0.
bool ConditionHolds(std::wstring_view c, const SystemFacts& f) {
  if (EqualsNoCase(c, L"ALL")) return true;
  if (EqualsNoCase(c, L"WIN9X")) return !f.ntFamily;
  if (EqualsNoCase(c, L"WINNT")) return f.ntFamily;
  if (EqualsNoCase(c, L"WINNT40")) return f.ntFamily && f.major == 4;
  if (EqualsNoCase(c, L"WIN2000")) return f.ntFamily && f.major >= 5;
  if (EqualsNoCase(c, L"WIN2KLATER")) {
    return f.ntFamily && ((f.major == 5 && f.minor > 0) || f.major >= 6);
  }
  if (EqualsNoCase(c, L"BUILD64")) return f.build64;
  if (EqualsNoCase(c, L"BUILD32")) return !f.build64;
  return false;
}

std::vector<PathEntry> ParsePathEntries(std::string_view script) {
  std::vector<PathEntry> paths;
  ForEachInstallKey(script, [&](std::string_view key, std::string_view value) {
    if (!BytesEqualNoCase(key, "REGPATH")) return;
    std::vector<std::string_view> fields = SplitFields(value);
    if (fields.size() < 2) return;
    std::wstring alias = Unquote(fields[0]);
    std::wstring path = Unquote(fields[1]);
    // Example: a path of HKEY_LOCAL_MACHINE\Software\X keeps Software\X, because everything up to
    // and including the root is erased.
    size_t at = path.find(Widen(kMachineRoot));
    if (alias.empty() || at == std::wstring::npos) return;
    path.erase(0, at + kMachineRoot.size());
    if (path.empty()) return;
    paths.push_back({std::move(alias), std::move(path)});
  });
  return paths;
}

std::vector<ValueEntry> ParseValueEntries(std::string_view script, const SystemFacts& facts) {
  std::vector<ValueEntry> values;
  ForEachInstallKey(script, [&](std::string_view key, std::string_view value) {
    if (!BytesEqualNoCase(key, "REGENTER")) return;
    std::vector<std::string_view> fields = SplitFields(value);
    // The data field must not be empty, because EvaluateData reads its first byte.
    if (fields.size() < 3 || fields[2].empty()) return;
    ValueEntry entry;
    entry.alias = Unquote(fields[0]);
    entry.name = Unquote(fields[1]);
    if (entry.alias.empty() || entry.name.empty()) return;
    if (!EvaluateData(fields[2], facts, entry)) return;

    bool anyCondition = false;
    bool holds = false;
    // Conditions are alternatives, and the scan stops at the first one that holds. A line with no
    // non-empty condition applies on every system.
    for (size_t i = 3; i < fields.size() && !holds; ++i) {
      std::wstring condition = Unquote(fields[i]);
      if (condition.empty()) continue;  // a stray comma is no condition
      anyCondition = true;
      holds = ConditionHolds(condition, facts);
    }
    if (anyCondition && !holds) return;

    // Only the entry kept right before is replaced, compared case-sensitively; a same-named entry
    // further back stays and is the one FindValue returns.
    if (!values.empty() && values.back().alias == entry.alias && values.back().name == entry.name) {
      values.pop_back();
    }
    values.push_back(std::move(entry));
  });
  return values;
}

const ValueEntry* FindValue(const std::vector<PathEntry>& paths,
                            const std::vector<ValueEntry>& values, std::wstring_view keyPath,
                            std::wstring_view valueName) {
  // Only the first matching REGPATH line counts; a later one for the same key path under another
  // alias is never consulted.
  const PathEntry* path = nullptr;
  for (const PathEntry& p : paths) {
    if (EqualsNoCase(p.keyPath, keyPath)) {
      path = &p;
      break;
    }
  }
  if (!path) return nullptr;
  // The pointer returned points into values and is valid only while that vector is unchanged.
  for (const ValueEntry& v : values) {
    if (EqualsNoCase(v.alias, path->alias) && EqualsNoCase(v.name, valueName)) return &v;
  }
  return nullptr;
}

}  // namespace installscript
