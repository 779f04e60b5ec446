/*
 * Turns decoded log lines into TraceEvent callbacks. CLogTextDecoder calls OnLine for each line;
 * ParseTracePrefix splits off the process id, thread id, time and indentation depth, and lines
 * without that prefix are ignored. Per-thread state keeps the stack of named scopes, the current
 * printer and channel, and a pending status event. Per-process state keeps the last printer and
 * channel as a fallback for threads that have logged none of their own. A "Status : " line is held
 * until its thread logs another line or Finish runs, and a dump line replaces it with the bytes
 * read. Both tables have a size bound and are cleared when full.
 */
#include "tools/logreader/tracelogreader.h"

#include <utility>

namespace {

constexpr std::string_view kDumpLabel = "Binary_Data:";
constexpr std::string_view kStatusLabel = "Status : ";
constexpr std::string_view kExceptionLabel = "Exception Error : ";
constexpr std::string_view kPrinterLabel = "Printer : ";
constexpr std::string_view kDriverLabel = ", Driver : ";
constexpr std::string_view kScopeMarker = "---";
constexpr size_t kMaxIdDigits = 8;
constexpr size_t kMaxMinuteDigits = 8;
constexpr int32_t kNeedBuffer = -4;  // the answer of a size query without a buffer

bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// 1 to 8 hex digits up to `end`; the digits are returned in `text`.
bool ReadHexField(std::string_view& rest, char end, std::string_view& text, uint32_t& value) {
  size_t n = 0;
  value = 0;
  // Up to kMaxIdDigits + 1 digits are read, so a ninth digit makes the field fail instead of
  // overflowing. Example: "1A4;" gives the text "1A4" and the value 420.
  while (n < rest.size() && n <= kMaxIdDigits && HexDigit(rest[n]) >= 0) {
    value = value * 16 + static_cast<uint32_t>(HexDigit(rest[n]));
    ++n;
  }
  // On failure `rest` is left as it was: no digits, too many, no separator before the end, or a
  // different separator.
  if (n == 0 || n > kMaxIdDigits || n >= rest.size() || rest[n] != end) return false;
  text = rest.substr(0, n);
  rest.remove_prefix(n + 1);
  return true;
}

// At most `max` bytes of UTF-8 text, never ending inside a character.
std::string Bounded(std::string_view text, size_t max) {
  if (text.size() <= max) return std::string(text);
  // Here text[max] exists because the text is longer than max. Stepping back over continuation
  // bytes ends the cut before a lead byte. Example: "abé" with max 3 returns "ab".
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text.substr(0, n));
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// A signed decimal of at most 10 digits that fits 32 bits; the rest of the
// text must be empty or start with a space.
bool ReadResult(std::string_view text, int32_t& value) {
  // At most 10 digits are gathered in 64 bits, so the range check cannot overflow. The digits may
  // be followed by a space or a comma. Example: "-2147483649" is refused by the range check, and
  // an 11-digit number is refused because its eleventh character is a digit.
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  size_t n = 0;
  int64_t v = 0;
  while (n < text.size() && IsDigit(text[n]) && n < 10) v = v * 10 + (text[n++] - '0');
  if (n == 0 || (n < text.size() && text[n] != ' ' && text[n] != ',')) return false;
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// "0xNNNNNNNN" at the start of `text`.
bool ReadHex32(std::string_view text, uint32_t& value) {
  // Text after the digits is allowed, as in "0x10000005 mode". Nine or more digits fail.
  if (!StartsWith(text, "0x") && !StartsWith(text, "0X")) return false;
  text.remove_prefix(2);
  value = 0;
  size_t n = 0;
  while (n < text.size() && n <= kMaxIdDigits && HexDigit(text[n]) >= 0) {
    value = value * 16 + static_cast<uint32_t>(HexDigit(text[n]));
    ++n;
  }
  return n > 0 && n <= kMaxIdDigits;
}

}  // namespace

bool ParseTraceTime(std::string_view text, uint64_t& ms) {
  // The minutes take 1 to 8 digits, and ":SS.mmm" must run exactly to the end. Example:
  // "125:07.250" is 125*60000 + 7000 + 250 = 7507250 ms.
  size_t n = 0;
  uint64_t minutes = 0;
  while (n < text.size() && IsDigit(text[n]) && n < kMaxMinuteDigits) minutes = minutes * 10 + (text[n++] - '0');
  if (n == 0 || text.size() != n + 7 || text[n] != ':' || text[n + 3] != '.') return false;
  const std::string_view s = text.substr(n + 1, 2), m = text.substr(n + 4, 3);
  for (char c : s) if (!IsDigit(c)) return false;
  for (char c : m) if (!IsDigit(c)) return false;
  const unsigned seconds = static_cast<unsigned>((s[0] - '0') * 10 + (s[1] - '0'));
  if (seconds > 59) return false;
  const unsigned millis = static_cast<unsigned>((m[0] - '0') * 100 + (m[1] - '0') * 10 + (m[2] - '0'));
  ms = minutes * 60000 + seconds * 1000 + millis;
  return true;
}

bool ParseTracePrefix(std::string_view line, TraceLinePrefix& out) {
  std::string_view rest = line;
  if (!ReadHexField(rest, ';', out.process, out.processId)) return false;
  if (!ReadHexField(rest, ';', out.thread, out.threadId)) return false;
  const size_t end = rest.find(';');
  // The time field, including its leading spaces, must end within 32 characters of the thread
  // field.
  if (end == std::string_view::npos || end > 32) return false;
  std::string_view time = rest.substr(0, end);
  while (!time.empty() && time.front() == ' ') time.remove_prefix(1);
  if (!ParseTraceTime(time, out.timeMs)) return false;
  out.time = time;
  rest.remove_prefix(end + 1);
  // One space must follow the ';', and every two further spaces add one depth level. Example: six
  // spaces give depth 2 and a message that starts with one space.
  if (rest.empty() || rest[0] != ' ') return false;
  rest.remove_prefix(1);
  size_t spaces = 0;
  while (spaces < rest.size() && rest[spaces] == ' ') ++spaces;
  out.depth = static_cast<uint32_t>(spaces / 2);
  out.message = rest.substr(static_cast<size_t>(out.depth) * 2);
  return true;
}

CTraceLogReader::CTraceLogReader(std::function<void(const TraceEvent&)> onEvent)
    : m_text([this](const LogLine& line) { OnLine(line); }), m_onEvent(std::move(onEvent)) {}

void CTraceLogReader::Finish() {
  // The decoder may still deliver a last line through OnLine, so its Finish runs before the
  // pending statuses are emitted.
  m_text.Finish();
  for (auto& [key, thread] : m_threads) EmitPendingStatus(thread);
}

CTraceLogReader::ThreadState& CTraceLogReader::Thread(uint32_t process, uint32_t thread) {
  // The process id fills the high 32 bits and the thread id the low 32, so the same thread id in
  // two processes gives two entries.
  const uint64_t key = static_cast<uint64_t>(process) << 32 | thread;
  auto found = m_threads.find(key);
  if (found != m_threads.end()) return found->second;
  if (m_threads.size() >= kMaxThreads) {
    // More threads than any process has at once: start the table afresh.
    for (auto& [k, state] : m_threads) EmitPendingStatus(state);
    m_threads.clear();
  }
  return m_threads[key];
}

CTraceLogReader::ProcessState& CTraceLogReader::Process(uint32_t process) {
  auto found = m_processes.find(process);
  if (found != m_processes.end()) return found->second;
  // Process entries hold no pending event, so they are dropped without being emitted.
  if (m_processes.size() >= kMaxProcesses) m_processes.clear();
  return m_processes[process];
}

TraceEvent CTraceLogReader::MakeEvent(TraceEvent::Kind kind, const TraceLinePrefix& prefix, uint64_t lineNumber,
                                      const ThreadState& thread, const ProcessState& process) const {
  TraceEvent e;
  e.kind = kind;
  e.line = lineNumber;
  e.time = std::string(prefix.time);
  e.timeMs = prefix.timeMs;
  e.process = std::string(prefix.process);
  e.thread = std::string(prefix.thread);
  e.processId = prefix.processId;
  e.threadId = prefix.threadId;
  e.depth = prefix.depth;
  // The scope is the innermost open one. A thread's own printer, or its channel when nonzero,
  // takes precedence over the process's.
  if (!thread.scopes.empty()) e.scope = thread.scopes.back().name;
  e.printer = !thread.printer.empty() ? thread.printer : process.printer;
  if (thread.channel != 0) {
    e.channel = thread.channel;
    e.channelMode = thread.channelMode;
  } else {
    e.channel = process.channel;
    e.channelMode = process.channelMode;
  }
  return e;
}

void CTraceLogReader::EmitPendingStatus(ThreadState& thread) {
  if (!thread.status.active) return;
  // active is cleared before the callback, so each status is emitted at most once.
  thread.status.active = false;
  m_onEvent(thread.status.event);
}

// The bytes of a dump: two hex digits per byte, separated by single spaces.
// Anything else (an odd digit at the end, a stray character, more bytes
// than the bound, a line that was cut) keeps the bytes read so far and
// marks the reply incomplete.
bool CTraceLogReader::ReadDump(std::string_view data, bool lineComplete, TraceEvent& event) const {
  event.reply.clear();
  data = Trimmed(data);
  bool clean = lineComplete;
  size_t i = 0;
  while (i < data.size()) {
    if (data[i] == ' ') {
      ++i;
      continue;
    }
    const int high = HexDigit(data[i]);
    const int low = i + 1 < data.size() ? HexDigit(data[i + 1]) : -1;
    // Each byte must be two hex digits followed by a space or the end of the data. Example: "4F 0"
    // stops at the lone "0" with one byte read.
    if (high < 0 || low < 0 || (i + 2 < data.size() && data[i + 2] != ' ')) {
      clean = false;
      break;
    }
    if (event.reply.size() >= kMaxReplyBytes) {
      clean = false;
      break;
    }
    event.reply.push_back(static_cast<uint8_t>(high * 16 + low));
    i += 2;
  }
  // An empty dump never counts as complete.
  event.complete = clean && !event.reply.empty();
  return event.complete;
}

// "QvName : N", "QvName(1st) : N size S", "QvName 0x10000005 : N": a library
// entry point and a negative result after " : ".
bool CTraceLogReader::ReadLibraryResult(std::string_view message, std::string_view& entryPoint,
                                        int32_t& result) const {
  if (!StartsWith(message, "Qv")) return false;
  size_t n = 2;
  while (n < message.size() && IsLetter(message[n])) ++n;
  // "Qv" must be followed by at least one letter.
  if (n == 2) return false;
  bool sizeQuery = false;
  if (n < message.size() && message[n] == '(') {
    const size_t close = message.find(')', n);
    // The closing parenthesis may lie at most 8 characters after the opening one; only "(1st)"
    // marks a size query.
    if (close == std::string_view::npos || close - n > 8) return false;
    sizeQuery = message.substr(n, close - n + 1) == "(1st)";
    n = close + 1;
  }
  const std::string_view name = message.substr(0, n);
  const size_t colon = message.find(" : ", n);
  // No other colon may lie between the name and " : ", so a text with a stray colon before the
  // separator is refused.
  if (colon == std::string_view::npos || message.substr(n, colon - n).find(':') != std::string_view::npos) return false;
  if (!ReadResult(Trimmed(message.substr(colon + 3)), result)) return false;
  // Only failures are reported. Non-negative results are skipped, and so is kNeedBuffer from a
  // size query: "QvOpen(1st) : -4 size 32" yields no event.
  if (result >= 0 || (sizeQuery && result == kNeedBuffer)) return false;
  entryPoint = name;
  return true;
}

void CTraceLogReader::ReadPrinterOrChannel(std::string_view message, ThreadState& thread,
                                           ProcessState& process) const {
  if (StartsWith(message, kPrinterLabel)) {
    std::string_view name = message.substr(kPrinterLabel.size());
    const size_t driver = name.find(kDriverLabel);
    // The part from ", Driver : " on is dropped. The name is stored on both the thread and its
    // process, so threads without their own printer line inherit it.
    if (driver != std::string_view::npos) name = name.substr(0, driver);
    name = Trimmed(name);
    if (name.empty()) return;
    thread.printer = Bounded(name, kMaxNameBytes);
    process.printer = thread.printer;
    return;
  }
  // "Channel : 0x10000005 mode 0x0007 handle 1" or "Channel 0x10000005 mode 0x0007 : handle 1".
  std::string_view rest;
  // "Channel : " is tested first because "Channel " is its prefix.
  if (StartsWith(message, "Channel : "))
    rest = message.substr(10);
  else if (StartsWith(message, "Channel "))
    rest = message.substr(8);
  else
    return;
  uint32_t channel = 0, mode = 0;
  if (!ReadHex32(rest, channel)) return;
  const size_t modeAt = rest.find(" mode ");
  // Both the channel and its mode must parse; otherwise neither table changes.
  if (modeAt == std::string_view::npos || !ReadHex32(rest.substr(modeAt + 6), mode)) return;
  thread.channel = process.channel = channel;
  thread.channelMode = process.channelMode = mode;
}

void CTraceLogReader::OnLine(const LogLine& line) {
  TraceLinePrefix prefix;
  if (!ParseTracePrefix(line.text, prefix)) return;  // continues the line before, or is no trace line
  ++m_traceLines;
  ThreadState& thread = Thread(prefix.processId, prefix.threadId);
  ProcessState& process = Process(prefix.processId);
  const std::string_view message = prefix.message;

  // Any non-dump line of the same thread releases its pending status. A dump that follows discards
  // the status and reports its own event instead.
  if (!StartsWith(message, kDumpLabel)) EmitPendingStatus(thread);

  // A scope is named on the line after its "---", at the same depth.
  const bool namesScope = thread.afterDashes && prefix.depth == thread.dashesDepth;
  thread.afterDashes = false;
  // A line at depth d lies inside the scopes opened below d; deeper ones have ended.
  while (!thread.scopes.empty() && thread.scopes.back().depth >= prefix.depth) thread.scopes.pop_back();
  // Example: "---" at depth 1, then "Open" at depth 1, pushes the scope Open. A later line at
  // depth 2 lies inside it, and the next line at depth 1 pops it.
  if (namesScope && !Trimmed(message).empty()) {
    // At kMaxScopeDepth the outermost scope is dropped to make room for the new one.
    if (thread.scopes.size() >= kMaxScopeDepth) thread.scopes.erase(thread.scopes.begin());
    thread.scopes.push_back(Scope{Bounded(Trimmed(message), kMaxNameBytes), prefix.depth});
    return;
  }
  if (Trimmed(message) == kScopeMarker) {
    thread.afterDashes = true;
    thread.dashesDepth = prefix.depth;
    return;
  }

  if (StartsWith(message, kStatusLabel)) {
    thread.status.event = MakeEvent(TraceEvent::Kind::kStatus, prefix, line.number, thread, process);
    thread.status.event.complete = false;
    thread.status.active = true;
    return;
  }
  if (StartsWith(message, kDumpLabel)) {
    thread.status.active = false;  // the dump carries the reply the "Status : " line showed as text
    TraceEvent e = MakeEvent(TraceEvent::Kind::kStatus, prefix, line.number, thread, process);
    // A line that was cut or had no line end leaves the reply incomplete.
    ReadDump(message.substr(kDumpLabel.size()), line.ended && !line.cut, e);
    m_onEvent(e);
    return;
  }
  if (StartsWith(message, kExceptionLabel)) {
    TraceEvent e = MakeEvent(TraceEvent::Kind::kException, prefix, line.number, thread, process);
    const std::string_view rest = Trimmed(message.substr(kExceptionLabel.size()));
    const size_t space = rest.find(' ');
    // The first word after the label becomes the entry point; the rest, trimmed, becomes the
    // detail. A single word leaves the detail empty.
    e.entryPoint = Bounded(rest.substr(0, space), kMaxNameBytes);
    if (space != std::string_view::npos) e.detail = Bounded(Trimmed(rest.substr(space)), kMaxDetailBytes);
    m_onEvent(e);
    return;
  }
  std::string_view entryPoint;
  int32_t result = 0;
  if (ReadLibraryResult(message, entryPoint, result)) {
    TraceEvent e = MakeEvent(TraceEvent::Kind::kError, prefix, line.number, thread, process);
    e.entryPoint = std::string(entryPoint);
    e.result = result;
    // The detail keeps the whole message, so the raw line can be read alongside the parsed result.
    e.detail = Bounded(Trimmed(message), kMaxDetailBytes);
    m_onEvent(e);
    return;
  }
  // Lines that match nothing else can still set the printer or channel for later events.
  ReadPrinterOrChannel(message, thread, process);
}
