// CLogTextDecoder: the bytes of a log file, fed in chunks of any size, out
// as lines of UTF-8 text.
//   CLogTextDecoder text([&](const LogLine& line) { ... });
//   while (read chunk) text.Feed(chunk, size);
//   text.Finish();
//
// The trace log is UTF-16 little-endian with its byte-order mark and bare
// line feeds. Logs that passed through an editor or a mail program come as
// UTF-8 (with or without its byte-order mark) and with CR LF line ends; both
// read the same. A file without a byte-order mark whose second byte is 0
// after a non-zero first byte is UTF-16 (an ASCII line start); anything else
// is UTF-8, where a byte that does not start a valid sequence stands for
// itself (U+0080 to U+00FF), so text in an 8-bit code page survives.
//
// Platform-neutral and bounded: a line keeps at most kMaxLineBytes bytes of
// UTF-8 (never half a character), the rest up to its line end is dropped and
// the line marked cut. Memory does not grow with the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

enum class LogEncoding { kUndecided, kUtf16Le, kUtf8 };

struct LogLine {
  std::string text;     // UTF-8, without its line end
  uint64_t number = 0;  // 1-based line number in the file
  bool cut = false;     // longer than the bound: only its start is in `text`
  bool ended = false;   // had a line end; false only for an unfinished last line
};

class CLogTextDecoder {
 public:
  static constexpr size_t kMaxLineBytes = 64 * 1024;

  explicit CLogTextDecoder(std::function<void(const LogLine&)> onLine);
  CLogTextDecoder(const CLogTextDecoder&) = delete;
  CLogTextDecoder& operator=(const CLogTextDecoder&) = delete;

  void Feed(const uint8_t* data, size_t size);
  // Ends the file: a last line without a line end is delivered (ended =
  // false); a lone last byte of UTF-16 or an unfinished UTF-8 sequence
  // counts as cut.
  void Finish();

  LogEncoding Encoding() const { return m_encoding; }
  uint64_t Lines() const { return m_line.number - 1; }  // lines delivered so far

 private:
  void Decide();
  void FeedUtf16(uint8_t byte);
  void FeedUtf8(uint8_t byte);
  void FlushUtf8Pending();
  void CodePoint(uint32_t cp);
  void EndLine(bool ended);

  std::function<void(const LogLine&)> m_onLine;
  LogEncoding m_encoding = LogEncoding::kUndecided;
  uint8_t m_head[3] = {};  // the first bytes, until the encoding is decided
  size_t m_headCount = 0;

  // UTF-16: a pending low byte and a pending high surrogate.
  bool m_haveLow = false;
  uint8_t m_low = 0;
  uint32_t m_highSurrogate = 0;
  // UTF-8: the bytes of an unfinished sequence.
  uint8_t m_seq[4] = {};
  size_t m_seqCount = 0;
  size_t m_seqNeed = 0;

  LogLine m_line;
  bool m_pendingCr = false;  // a CR that may be the first half of CR LF
  bool m_lineOpen = false;   // something of the current line was seen
};
