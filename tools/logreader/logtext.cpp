/*
 * Turns a stream of log bytes into LogLine callbacks. Feed holds the first three bytes until
 * Decide picks UTF-16 LE or UTF-8 and replays them; after that, each byte goes to FeedUtf16 or
 * FeedUtf8. Both decoders reduce their input to code points passed to CodePoint, which joins CR LF
 * into one line end and appends UTF-8 up to kMaxLineBytes. EndLine hands each finished line to the
 * callback. Finish must come last: it decides the encoding for files shorter than three bytes,
 * drops any half-read unit or sequence and delivers an open last line.
 */
#include "tools/logreader/logtext.h"

#include <utility>

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// CodePoint uses this to check the bound before appending, and DecodeSequence uses it to reject
// overlong forms. Example: E0 81 81 decodes to 0x41, whose length is 1, not 3, so it is refused.
size_t Utf8Length(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Length of the UTF-8 sequence a lead byte opens; 0 when it opens none.
size_t SequenceLength(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The code point of a complete sequence, or 0 when it is overlong, a
// surrogate or beyond U+10FFFF.
uint32_t DecodeSequence(const uint8_t* s, size_t n) {
  // 0x7F >> n keeps only the payload bits of the lead byte: for n = 3 the mask is 0x0F, the low
  // four bits of a 1110xxxx byte.
  uint32_t cp = s[0] & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (s[i] & 0x3F);
  if (Utf8Length(cp) != n || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
  return cp;
}

}  // namespace

CLogTextDecoder::CLogTextDecoder(std::function<void(const LogLine&)> onLine) : m_onLine(std::move(onLine)) {
  m_line.number = 1;
}

void CLogTextDecoder::Feed(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (m_encoding == LogEncoding::kUndecided) {
      // m_head has three slots, so Decide runs on the third byte; a shorter file reaches Decide
      // only through Finish.
      m_head[m_headCount++] = data[i];
      if (m_headCount == sizeof(m_head)) Decide();
      continue;
    }
    if (m_encoding == LogEncoding::kUtf16Le)
      FeedUtf16(data[i]);
    else
      FeedUtf8(data[i]);
  }
}

// Picks the encoding from the first bytes and replays them.
void CLogTextDecoder::Decide() {
  const uint8_t* h = m_head;
  size_t skip = 0;
  if (m_headCount >= 2 && h[0] == 0xFF && h[1] == 0xFE) {
    m_encoding = LogEncoding::kUtf16Le;
    skip = 2;
  } else if (m_headCount >= 3 && h[0] == 0xEF && h[1] == 0xBB && h[2] == 0xBF) {
    m_encoding = LogEncoding::kUtf8;
    skip = 3;
  } else if (m_headCount >= 2 && h[0] != 0 && h[1] == 0) {
    m_encoding = LogEncoding::kUtf16Le;
  } else {
    m_encoding = LogEncoding::kUtf8;
  }
  const size_t count = m_headCount;
  // The count is reset before the replay, and the encoding is now set, so the nested Feed decodes
  // the bytes instead of storing them in m_head again.
  m_headCount = 0;
  Feed(h + skip, count - skip);
}

void CLogTextDecoder::FeedUtf16(uint8_t byte) {
  if (!m_haveLow) {
    m_low = byte;
    m_haveLow = true;
    return;
  }
  m_haveLow = false;
  // Little-endian order: the first byte of each pair is the low half.
  const uint32_t unit = static_cast<uint32_t>(m_low) | static_cast<uint32_t>(byte) << 8;
  // A high surrogate not followed by a low one becomes U+FFFD, and the current unit is then
  // decoded on its own below.
  if (m_highSurrogate != 0) {
    const uint32_t high = m_highSurrogate;
    m_highSurrogate = 0;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      CodePoint(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
      return;
    }
    CodePoint(kReplacement);
  }
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    m_highSurrogate = unit;
  } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
    CodePoint(kReplacement);
  } else {
    CodePoint(unit);
  }
}

void CLogTextDecoder::FeedUtf8(uint8_t byte) {
  if (m_seqCount > 0) {
    // A continuation byte extends the sequence. Any other byte ends it early: the held bytes are
    // flushed one by one and the new byte is then read from scratch.
    if ((byte & 0xC0) == 0x80) {
      m_seq[m_seqCount++] = byte;
      if (m_seqCount < m_seqNeed) return;
      const uint32_t cp = DecodeSequence(m_seq, m_seqCount);
      if (cp != 0) {
        m_seqCount = 0;
        CodePoint(cp);
      } else {
        FlushUtf8Pending();  // not a valid sequence after all: its bytes stand for themselves
      }
      return;
    }
    FlushUtf8Pending();
  }
  const size_t need = SequenceLength(byte);
  if (need == 0) {
    // ASCII, a stray continuation byte, or a lead byte such as C0, C1 or F5 to FF is passed on as
    // the code point of the same value.
    CodePoint(byte);
    return;
  }
  m_seq[0] = byte;
  m_seqCount = 1;
  m_seqNeed = need;
}

void CLogTextDecoder::FlushUtf8Pending() {
  const size_t count = m_seqCount;
  m_seqCount = 0;
  for (size_t i = 0; i < count; ++i) CodePoint(m_seq[i]);
}

void CLogTextDecoder::CodePoint(uint32_t cp) {
  if (m_pendingCr) {
    m_pendingCr = false;
    if (cp == '\n') {
      EndLine(true);
      return;
    }
    CodePoint('\r');
  }
  if (cp == '\n') {
    EndLine(true);
    return;
  }
  if (cp == '\r') {
    m_pendingCr = true;
    m_lineOpen = true;
    return;
  }
  m_lineOpen = true;
  // After the cut, the rest of the line is dropped up to its end, while m_lineOpen still records
  // that the line exists.
  if (m_line.cut) return;
  // The whole character's length is checked, so a line never holds half a character: with 65535
  // bytes already used, a 2-byte character cuts the line.
  if (m_line.text.size() + Utf8Length(cp) > kMaxLineBytes) {
    m_line.cut = true;
    return;
  }
  AppendUtf8(m_line.text, cp);
}

void CLogTextDecoder::EndLine(bool ended) {
  m_line.ended = ended;
  // The callback sees the line before it is cleared and its number advanced.
  m_onLine(m_line);
  m_line.text.clear();
  m_line.cut = false;
  ++m_line.number;
  m_lineOpen = false;
}

void CLogTextDecoder::Finish() {
  if (m_encoding == LogEncoding::kUndecided) Decide();
  bool brokenEnd = false;
  // Leftovers are dropped and mark the last line cut: a lone UTF-16 byte, an unpaired high
  // surrogate or an unfinished UTF-8 sequence.
  if (m_haveLow) {
    m_haveLow = false;
    brokenEnd = true;
  }
  if (m_highSurrogate != 0) {
    m_highSurrogate = 0;
    brokenEnd = true;
  }
  if (m_seqCount > 0) {
    m_seqCount = 0;
    brokenEnd = true;
  }
  if (m_pendingCr) {
    m_pendingCr = false;
    CodePoint('\r');
  }
  // A file that ends with a line end delivers no extra empty line, because EndLine has already
  // closed m_lineOpen.
  if (m_lineOpen || brokenEnd) {
    if (brokenEnd) m_line.cut = true;
    EndLine(false);
  }
}
