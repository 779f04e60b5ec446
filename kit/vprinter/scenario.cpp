/*
 * Parses INI-style scenario text into one Printer record per section and answers lookups against
 * the result. Run splits the text into trimmed lines. Line tracks the current section in m_current
 * and passes each key = value to Key, which dispatches on the lower-cased key to small helpers; a
 * false result becomes a capped warning rather than an error. Find and Lookup resolve names
 * without case, falling back to the ports map. FindReply and ChooseReply pick the reply with the
 * longest matching command prefix; ChooseReply also counts first replies in a map that the caller
 * keeps.
 */
#include "scenario.h"

#include <algorithm>
#include <cstring>

namespace vprinter {
namespace {

// Once this many warnings exist, Warn drops later ones without any marker.
constexpr size_t kMaxWarnings = 50;
// Ten minutes, i.e. 600000 ms, the largest ReplyDelay accepted.
constexpr uint32_t kMaxReplyDelayMs = 10 * 60 * 1000;
constexpr int64_t kMaxFirstReplies = 1000000;

// IsEntryPoint lowers both sides before comparing, so the mixed case here does not matter.
constexpr std::string_view kEntryPoints[] = {
    "QvInitialize",   "QvRelease",     "QvGetDeviceID",   "QvGetAvailableChannel", "QvOpenChannel",
    "QvCloseChannel", "QvSetOption",   "QvGetOption",     "QvReceiveCancel",       "QvGetStatus",
    "QvReceive",      "QvSend",        "QvGetEnvInfo"};

// Entry points that follow size-then-fill: they take .1st/.2nd faults and Size.
constexpr std::string_view kSizedEntryPoints[] = {"qvgetdeviceid", "qvgetavailablechannel", "qvgetstatus",
                                                  "qvreceive", "qvgetenvinfo"};

// '\n' is left out because Run splits on it first; '\r' is included so lines with CRLF endings
// trim cleanly.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == Lower(prefix);
}

// Compares exactly, so callers must pass a name that is already lower case; every caller passes a
// slice of the lowered key.
bool IsSized(std::string_view lowerEntryPoint) {
  return std::find(std::begin(kSizedEntryPoints), std::end(kSizedEntryPoints), lowerEntryPoint) !=
         std::end(kSizedEntryPoints);
}

// Splits on commas; calls f(item) for each non-empty trimmed item; stops at
// the first item f rejects.
template <typename F>
bool ForEachItem(std::string_view list, F f) {
  // Empty items from ",," or a trailing comma are skipped without calling f, so "1, ,2" calls
  // f("1") and f("2"), and an empty list returns true with f never called.
  while (true) {
    size_t comma = list.find(',');
    std::string_view item = Trim(list.substr(0, comma));
    if (!item.empty() && !f(item)) return false;
    if (comma == std::string_view::npos) return true;
    list.remove_prefix(comma + 1);
  }
}

// ParseNumber already limits values to the range -2^31 to 0xFFFFFFFF. Any value above INT32_MAX
// takes the wrapping path, whether it was written in decimal or hex; for example, 0xFFFFFFFF and
// 4294967295 both become -1.
std::optional<int32_t> ParseInt32(std::string_view text) {
  auto n = ParseNumber(text);
  if (!n) return std::nullopt;
  // 0x-forms up to 0xFFFFFFFF are read as the 32-bit pattern they spell.
  if (*n > INT32_MAX) return static_cast<int32_t>(static_cast<uint32_t>(*n));
  return static_cast<int32_t>(*n);
}

class Parser {
 public:
  // The size cut happens before the byte-order-mark strip, and it can split the last line, which
  // is then parsed as it stands. Line numbers count blank and comment lines too, so warnings match
  // an editor's numbering, and a final line without '\n' is still handled.
  Scenario Run(std::string_view text) {
    if (text.size() > kMaxScenarioBytes) {
      Warn(0, "file larger than the limit; the rest is ignored");
      text = text.substr(0, kMaxScenarioBytes);
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t lineNo = 0;
    while (!text.empty()) {
      size_t nl = text.find('\n');
      std::string_view line = Trim(text.substr(0, nl));
      text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
      ++lineNo;
      Line(lineNo, line);
    }
    // m_out is moved out, so a Parser serves a single Run; ParseScenario builds a fresh one for
    // each call.
    return std::move(m_out);
  }

 private:
  void Warn(size_t line, std::string_view what) {
    if (m_out.warnings.size() >= kMaxWarnings) return;
    std::string w = "line " + std::to_string(line) + ": ";
    w.append(what.substr(0, 200));
    m_out.warnings.push_back(std::move(w));
  }

  // ';' and '#' mark a comment only at the start of a trimmed line; text after a value stays part
  // of the value. rfind takes the last ']', so "[]" or a header without ']' gives an empty name.
  void Line(size_t n, std::string_view line) {
    if (line.empty() || line.front() == ';' || line.front() == '#') return;
    if (line.front() == '[') {
      size_t close = line.rfind(']');
      std::string_view name = close == std::string_view::npos ? std::string_view() : Trim(line.substr(1, close - 1));
      // The pointer is cleared before the name is checked, so keys under a bad header warn as
      // outside a section instead of landing in the previous one.
      m_current = nullptr;
      if (name.empty()) return Warn(n, "bad section header");
      // Headers that differ only in case share one Printer, and the first spelling seen stays its
      // name.
      Printer& p = m_out.printers[Lower(name)];
      if (p.name.empty()) p.name = std::string(name);
      m_current = &p;
      return;
    }
    // The split is at the first '=', so values may themselves contain '='.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return Warn(n, "not a key = value line");
    if (!m_current) return Warn(n, "key outside a section");
    std::string_view key = Trim(line.substr(0, eq));
    std::string_view value = Trim(line.substr(eq + 1));
    if (!Key(*m_current, key, value)) Warn(n, "unusable: " + std::string(key.substr(0, 100)));
  }

  // False when the key is unknown or its value malformed; the key is then ignored.
  bool Key(Printer& p, std::string_view key, std::string_view value) {
    // Only the key is lowered; values keep their case except where a branch lowers them
    // explicitly.
    const std::string k = Lower(key);
    if (k == "deviceid") {
      p.deviceId = std::string(value);
      return true;
    }
    if (k == "namekind") {
      auto v = ParseNumber(value);
      if (!v || (*v != 0 && *v != 1)) return false;
      p.nameKind = static_cast<int>(*v);
      return true;
    }
    if (k == "port") {
      if (value.empty()) return false;
      p.port = std::string(value);
      // The map value is the lowered section name, which is the same key Find uses. A later Port
      // naming the same port from another section overwrites this entry.
      m_out.ports[Lower(value)] = Lower(p.name);
      return true;
    }
    if (k == "channels") return Channels(p, value);
    if (k == "status") return SetBytes(p.status, value);
    if (StartsWithNoCase(k, "status.")) {
      // "status.3" selects channel 3; ParseNumber also accepts "0x3" or blanks here, and negative
      // numbers are rejected.
      auto ch = ParseNumber(k.substr(7));
      if (!ch || *ch < 0 || *ch > UINT32_MAX) return false;
      return SetBytes(p.channelStatus[static_cast<uint32_t>(*ch)], value);
    }
    if (k == "initialize") {
      auto v = ParseInt32(value);
      if (!v) return false;
      p.initialize = *v;
      return true;
    }
    if (k == "generations") return Generations(p, value);
    if (k == "replydelay") {
      auto v = ParseNumber(value);
      if (!v || *v < 0 || *v > kMaxReplyDelayMs) return false;
      p.replyDelayMs = static_cast<uint32_t>(*v);
      return true;
    }
    if (k == "snmp") {
      auto v = ParseNumber(value);
      if (!v || (*v != 0 && *v != 1)) return false;
      p.snmp = *v == 1;
      return true;
    }
    if (k == "snmpanswer") {
      static const std::pair<const char*, SnmpAnswer> kForms[] = {
          {"normal", SnmpAnswer::kNormal},  {"two-bindings", SnmpAnswer::kTwoBindings},
          {"one-byte", SnmpAnswer::kOneByte}, {"error", SnmpAnswer::kError},
          {"long-form", SnmpAnswer::kLongForm}};
      for (const auto& [name, form] : kForms) {
        // The form name matches without case, so "Two-Bindings" is accepted.
        if (Lower(value) == name) {
          p.snmpAnswer = form;
          return true;
        }
      }
      return false;
    }
    if (StartsWithNoCase(k, "fault.")) return FaultKey(p, k.substr(6), value);
    if (StartsWithNoCase(k, "size.")) {
      // The entry-point part comes from the lowered key, so sizes are stored under lower-case
      // names.
      std::string ep = k.substr(5);
      auto v = ParseInt32(value);
      if (!IsSized(ep) || !v) return false;
      p.sizes[ep] = *v;
      return true;
    }
    if (StartsWithNoCase(k, "replyfirst.")) {
      // The prefix is parsed from the unlowered key, so quoted text keeps its case. "ReplyFirst. =
      // ..." yields an empty prefix, which matches every send.
      auto prefix = ParseBytes(key.substr(11));
      auto reply = ParseBytes(value);
      if (!prefix || !reply) return false;
      First(p, *prefix).reply = std::move(*reply);
      return true;
    }
    if (StartsWithNoCase(k, "replyfirstcount.")) {
      auto prefix = ParseBytes(key.substr(16));
      auto v = ParseNumber(value);
      if (!prefix || !v || *v < 0 || *v > kMaxFirstReplies) return false;
      First(p, *prefix).count = static_cast<uint32_t>(*v);
      return true;
    }
    if (StartsWithNoCase(k, "reply.")) {
      auto prefix = ParseBytes(key.substr(6));  // original case: quoted text is case-sensitive
      auto reply = ParseBytes(value);
      if (!prefix || !reply) return false;
      // A repeated prefix replaces the earlier reply in place and keeps its position, so ties in
      // FindReply still go to the first-declared entry.
      for (auto& r : p.replies) {
        if (r.first == *prefix) {
          r.second = std::move(*reply);
          return true;
        }
      }
      p.replies.emplace_back(std::move(*prefix), std::move(*reply));
      return true;
    }
    return false;
  }

  // Finds the entry for prefix or appends one with an empty reply and a count of 1, so
  // ReplyFirstCount alone gives an empty first reply. The returned reference is valid only until
  // the next append.
  static FirstReply& First(Printer& p, const Bytes& prefix) {
    for (auto& f : p.firstReplies)
      if (f.prefix == prefix) return f;
    p.firstReplies.push_back({prefix, {}, 1});
    return p.firstReplies.back();
  }

  static bool SetBytes(Bytes& out, std::string_view value) {
    auto b = ParseBytes(value);
    if (!b) return false;
    out = std::move(*b);
    return true;
  }

  // All or nothing: one bad item or more than 4096 entries leaves the earlier channel list
  // untouched. An empty value sets an empty list.
  static bool Channels(Printer& p, std::string_view value) {
    std::vector<Channel> list;
    bool ok = ForEachItem(value, [&](std::string_view item) {
      size_t colon = item.find(':');
      if (colon == std::string_view::npos) return false;
      auto number = ParseNumber(Trim(item.substr(0, colon)));
      auto mode = ParseNumber(Trim(item.substr(colon + 1)));
      if (!number || !mode || *number < 0 || *number > UINT32_MAX || *mode < 0 || *mode > 0xFFFF) return false;
      if (list.size() >= 4096) return false;
      list.push_back({static_cast<uint32_t>(*number), static_cast<uint16_t>(*mode)});
      return true;
    });
    if (!ok) return false;
    p.channels = std::move(list);
    return true;
  }

  // Generation g sets bit g, so bit 0 is never set. For example, "1,3" gives 0x0A, and an empty
  // value gives 0, which hides the printer from every generation.
  static bool Generations(Printer& p, std::string_view value) {
    uint32_t bits = 0;
    bool ok = ForEachItem(value, [&](std::string_view item) {
      auto g = ParseNumber(item);
      if (!g || *g < 1 || *g > 4) return false;
      bits |= 1u << *g;
      return true;
    });
    if (!ok) return false;
    p.generations = bits;
    return true;
  }

  // name arrives lower-cased. A ".1st" or ".2nd" suffix is allowed only for sized entry points, so
  // "qvsend.1st" is refused. The fault is stored under the full name, suffix included, and "Raise"
  // and "Hang" match without case.
  static bool FaultKey(Printer& p, const std::string& name, std::string_view value) {
    std::string ep = name;
    size_t dot = name.find('.');
    if (dot != std::string::npos) {
      ep = name.substr(0, dot);
      std::string phase = name.substr(dot + 1);
      if ((phase != "1st" && phase != "2nd") || !IsSized(ep)) return false;
    }
    if (!IsEntryPoint(ep)) return false;
    Fault f;
    const std::string v = Lower(value);
    if (v == "raise") {
      f.kind = Fault::kRaise;
    } else if (v == "hang") {
      f.kind = Fault::kHang;
    } else if (auto r = ParseInt32(value)) {
      f.kind = Fault::kResult;
      f.result = *r;
    } else {
      return false;
    }
    p.faults[name] = f;
    return true;
  }

  Scenario m_out;
  // This points into m_out.printers; std::map nodes do not move when other sections are inserted,
  // so the pointer stays valid.
  Printer* m_current = nullptr;
};

}  // namespace

// Lowers ASCII letters only; other bytes, including UTF-8 sequences, pass through unchanged.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool IsEntryPoint(std::string_view name) {
  const std::string n = Lower(name);
  for (auto ep : kEntryPoints) {
    if (Lower(ep) == n) return true;
  }
  return false;
}

