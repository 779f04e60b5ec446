// The value of one hexadecimal digit (0-9, a-f, A-F), for the parsers of
// texts that carry numbers; -1 for any other character. Platform-neutral.
#pragma once

template <class Char>
constexpr int HexDigitValue(Char c) {
  if (c >= Char('0') && c <= Char('9')) return static_cast<int>(c - Char('0'));
  if (c >= Char('a') && c <= Char('f')) return static_cast<int>(c - Char('a')) + 10;
  if (c >= Char('A') && c <= Char('F')) return static_cast<int>(c - Char('A')) + 10;
  return -1;
}
