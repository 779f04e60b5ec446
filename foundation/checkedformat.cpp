/*
 * Formats a printf-style template only when every conversion matches the argument given for it:
 * %d, %i and %u take integer arguments, %s and %ls take texts, and %% is a literal percent. Specs
 * are parsed here in a fixed order (flags, then width, then precision), with each number at most
 * three digits. Integers go through swprintf with a rebuilt %lld or %llu format, while texts are
 * cut and padded here. The result is built in a local and moved to out only on success, so a bad
 * spec, a type mismatch or a missing argument returns false with out empty.
 */
#include "checkedformat.h"

#include <cwchar>
#include <iterator>
#include <string>

namespace {

// Caps width and precision at 999, which keeps the widest integer within AppendInt's
// 1100-character buffer.
constexpr size_t kMaxDigits = 3;

struct Spec {
  std::wstring flags;
  int width = -1;
  int precision = -1;
  wchar_t conversion = 0;
};

// Reads digits at templ[i..]; false for more than kMaxDigits.
bool Digits(std::wstring_view templ, size_t& i, int& value) {
  // An empty digit run gives 0, so "%.s" has precision 0; "1234" fails on its fourth digit.
  size_t n = 0;
  value = 0;
  while (i < templ.size() && templ[i] >= L'0' && templ[i] <= L'9') {
    if (++n > kMaxDigits) return false;
    value = value * 10 + (templ[i++] - L'0');
  }
  return true;
}

// The conversion spec that starts behind a "%" at templ[i]; i moves behind it.
bool ParseSpec(std::wstring_view templ, size_t& i, Spec& spec) {
  while (i < templ.size() && std::wstring_view(L"-+ #0").find(templ[i]) != std::wstring_view::npos)
    spec.flags += templ[i++];
  int value = 0;
  if (i < templ.size() && templ[i] >= L'0' && templ[i] <= L'9') {
    if (!Digits(templ, i, value)) return false;
    spec.width = value;
  }
  if (i < templ.size() && templ[i] == L'.') {
    ++i;
    if (!Digits(templ, i, value)) return false;
    spec.precision = value;
  }
  // A lone l is taken as the conversion itself, so "%ld" matches neither kind and fails.
  if (i < templ.size() && templ[i] == L'l' && i + 1 < templ.size() && templ[i + 1] == L's') ++i;
  if (i >= templ.size()) return false;
  spec.conversion = templ[i++];
  return true;
}

void AppendInt(const Spec& spec, long long number, std::wstring& out) {
  std::wstring format = L"%" + spec.flags;
  if (spec.width >= 0) format += std::to_wstring(spec.width);
  if (spec.precision >= 0) format += L"." + std::to_wstring(spec.precision);
  // Example: flags "0", width 5 and d give "%05lld". With u, a -1 prints as 18446744073709551615.
  format += spec.conversion == L'u' ? L"llu" : L"lld";
  wchar_t buffer[1100];  // width and precision have at most three digits
  const int n = spec.conversion == L'u'
                    ? swprintf(buffer, std::size(buffer), format.c_str(), static_cast<unsigned long long>(number))
                    : swprintf(buffer, std::size(buffer), format.c_str(), number);
  if (n > 0) out.append(buffer, static_cast<size_t>(n));
}

void AppendText(const Spec& spec, std::wstring_view text, std::wstring& out) {
  if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision)) text = text.substr(0, spec.precision);
  // Example: "%-5.3s" of "abcdef" gives "abc  ". Flags other than - are ignored, so 0 still pads
  // with blanks.
  const size_t pad = spec.width > 0 && text.size() < static_cast<size_t>(spec.width) ? spec.width - text.size() : 0;
  const bool left = spec.flags.find(L'-') != std::wstring::npos;
  if (!left) out.append(pad, L' ');
  out.append(text);
  if (left) out.append(pad, L' ');
}

}  // namespace

bool FormatChecked(std::wstring_view templ, std::initializer_list<FormatArg> args, std::wstring& out) {
  out.clear();
  std::wstring result;
  const FormatArg* next = args.begin();
  for (size_t i = 0; i < templ.size();) {
    if (templ[i] != L'%') {
      result += templ[i++];
      continue;
    }
    ++i;
    if (i < templ.size() && templ[i] == L'%') {
      result += L'%';
      ++i;
      continue;
    }
    Spec spec;
    if (!ParseSpec(templ, i, spec) || next == args.end()) return false;
    const bool isInt = spec.conversion == L'd' || spec.conversion == L'i' || spec.conversion == L'u';
    const bool isText = spec.conversion == L's';
    if (isInt && next->kind == FormatArg::Kind::kInt) {
      AppendInt(spec, next->number, result);
    } else if (isText && next->kind == FormatArg::Kind::kText) {
      AppendText(spec, next->text, result);
    } else {
      return false;
    }
    // Arguments left over after the template ends are not checked.
    ++next;
  }
  out = std::move(result);
  return true;
}