const Printer* Scenario::Find(std::string_view name) const {
  auto it = printers.find(Lower(name));
  return it == printers.end() ? nullptr : &it->second;
}

// A name reaches its own section when NameKind is unset or equals kind. Failing that, only kind 0
// tries the ports map. For example, with Port = X in [P], Lookup("x", 0) returns P, while
// Lookup("x", 1) returns nullptr.
const Printer* Scenario::Lookup(std::string_view name, int kind) const {
  const Printer* p = Find(name);
  if (p && (!p->nameKind || *p->nameKind == kind)) return p;
  if (kind != 0) return nullptr;
  auto it = ports.find(Lower(name));
  return it == ports.end() ? nullptr : Find(it->second);
}

// The sign applies to hex as well, so "-0x10" gives -16. The result stays between -2147483648 and
// 4294967295 because overflow is checked after each digit. "0x" alone falls through to the decimal
// loop and fails on 'x'. Inner blanks are rejected.
std::optional<int64_t> ParseNumber(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    for (char c : text) {
      int d = HexDigit(c);
      if (d < 0) return std::nullopt;
      value = value * 16 + d;
      if (value > UINT32_MAX) return std::nullopt;
    }
  } else {
    for (char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
      if (value > UINT32_MAX) return std::nullopt;
    }
  }
  if (negative) {
    if (value > static_cast<int64_t>(INT32_MAX) + 1) return std::nullopt;
    value = -value;
  }
  return value;
}

