/*
 * Opens the help topic of a status tip. ParseHelpContext turns the tip's help string into a
 * context number. FindTipHelpFile picks the help file the model names through the driver's data
 * file, else the driver's own help file. OpenTipHelp opens it as HTML Help when the name ends in
 * ".chm", otherwise as WinHelp.
 */
#include "core/statuswindow/tiphelp.h"

#include <cwctype>

#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/hexdigit.h"
#include "foundation/shellopen.h"

namespace {

bool EndsWithNoCase(const std::wstring& text, const wchar_t* suffix) {
  const std::wstring tail(suffix);
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    if (std::towlower(text[text.size() - tail.size() + i]) != std::towlower(tail[i])) return false;
  }
  return true;
}

}  // namespace

int32_t ParseHelpContext(std::wstring_view text) {
  // Only a lowercase "0x" selects hex, with one to eight digits. "0x1F" gives 31, while
  // "0xFFFFFFFF" becomes negative, so OpenTipHelp opens nothing.
  if (text.size() >= 2 && text[0] == L'0' && text[1] == L'x') {
    const std::wstring_view digits = text.substr(2);
    if (digits.empty() || digits.size() > 8) return 0;
    uint32_t value = 0;
    for (wchar_t c : digits) {
      const int digit = HexDigitValue(c);
      if (digit < 0) return 0;
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(value);
  }
  // Decimal text skips leading space and an optional sign, and stops at the first non-digit:
  // "12ab" gives 12, and text without digits gives 0.
  size_t i = 0;
  while (i < text.size() && std::iswspace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10 + (text[i] - L'0');
    // The bound allows one past INT32_MAX so that "-2147483648" still parses; "2147483648" gets
    // past it and is turned to 0 below.
    if (value > INT32_MAX + int64_t{1}) return 0;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return 0;
  return static_cast<int32_t>(value);
}

std::wstring FindTipHelpFile(const std::wstring& modelDataFile, const std::wstring& modelId,
                             const std::wstring& printerName) {
  CTraceScope trace(L"FindTipHelpFile");
  CDriverFiles files;
  if (!GetDriverFilesByPrinter(printerName, files)) {
    trace.Write(L"Error : no driver files for %ls\n", printerName.c_str());
    return std::wstring();
  }
  // The model section's "VifHelpFile" names a key of the driver information section, whose value
  // is a file name in the driver directory.
  const std::wstring key = modelId.empty() ? std::wstring() : ReadIniText(modelDataFile, modelId.c_str(), L"VifHelpFile");
  if (!key.empty()) {
    const std::wstring name = ReadIniText(files.dataFile, kDriverInfoSection, key.c_str());
    const std::wstring path = name.empty() ? std::wstring() : files.driverDir + L"\\" + name;
    trace.Write(L"VifHelpFile %ls : %ls\n", key.c_str(), path.c_str());
    if (!path.empty() && FitsFixedText(path) && IsExistingFile(path)) return path;
  }
  trace.Write(L"Driver help file : %ls\n", files.helpFile.c_str());
  return !files.helpFile.empty() && IsExistingFile(files.helpFile) ? files.helpFile : std::wstring();
}

HWND OpenTipHelp(const std::wstring& helpString, const std::wstring& modelDataFile, const std::wstring& modelId,
                 const std::wstring& printerName) {
  CTraceScope trace(L"OpenTipHelp");
  const int32_t context = ParseHelpContext(helpString);
  trace.Write(L"Help string %ls : context %d\n", helpString.c_str(), context);
  // Negative contexts open nothing, but 0, which unreadable text also gives, still opens the file.
  if (context < 0) return nullptr;
  const std::wstring file = FindTipHelpFile(modelDataFile, modelId, printerName);
  if (file.empty()) return nullptr;
  if (EndsWithNoCase(file, L".chm")) return ShellOpener().OpenHtmlHelp(file, static_cast<DWORD>(context));
  ShellOpener().OpenWinHelp(file, static_cast<DWORD>(context));
  // Only the HTML Help path returns a window; the WinHelp path always returns null.
  return nullptr;
}
