// Small helpers shared by the command and SNMP tests.
#pragma once
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace cmdtest {

using Bytes = std::vector<uint8_t>;

// Upper-case hex pairs without separators, as the journal writes them.
inline std::string Hex(const uint8_t* data, size_t length) {
  std::string out;
  char pair[3];
  for (size_t i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof(pair), "%02X", data[i]);
    out += pair;
  }
  return out;
}
inline std::string Hex(const Bytes& b) { return Hex(b.data(), b.size()); }

// "30 32 02 01" (blanks ignored) to bytes.
inline Bytes FromHex(std::string_view text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

inline Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One BER element. lengthBytes 0: short form when it fits; 1 to 4: the long
// form 0x80 | n with n length bytes, even where the short form would do.
inline Bytes Tlv(uint8_t tag, const Bytes& content, int lengthBytes = 0) {
  Bytes out{tag};
  size_t n = content.size();
  if (lengthBytes == 0 && n < 0x80) {
    out.push_back(static_cast<uint8_t>(n));
  } else {
    int count = lengthBytes;
    if (count == 0) count = n <= 0xFF ? 1 : n <= 0xFFFF ? 2 : 3;
    out.push_back(static_cast<uint8_t>(0x80 | count));
    for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

}  // namespace cmdtest