// Each hex pair must be two adjacent digits, so "4 0" fails. A quoted run ends at the next quote
// and has no escapes, so a double quote itself must be written as hex. Blank or empty text gives
// empty Bytes, not nullopt.
std::optional<Bytes> ParseBytes(std::string_view text) {
  Bytes out;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (IsBlank(c)) {
      ++i;
    } else if (c == '"') {
      size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      out.insert(out.end(), text.begin() + i + 1, text.begin() + close);
      i = close + 1;
    } else {
      if (i + 1 >= text.size()) return std::nullopt;
      int hi = HexDigit(c), lo = HexDigit(text[i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<uint8_t>(hi * 16 + lo));
      i += 2;
    }
  }
  return out;
}

const Bytes* FindReply(const Printer& p, const uint8_t* data, size_t length) {
  const Bytes* best = nullptr;
  size_t bestLength = 0;
  for (const auto& [prefix, reply] : p.replies) {
    // Entries are skipped unless their prefix is strictly longer than the current best, so a tie
    // keeps the earlier entry. An empty prefix matches any data, even when length is 0.
    if (prefix.size() > length || (best && prefix.size() <= bestLength)) continue;
    if (prefix.empty() || std::memcmp(prefix.data(), data, prefix.size()) == 0) {
      best = &reply;
      bestLength = prefix.size();
    }
  }
  return best;
}

