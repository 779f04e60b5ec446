// The value of one hexadecimal digit of a text from outside (a reply, a
// setting, a command line). Platform-neutral.
//
//   const int high = HexDigitValue(text[0]);   // -1: not a hex digit
#pragma once

template <class Ch>
constexpr int HexDigitValue(Ch c) {
  if (c >= Ch('0') && c <= Ch('9')) return static_cast<int>(c - Ch('0'));
  if (c >= Ch('a') && c <= Ch('f')) return static_cast<int>(c - Ch('a')) + 10;
  if (c >= Ch('A') && c <= Ch('F')) return static_cast<int>(c - Ch('A')) + 10;
  return -1;
}
