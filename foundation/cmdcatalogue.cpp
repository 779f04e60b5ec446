// Command lines and command file texts sent to other programs (cmdcatalogue.h).
#include "cmdcatalogue.h"

namespace {

// /NAME<length> "value": the length form of one option.
std::wstring WithLength(const wchar_t* option, const std::wstring& value) {
  // The length is value.size(), the count of wchar_t units, with no escaping inside the quotes.
  // For the value Ab"c (4 characters) and "/P" the text is /P4 "Ab"c". The parser skips exactly
  // those 4 characters, so the inner quote does not end the argument.
  return std::wstring(option) + std::to_wstring(value.size()) + L" \"" + value + L"\"";
}

// /NAME "value"
std::wstring Quoted(const wchar_t* option, const std::wstring& value) {
  // There is no escaping here. The parser ends an argument of this form at the next double quote
  // or line feed, so the value must hold neither.
  return std::wstring(option) + L" \"" + value + L"\"";
}

}  // namespace

std::wstring CmdLineWithFile(const std::wstring& program, const std::wstring& file) {
  // The program path goes in as given. A caller whose path may hold blanks quotes it first, as
  // CmdRunEntryValue does.
  return program + L" /FU \"" + file + L"\"";
}

std::wstring CmdTextTrayStatus(const std::wstring& printer, const std::wstring& port, const std::wstring& modelId) {
  // Each option sits on its own line because the parser's scan for a length digit stops at a line
  // feed.
  return WithLength(L"/P", printer) + L"\n" + WithLength(L"/O", port) + L"\n" + WithLength(L"/M", modelId) + L"\n";
}

std::wstring CmdTextTrayPreferences(const std::wstring& printer, const std::wstring& port,
                                    const std::wstring& modelId) {
  // "/E" is a flag without an argument, placed after the status text's final line feed.
  return CmdTextTrayStatus(printer, port, modelId) + L"/E";
}

std::wstring CmdTextTrayMenuProgram(const std::wstring& arguments, const std::wstring& printer,
                                    const std::wstring& modelId, const std::wstring& driver,
                                    const std::wstring& port) {
  // The entry's arguments are inserted exactly as given, before the four quoted options.
  return arguments + L"\n" + Quoted(L"/P", printer) + L"\n" + Quoted(L"/M", modelId) + L"\n" +
         Quoted(L"/D", driver) + L"\n" + Quoted(L"/O", port);
}

std::wstring CmdLineTrayletDirect(const std::wstring& traylet, const std::wstring& printer,
                                  const std::wstring& port, const std::wstring& modelId, bool remove) {
  // With remove false the line ends in one blank after the model ID. For traylet T, printer Pr,
  // port X1 and model M it reads T /P2 "Pr" /O2 "X1" /M "M" followed by that blank.
  return traylet + L" " + WithLength(L"/P", printer) + L" " + WithLength(L"/O", port) + L" " +
         Quoted(L"/M", modelId) + L" " + (remove ? L" /R" : L"");
}

// The result reads "TRAYLET" /FU "FILE" /EF "HKCU". On the receiving side, /EF HKCU sets the
// icon-from value to 1, and ParseCommandLine then keeps the file instead of deleting it.
std::wstring CmdRunEntryValue(const std::wstring& traylet, const std::wstring& fullFilePath) {
  // The logon start looks the program up from this text alone: an unquoted
  // path with blanks would be tried cut at each blank first.
  return CmdLineWithFile(L"\"" + traylet + L"\"", fullFilePath) + L" /EF \"HKCU\"";
}

std::wstring CmdTextInstallRunEntry(const std::wstring& printer, const std::wstring& port,
                                    const std::wstring& modelId) {
  // The model ID uses the quoted form without a length, so it must not hold a double quote or line
  // feed.
  return WithLength(L"/P", printer) + L"\n" + WithLength(L"/O", port) + L"\n" + Quoted(L"/M", modelId);
}

std::wstring CmdTextInstallStart(const std::wstring& printer, const std::wstring& modelId, bool remove) {
  // "/R\n" appears only when remove is set; "/I\n" always closes the text.
  return WithLength(L"/P", printer) + L"\n" + WithLength(L"/M", modelId) + L"\n" + (remove ? L"/R\n" : L"") +
         L"/I\n";
}

std::wstring CmdTextFrontEndButtons(const std::wstring& printer, const std::wstring& driver,
                                    const std::wstring& modelId, int32_t statusWindow) {
  // The handle becomes decimal text, -5 giving /HWND "-5". The receiver's HWND kind reads it back
  // with ParseDecimal.
  return WithLength(L"/P", printer) + L"\n" + WithLength(L"/D", driver) + L"\n" + WithLength(L"/M", modelId) +
         L"\n" + Quoted(L"/HWND", std::to_wstring(statusWindow)) + L"\n/SPL";
}

std::wstring CmdTextEntryIconDialog(const std::wstring& printer) {
  return L"/TD\n" + WithLength(L"/P", printer);
}

std::wstring CmdTextInkMonitor(const std::wstring& printer, const std::wstring& driver, const std::wstring& port,
                               const std::wstring& modelId, const std::wstring& kind,
                               const std::wstring& inkIndex) {
  // The lower-case names still match, because the option lookup ignores ASCII case. Since no blank
  // follows the name, the name ends at the double quote.
  return L"/PPOP\n /p\"" + printer + L"\"\n /d\"" + driver + L"\"\n /o\"" + port + L"\"\n /m\"" + modelId +
         L"\"\n " + Quoted(L"/PS", kind) + L"\n " + Quoted(L"/X", inkIndex) + L"\n";
}

std::wstring CmdTextInkOrder(const std::wstring& trigger, const std::wstring& printer, const std::wstring& driver,
                             const std::wstring& modelId, const std::wstring& port, const std::wstring& levels,
                             const std::wstring& numbers, const std::wstring& codes) {
  // The first six lines start with a blank after the line feed; the last three lines do not.
  return L" /A\n " + Quoted(L"/T", trigger) + L"\n " + Quoted(L"/P", printer) + L"\n " + Quoted(L"/D", driver) +
         L"\n " + Quoted(L"/M", modelId) + L"\n " + Quoted(L"/O", port) + L"\n" + Quoted(L"/L", levels) + L"\n" +
         Quoted(L"/N", numbers) + L"\n" + Quoted(L"/IC", codes) + L"\n";
}

std::wstring CmdLineSameDriverInkOrder(const std::wstring& program, bool smart, const std::wstring& trigger,
                                       const std::wstring& printer, const std::wstring& port,
                                       const std::wstring& driver, const std::wstring& modelId) {
  // The port is written as /O"port" without a blank. The parser accepts this because an option
  // name ends at a double quote.
  return program + (smart ? L" /ASMRT " : L" /A ") + Quoted(L"/T", trigger) + L" " + Quoted(L"/P", printer) +
         L" /O\"" + port + L"\" " + Quoted(L"/D", driver) + L" " + Quoted(L"/M", modelId);
}
