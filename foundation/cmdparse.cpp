// Option tokenizer and option record; platform-neutral (see cmdparse.h).
#include "cmdparse.h"

#include <climits>

namespace cmdparse {
namespace {

// Lengths beyond any text we handle; keeps the arithmetic far from overflow.
constexpr uint32_t kLengthCap = 1u << 30;

template <class Ch>
bool IsDigit(Ch c) {
  return c >= Ch('0') && c <= Ch('9');
}

template <class Ch>
bool EndsName(Ch c) {
  // A digit ends the name, so "/P8" yields name P with length 8. A double quote ends it too, so
  // /p"x" yields name p.
  return IsDigit(c) || c == Ch('"') || c == Ch('/') || c == Ch(' ') || c == Ch('\t') || c == Ch('\r') ||
         c == Ch('\n');
}

template <class Ch>
Ch AsciiUpper(Ch c) {
  // Only a to z are folded, so matching names is ASCII-only.
  return (c >= Ch('a') && c <= Ch('z')) ? Ch(c - Ch('a') + Ch('A')) : c;
}

template <class Ch>
bool EqualsNoCase(std::basic_string_view<Ch> text, const char* ascii) {
  size_t i = 0;
  for (; ascii[i] != '\0'; ++i) {
    if (i >= text.size() || AsciiUpper(text[i]) != AsciiUpper(Ch(static_cast<unsigned char>(ascii[i]))))
      return false;
  }
  // The whole text must match, so "PS" does not equal "P".
  return i == text.size();
}

template <class Ch>
bool EqualsExact(std::basic_string_view<Ch> text, const char* ascii) {
  size_t i = 0;
  for (; ascii[i] != '\0'; ++i) {
    if (i >= text.size() || text[i] != Ch(static_cast<unsigned char>(ascii[i]))) return false;
  }
  return i == text.size();
}

// Keeps a size_t count from wrapping when it is returned as int.
int ClampToInt(uint64_t value) {
  return value > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

}  // namespace

template <class Ch>
CmdOptionCursorT<Ch>::CmdOptionCursorT(View text) : m_text(text) {
  // The text ends at its first zero character; an empty text is finished before the first step.
  size_t nul = m_text.find(Ch(0));
  if (nul != View::npos) m_text = m_text.substr(0, nul);
  m_done = m_text.empty();
}

// One step of the walk per character: a slash outside quotes starts an option;
// outside an explicit-length argument every double quote flips the quote state.
template <class Ch>
bool CmdOptionCursorT<Ch>::FindNext(Option& option) {
  const size_t n = m_text.size();
  while (!m_done) {
    size_t j = m_pos;
    bool found = false;
    if (m_text[j] == Ch('/') && m_outsideQuotes) {
      option.slash = j;
      size_t p = j + 1;
      while (p < n && !EndsName(m_text[p])) ++p;
      option.nameEnd = p;
      // The length: every digit up to the opening quote (or the end of the
      // option); anything else there, such as blanks, is passed over.
      uint64_t length = 0;
      size_t q = p;
      // The scan covers the gap between the name and the opening quote, and stops early at a line
      // feed or the next slash.
      while (q < n && m_text[q] != Ch('\n') && m_text[q] != Ch('"') && m_text[q] != Ch('/')) {
        if (IsDigit(m_text[q])) {
          length = length * 10 + static_cast<uint64_t>(m_text[q] - Ch('0'));
          // Capping at kLengthCap keeps length * 10 far from overflowing uint64_t.
          if (length > kLengthCap) length = kLengthCap;
        }
        ++q;
      }
      // last is the character just before the opening quote, or the name's last character when the
      // scan moved nowhere.
      option.last = (q > p) ? q - 1 : p - 1;
      option.length = static_cast<uint32_t>(length);
      m_lastLength = option.length;
      found = true;
      if (option.length != 0) {
        // Skip the argument as a whole: it may hold quotes and slashes.
        uint64_t target = static_cast<uint64_t>(option.last) + option.length + 1;
        j = target >= n ? n : static_cast<size_t>(target);
      }
    }
    // After a length option, m_lastLength stays nonzero until the next option is found. So its
    // closing quote and any quotes before that option never flip the state.
    if (m_lastLength == 0 && j < n && m_text[j] == Ch('"')) m_outsideQuotes = !m_outsideQuotes;
    ++j;
    if (j >= n) m_done = true;
    m_pos = j;
    if (found) return true;
  }
  return false;
}

template <class Ch>
int CmdOptionCursorT<Ch>::Extract(const Option& option, String& name, String& argument) const {
  const size_t n = m_text.size();
  size_t nameLength = option.nameEnd - option.slash - 1;
  // Over-long names are cut to kMaxNameChars, so the table lookup then fails for them.
  if (nameLength > kMaxNameChars) nameLength = kMaxNameChars;
  name.assign(m_text.substr(option.slash + 1, nameLength));
  argument.clear();

  // The opening quote, if any, is where the scan after the name stopped.
  const size_t quote = option.last + 1;
  if (option.length != 0) {
    const uint64_t length = option.length;
    // When the text ends before the argument's last character, the length is returned with an
    // empty argument.
    if (static_cast<uint64_t>(option.last) + length + 1 >= n) return ClampToInt(length);
    // An explicit length needs its opening quote before the next option or line.
    if (m_text[quote] != Ch('"')) return -1;
    if (length > kMaxArgumentChars) return -1;
    argument.assign(m_text.substr(quote + 1, static_cast<size_t>(length)));
    return static_cast<int>(length);
  }

  // A quote-free option such as /R returns 0, because the character after last is a line feed, a
  // slash or the text's end.
  if (quote >= n || m_text[quote] != Ch('"')) return 0;
  size_t end = quote + 1;
  while (end < n && m_text[end] != Ch('"') && m_text[end] != Ch('\n')) ++end;
  const size_t count = end - quote - 1;
  // An empty "" argument gives 0, the same as no argument.
  if (count == 0) return 0;
  // No closing quote before the end of the text: the argument stays empty.
  if (end >= n) return ClampToInt(count);
  // An argument over kMaxArgumentChars is malformed and stops the parse via Next.
  if (count > kMaxArgumentChars) return -1;
  argument.assign(m_text.substr(quote + 1, count));
  return static_cast<int>(count);
}

template <class Ch>
int CmdOptionCursorT<Ch>::Next(String& name, String& argument) {
  name.clear();
  argument.clear();
  Option option;
  if (!FindNext(option)) return -1;
  int result = Extract(option, name, argument);
  if (result < 0) {
    // A malformed option ends the parse.
    m_done = true;
    name.clear();
    argument.clear();
  }
  return result;
}

template <class Ch>
bool CmdOptionCursorT<Ch>::Skip() {
  Option option;
  return FindNext(option);
}

template <class Ch>
int GetOptionAt(std::basic_string_view<Ch> text, int index, std::basic_string<Ch>& name,
                std::basic_string<Ch>& argument) {
  name.clear();
  argument.clear();
  // A negative index never matches an option.
  if (index < 0) return -1;
  CmdOptionCursorT<Ch> cursor(text);
  for (int i = 0; i < index; ++i) {
    // Skip locates options without extracting them, so a malformed option before index does not
    // end the walk here.
    if (!cursor.Skip()) return -1;
  }
  return cursor.Next(name, argument);
}

template <class Ch>
const std::array<CmdOptionDefT<Ch>, kOptionCount>& CmdOptionTable() {
  using F = CmdLineFieldsT<Ch>;
  using K = CmdOptionKind;
  // The table is a function-local static, built on first use and shared by every later lookup.
  static const std::array<CmdOptionDefT<Ch>, kOptionCount> table = {{
      {"P", K::kString, &F::m_szPrinterName, nullptr},
      {"D", K::kString, &F::m_szDriverName, nullptr},
      {"O", K::kString, &F::m_szPortName, nullptr},
      {"M", K::kString, &F::m_szModelID, nullptr},
      {"R", K::kFlag, nullptr, &F::m_fRemove},
      {"S", K::kFlag, nullptr, &F::m_fS},
      {"U", K::kFlag, nullptr, &F::m_fU},
      {"C", K::kFlag, nullptr, &F::m_fC},
      {"E", K::kFlag, nullptr, &F::m_fE},
      {"J", K::kString, &F::m_szJob, nullptr},
      {"VEM", K::kString, &F::m_szVem, nullptr},
      {"I", K::kFlag, nullptr, &F::m_fIconInstall},
      {"EF", K::kIconFrom, nullptr, &F::m_IconFrom},
      {"HWND", K::kHwnd, nullptr, &F::m_hWndCaller},
      {"SPL", K::kFlag, nullptr, &F::m_fSpool},
      {"DP", K::kFlag, nullptr, &F::m_fDP},
      {"A", K::kFlag, nullptr, &F::m_fA},
      {"T", K::kString, &F::m_szT, nullptr},
      {"L", K::kString, &F::m_szL, nullptr},
      {"N", K::kString, &F::m_szN, nullptr},
      {"IC", K::kString, &F::m_szIC, nullptr},
      {"CN", K::kString, &F::m_szCN, nullptr},
      {"ASMRT", K::kFlag, nullptr, &F::m_fAsmrt},
      {"TC", K::kString, &F::m_szTC, nullptr},
      {"PPOP", K::kFlag, nullptr, &F::m_fPpop},
      {"X", K::kString, &F::m_szX, nullptr},
      {"PS", K::kString, &F::m_szPS, nullptr},
      {"BSR", K::kFlag, nullptr, &F::m_fBsr},
      {"RP", K::kString, &F::m_szRP, nullptr},
      {"TD", K::kFlag, nullptr, &F::m_fTD},
  }};
  return table;
}

template <class Ch>
const CmdOptionDefT<Ch>* FindCmdOption(std::basic_string_view<Ch> name) {
  for (const auto& def : CmdOptionTable<Ch>()) {
    // The first entry whose name matches without regard to case wins.
    if (EqualsNoCase(name, def.name)) return &def;
  }
  return nullptr;
}

template <class Ch>
bool SetOption(CmdLineFieldsT<Ch>& fields, std::basic_string_view<Ch> name, std::basic_string_view<Ch> argument) {
  const CmdOptionDefT<Ch>* def = FindCmdOption(name);
  if (def == nullptr) return false;
  switch (def->kind) {
    case CmdOptionKind::kString:
      (fields.*(def->text)).assign(argument);
      break;
    case CmdOptionKind::kFlag:
      // A flag is only ever set to 1; no option clears it.
      fields.*(def->number) = 1;
      break;
    case CmdOptionKind::kIconFrom:
      // Only these exact upper-case spellings are accepted; any other argument leaves the value
      // unchanged.
      if (EqualsExact(argument, "HKCU")) fields.*(def->number) = 1;
      else if (EqualsExact(argument, "HKLM")) fields.*(def->number) = 2;
      break;
    case CmdOptionKind::kHwnd:
      // An empty argument leaves the handle value unchanged.
      if (!argument.empty()) fields.*(def->number) = ParseDecimal(argument);
      break;
  }
  return true;
}

template <class Ch>
bool ApplyOptions(CmdLineFieldsT<Ch>& fields, std::basic_string_view<Ch> text, bool followCmdFile) {
  bool namedCmdFile = false;
  CmdOptionCursorT<Ch> cursor(text);
  std::basic_string<Ch> name, argument;
  while (cursor.Next(name, argument) >= 0) {
    std::basic_string_view<Ch> nameView(name);
    // /FU is never passed to SetOption; with followCmdFile false it is skipped entirely.
    if (EqualsNoCase(nameView, "FU")) {
      if (followCmdFile) {
        fields.m_szCmdFile = argument;
        namedCmdFile = true;
      }
      continue;
    }
    // Unknown names are ignored, because SetOption returns false without touching the fields.
    SetOption(fields, nameView, std::basic_string_view<Ch>(argument));
  }
  return namedCmdFile;
}

namespace {

template <class Ch>
void AppendAscii(std::basic_string<Ch>& out, const char* ascii) {
  // Each ASCII byte becomes one character of type Ch.
  for (; *ascii != '\0'; ++ascii) out.push_back(Ch(static_cast<unsigned char>(*ascii)));
}

template <class Ch>
void AppendDecimal(std::basic_string<Ch>& out, int64_t value) {
  if (value < 0) {
    out.push_back(Ch('-'));
    value = -value;
  }
  char digits[24];
  int count = 0;
  // Digits are collected lowest first and pushed back in reverse, so 305 gives '5','0','3' and
  // then "305".
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) out.push_back(Ch(static_cast<unsigned char>(digits[--count])));
}

// Options the command file writer emits, in its order (/EF travels on the
// command line of a Run entry, /FU names the file itself).
constexpr const char* kWriteOrder[] = {"P",  "D",  "O",     "M",  "J",    "S", "R",  "E",   "U",  "C",
                                       "VEM", "I", "HWND",  "SPL", "DP",  "A", "T",  "L",   "N",  "IC",
                                       "CN", "ASMRT", "TC", "PPOP", "X",  "PS", "BSR", "RP", "TD"};

}  // namespace

template <class Ch>
bool BuildCmdFileText(const CmdLineFieldsT<Ch>& fields, std::basic_string<Ch>& out) {
  out.clear();
  std::basic_string<Ch> line;
  for (const char* optionName : kWriteOrder) {
    std::basic_string<Ch> wideName;
    AppendAscii(wideName, optionName);
    // Each name in kWriteOrder is in the table, so def is never null here.
    const CmdOptionDefT<Ch>* def = FindCmdOption(std::basic_string_view<Ch>(wideName));
    line.clear();
    line.push_back(Ch('/'));
    line += wideName;
    if (def->kind == CmdOptionKind::kString) {
      const std::basic_string<Ch>& value = fields.*(def->text);
      // Empty strings are not written, which is how an unset option stays out of the file.
      if (value.empty()) continue;
      if (value.size() > kMaxArgumentChars) {
        out.clear();
        return false;
      }
      // The length form is used only when needed. The value a"b gives the line /P3 "a"b", and the
      // parser skips all 3 characters.
      if (value.find(Ch('"')) != std::basic_string<Ch>::npos || value.find(Ch('\n')) != std::basic_string<Ch>::npos)
        AppendDecimal(line, static_cast<int64_t>(value.size()));
      line += Ch(' ');
      line += Ch('"');
      line += value;
      line += Ch('"');
    } else if (def->kind == CmdOptionKind::kHwnd) {
      const int32_t value = fields.*(def->number);
      // A zero handle means not set and is not written.
      if (value == 0) continue;
      AppendAscii(line, " \"");
      AppendDecimal(line, value);
      line += Ch('"');
    } else {
      // Flags are written as the bare option, /R for example, only when nonzero.
      if (fields.*(def->number) == 0) continue;
    }
    line += Ch('\n');
    // One over-long line fails the whole text and leaves out empty.
    if (line.size() > kMaxCmdFileLineChars) {
      out.clear();
      return false;
    }
    out += line;
  }
  return true;
}

template <class Ch>
int32_t ParseDecimal(std::basic_string_view<Ch> text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == Ch(' ') || (text[i] >= Ch('\t') && text[i] <= Ch('\r')))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == Ch('+') || text[i] == Ch('-'))) {
    negative = text[i] == Ch('-');
    ++i;
  }
  int64_t value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    value = value * 10 + static_cast<int64_t>(text[i] - Ch('0'));
    // Saturating one above INT32_MAX keeps the negation below within range for INT32_MIN.
    if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  // "99999999999" saturates to 2147483648 and returns INT32_MAX. "-2147483649" becomes -2147483648
  // and returns INT32_MIN.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

