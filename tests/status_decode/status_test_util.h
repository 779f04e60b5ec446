// Small builders for status replies, so each case shows only the bytes that
// matter to it.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace statustest {

using Bytes = std::vector<uint8_t>;

// Binary reply: "@BDC ST2\r\n", the field-area length (the real one unless
// overridden), then the fields.
class St2 {
 public:
  St2& Field(uint8_t type, const Bytes& data) {
    m_area.push_back(type);
    m_area.push_back(static_cast<uint8_t>(data.size()));
    m_area.insert(m_area.end(), data.begin(), data.end());
    return *this;
  }
  // Bytes appended as they are, e.g. a field header without its data.
  St2& Raw(const Bytes& bytes) {
    m_area.insert(m_area.end(), bytes.begin(), bytes.end());
    return *this;
  }
  St2& DeclaredLength(int length) {
    m_declared = length;
    return *this;
  }
  Bytes Build() const {
    Bytes out = {'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n'};
    const int length = m_declared >= 0 ? m_declared : static_cast<int>(m_area.size());
    out.push_back(static_cast<uint8_t>(length & 0xFF));
    out.push_back(static_cast<uint8_t>(length >> 8 & 0xFF));
    out.insert(out.end(), m_area.begin(), m_area.end());
    return out;
  }

 private:
  Bytes m_area;
  int m_declared = -1;
};

// Ink information field data: entry size, then the entries.
inline Bytes InkField(uint8_t entrySize, std::initializer_list<Bytes> entries) {
  Bytes out = {entrySize};
  for (const Bytes& e : entries) out.insert(out.end(), e.begin(), e.end());
  return out;
}

// Text reply: "@BDC ST\r\n", the records as written, then the closing byte
// (none when end is negative).
inline Bytes Ascii(const std::string& records, int end = 0x0C) {
  Bytes out = {'@', 'B', 'D', 'C', ' ', 'S', 'T', '\r', '\n'};
  out.insert(out.end(), records.begin(), records.end());
  if (end >= 0) out.push_back(static_cast<uint8_t>(end));
  return out;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes Repeat(const Bytes& unit, size_t times) {
  Bytes out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

}  // namespace statustest