// For example, with Reply.X and ReplyFirst.X whose count is 2, the first two matching sends get
// the first reply and the third gets the usual one. When no Reply key matches, a spent first reply
// yields nullptr.
const Bytes* ChooseReply(const Printer& p, const uint8_t* data, size_t length, std::map<Bytes, uint32_t>& sent) {
  auto matches = [&](const Bytes& prefix) {
    return prefix.size() <= length && (prefix.empty() || std::memcmp(prefix.data(), data, prefix.size()) == 0);
  };
  const Bytes* usual = nullptr;
  const Bytes* usualPrefix = nullptr;
  for (const auto& [prefix, reply] : p.replies) {
    if (matches(prefix) && (!usualPrefix || prefix.size() > usualPrefix->size())) {
      usual = &reply;
      usualPrefix = &prefix;
    }
  }
  const FirstReply* first = nullptr;
  for (const auto& f : p.firstReplies) {
    if (matches(f.prefix) && (!first || f.prefix.size() > first->prefix.size())) first = &f;
  }
  // A longer usual prefix wins over a first reply; the same prefix counts.
  if (!first || (usualPrefix && usualPrefix->size() > first->prefix.size())) return usual;
  // The count is keyed by prefix bytes and keeps rising on later sends; it stops at UINT32_MAX so
  // it never wraps back to an early state.
  uint32_t& count = sent[first->prefix];
  const bool early = count < first->count;
  if (count < UINT32_MAX) ++count;
  return early ? &first->reply : usual;
}

Scenario ParseScenario(std::string_view text) { return Parser().Run(text); }

}  // namespace vprinter
