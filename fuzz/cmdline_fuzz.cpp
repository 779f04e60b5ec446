// Command line tokenizer and parser. The input is either UTF-16LE text (first
// byte odd) or one character per byte (first byte even), so both command
// files and plain ASCII mutations reach the parser.
//
// Checked on every input:
//   - no option name above 79 characters and no argument above 259;
//   - the tokenizer by index gives the same options as the linear cursor;
//   - a record rebuilt as a command file text parses back to the same record;
//   - the length-form texts built for other programs carry the parsed names
//     back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/cmdcatalogue.cpp"
#include "foundation/cmdparse.cpp"

namespace {

using Fields = cmdparse::CmdLineFieldsT<char16_t>;

void Check(bool condition) {
  if (!condition) std::abort();
}

template <class Ch>
bool SameOptions(const cmdparse::CmdLineFieldsT<Ch>& a, const cmdparse::CmdLineFieldsT<Ch>& b) {
  for (const auto& def : cmdparse::CmdOptionTable<Ch>()) {
    if (def.kind == cmdparse::CmdOptionKind::kString) {
      if (a.*(def.text) != b.*(def.text)) return false;
    } else if (def.kind != cmdparse::CmdOptionKind::kIconFrom) {
      // Flags read back as 1 whatever value was set.
      bool flag = def.kind == cmdparse::CmdOptionKind::kFlag;
      int32_t va = a.*(def.number), vb = b.*(def.number);
      if (flag ? ((va != 0) != (vb != 0)) : va != vb) return false;
    }
  }
  return true;
}

std::wstring Widen(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::u16string text;
  if (data[0] & 1) {
    for (size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  } else {
    for (size_t i = 1; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));
  }
  std::u16string_view view(text);

  // Tokenizer: limits, and index access against the cursor.
  cmdparse::CmdOptionCursorT<char16_t> cursor(view);
  std::u16string name, argument, nameAt, argumentAt;
  for (int k = 0; k < 64; ++k) {
    int result = cursor.Next(name, argument);
    int resultAt = cmdparse::GetOptionAt(view, k, nameAt, argumentAt);
    Check(result == resultAt && name == nameAt && argument == argumentAt);
    if (result < 0) {
      Check(name.empty() && argument.empty());
      break;
    }
    Check(name.size() <= cmdparse::kMaxNameChars && argument.size() <= cmdparse::kMaxArgumentChars);
    Check(argument.size() <= static_cast<size_t>(result));
  }

  // Parser: every stored string fits its buffer.
  Fields fields;
  cmdparse::ApplyOptions(fields, view, true);
  Check(fields.m_szCmdFile.size() <= cmdparse::kMaxArgumentChars);
  for (const auto& def : cmdparse::CmdOptionTable<char16_t>()) {
    if (def.kind == cmdparse::CmdOptionKind::kString) Check((fields.*(def.text)).size() <= cmdparse::kMaxArgumentChars);
  }

  // Writer and reader agree: what the writer accepts reads back the same.
  std::u16string fileText;
  if (cmdparse::BuildCmdFileText(fields, fileText)) {
    Fields reread;
    cmdparse::ApplyOptions(reread, std::u16string_view(fileText), true);
    Check(SameOptions(fields, reread));
  }

  // Length-form texts carry any name (quotes, slashes, line feeds) unchanged.
  std::wstring printer = Widen(fields.m_szPrinterName), port = Widen(fields.m_szPortName);
  std::wstring model = Widen(fields.m_szModelID);
  if (printer.find(L'\0') == std::wstring::npos && port.find(L'\0') == std::wstring::npos) {
    cmdparse::CmdLineFieldsT<wchar_t> status;
    cmdparse::ApplyOptions(status, std::wstring_view(CmdTextTrayStatus(printer, port, model)), false);
    Check(status.m_szPrinterName == printer && status.m_szPortName == port && status.m_szModelID == model);
  }

  cmdparse::IsCmdFileName(view);
  cmdparse::ParseDecimal(view);
  return 0;
}
