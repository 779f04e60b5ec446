/*
 * Encodes one wide text as a single web address value. Surrogate pairs are joined into one code
 * point, and a lone half becomes U+FFFD. Unreserved ASCII characters are copied as they are. Every
 * other code point becomes "%XX" for each of its one to four UTF-8 bytes, with upper-case hex
 * digits.
 */
#include "percentencode.h"

#include <cstdint>

namespace {

bool IsUnreserved(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'-' ||
         c == U'.' || c == U'_' || c == U'~';
}

void AppendByte(std::wstring& out, uint8_t b) {
  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  out += L'%';
  out += kHex[b >> 4];
  out += kHex[b & 0xF];
}

void AppendUtf8(std::wstring& out, char32_t c) {
  if (c < 0x80) {
    AppendByte(out, static_cast<uint8_t>(c));
  } else if (c < 0x800) {
    AppendByte(out, static_cast<uint8_t>(0xC0 | (c >> 6)));
    AppendByte(out, static_cast<uint8_t>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    AppendByte(out, static_cast<uint8_t>(0xE0 | (c >> 12)));
    AppendByte(out, static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
    AppendByte(out, static_cast<uint8_t>(0x80 | (c & 0x3F)));
  } else {
    AppendByte(out, static_cast<uint8_t>(0xF0 | (c >> 18)));
    AppendByte(out, static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F)));
    AppendByte(out, static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
    AppendByte(out, static_cast<uint8_t>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::wstring PercentEncode(std::wstring_view text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = static_cast<char32_t>(text[i]);
    // Where wchar_t is 16 bits, a high half followed by a low half is one code point, and the low
    // half is then skipped. For example, 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600.
    if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone half of a pair
    }
    if (IsUnreserved(c)) out += static_cast<wchar_t>(c);
    else AppendUtf8(out, c);
  }
  return out;
}