template <class Ch>
bool IsCmdFileName(std::basic_string_view<Ch> path) {
  // Only the part after the last backslash or slash is checked, so the folder does not matter.
  size_t slash = path.find_last_of(std::basic_string_view<Ch>(std::basic_string<Ch>{Ch('\\'), Ch('/')}));
  std::basic_string_view<Ch> file = slash == std::basic_string_view<Ch>::npos ? path : path.substr(slash + 1);
  // Seven characters is the shortest name that holds both "V_S" and ".tmp".
  if (file.size() < 7) return false;
  return EqualsNoCase(file.substr(0, 3), "V_S") && EqualsNoCase(file.substr(file.size() - 4), ".tmp");
}

#define CMDPARSE_INSTANTIATE(Ch)                                                                               \
  template class CmdOptionCursorT<Ch>;                                                                         \
  template int GetOptionAt<Ch>(std::basic_string_view<Ch>, int, std::basic_string<Ch>&, std::basic_string<Ch>&); \
  template const std::array<CmdOptionDefT<Ch>, kOptionCount>& CmdOptionTable<Ch>();                           \
  template const CmdOptionDefT<Ch>* FindCmdOption<Ch>(std::basic_string_view<Ch>);                             \
  template bool SetOption<Ch>(CmdLineFieldsT<Ch>&, std::basic_string_view<Ch>, std::basic_string_view<Ch>);    \
  template bool ApplyOptions<Ch>(CmdLineFieldsT<Ch>&, std::basic_string_view<Ch>, bool);                       \
  template int32_t ParseDecimal<Ch>(std::basic_string_view<Ch>);                                               \
  template bool IsCmdFileName<Ch>(std::basic_string_view<Ch>);                                               \
  template bool BuildCmdFileText<Ch>(const CmdLineFieldsT<Ch>&, std::basic_string<Ch>&);

// Explicit instantiations let other files use these templates with char16_t and wchar_t without
// seeing their definitions.
CMDPARSE_INSTANTIATE(char16_t)
CMDPARSE_INSTANTIATE(wchar_t)

}  // namespace cmdparse
