// Filling a printf-style template that comes from outside the program (a
// string resource of the driver) with arguments of known kinds. A template
// whose conversions do not fit the arguments counts as missing, so a wrong
// resource can never make the formatting read an argument it was not given.
//
//   std::wstring text;
//   if (FormatChecked(LoadResourceString(module, 30691), {FormatArg::Int(year), FormatArg::Int(month)}, text))
//     show text;                 // else: as if the string were missing
//
// Conversions: %% gives "%"; %d, %i, %u take an Int argument, %s (also %ls)
// a Text argument, in order, each with optional flags (- + blank # 0), a
// width and a precision of at most three digits. Anything else after a "%"
// (a "*" width, another conversion or length modifier, a "%" at the end) and
// a conversion beyond the arguments make the template misfit. Fewer
// conversions than arguments are fine.
//
// Platform-neutral.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

struct FormatArg {
  enum class Kind { kInt, kText };
  Kind kind;
  long long number = 0;
  std::wstring_view text;

  static FormatArg Int(long long value) { return FormatArg{Kind::kInt, value, {}}; }
  static FormatArg Text(std::wstring_view value) { return FormatArg{Kind::kText, 0, value}; }
};

// The filled template into out; false (out empty) when the template misfits.
bool FormatChecked(std::wstring_view templ, std::initializer_list<FormatArg> args, std::wstring& out);
