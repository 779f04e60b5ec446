// Driver-defined menu entries: utility calls, the driver update and driver
// programs (mainframe.h).
#include <windows.h>
#include <shellapi.h>

#include "foundation/cmdcatalogue.h"
#include "foundation/cmdstart.h"
#include "foundation/diaglog.h"
#include "foundation/simplelog.h"
#include "tray/mainframe.h"
#include "tray/traymenu.h"

namespace {

// Leading and trailing blanks, tabs and line ends are removed; text of only those gives an empty
// string.
std::wstring Trimmed(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return std::wstring();
  return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

// Only the end is trimmed, so a program path keeps any leading blanks.
std::wstring TrimmedEnd(const std::wstring& text) {
  const size_t last = text.find_last_not_of(L" \t\r\n");
  return last == std::wstring::npos ? std::wstring() : text.substr(0, last + 1);
}

// Program and parameters at the first of the separators; the parameters
// keep a slash separator, a bar separator is dropped.
void SplitCommand(const std::wstring& command, const wchar_t* separators, std::wstring& program,
                  std::wstring& parameters) {
  const size_t at = command.find_first_of(separators);
  program = command.substr(0, at);
  // "prog.exe /a" split at "/" gives "prog.exe " and "/a"; "prog.exe|x" split at "|" gives
  // "prog.exe" and "x". With no separator the whole command is the program.
  parameters = at == std::wstring::npos ? std::wstring() : command.substr(command[at] == L'|' ? at + 1 : at);
}

void OpenWithShell(HWND owner, const std::wstring& program, const std::wstring& parameters) {
  SimpleLogWriteText(L"ShellExecute", (program + L" " + parameters).c_str());
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
      owner, L"open", program.c_str(), parameters.empty() ? nullptr : parameters.c_str(), nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success with a value above 32; smaller values are error codes and are
  // only logged.
  if (result <= 32) SimpleLogWriteNumber(L"ShellExecute error", static_cast<int>(result));
}

}  // namespace

// "C:\Drv\Upd.exe" gives name "UPD.EXE" and folder "C:\Drv". A setting without a slash becomes the
// name with an empty folder.
bool CMainFrame::GetDriverUpdateExeName(std::wstring& name, std::wstring& folder) const {
  const std::wstring path = DriverSetting(std::wstring(), L"DriverUpdateName");
  if (path.empty()) return false;
  const size_t slash = path.find_last_of(L"\\/");
  name = UpperCase(slash == std::wstring::npos ? path : path.substr(slash + 1));
  // Drive and directory, without the backslash the command puts after "%s".
  folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
  // False also when the setting ends in a slash, which leaves no file name.
  return !name.empty();
}

bool CMainFrame::IsDriverUpdateMenu(UINT id, const std::wstring& updateName) const {
  return !updateName.empty() && UpperCase(MenuCommand(id)).find(updateName) != std::wstring::npos;
}

// Entries are checked in a fixed order: shell entries by number, then utility calls, then the
// driver update, and anything else starts as a driver program.
void CMainFrame::OnUniAux(UINT id) {
  CTraceScope trace(L"CMainFrame::OnUniAux");
  const std::wstring command = MenuCommand(id);
  SimpleLogWriteText(L"OnUniAux", command.c_str());
  if (command.empty()) return;
  std::wstring program, parameters;
  // From 950 on, every command goes to the shell, even one that would count as a utility call.
  if (id >= kCmdShellFirst) {
    // A bar, when present, is the split point; otherwise the first slash is.
    SplitCommand(command, command.find(L'|') != std::wstring::npos ? L"|" : L"/", program, parameters);
    OpenWithShell(m_hWnd, Trimmed(program), Trimmed(parameters));
    return;
  }
  if (m_UtyCall.IsUtyCallMenu(m_szDriverName, m_szPrinterName, m_szModelID, command)) {
    m_UtyCall.StartUtyCall(m_szPrinterName, command);
    return;
  }
  std::wstring updateName, updateFolder;
  // The match ignores case, because both sides are in upper case.
  if (GetDriverUpdateExeName(updateName, updateFolder) && UpperCase(command).find(updateName) != std::wstring::npos) {
    // The folder goes in as text in place of the one "%s"; the command is
    // never used as a format.
    std::wstring expanded = command;
    const size_t slot = expanded.find(L"%s");
    // Only the first "%s" is replaced: "%s\Upd.exe /x" with folder "C:\Drv" becomes
    // "C:\Drv\Upd.exe /x".
    if (slot != std::wstring::npos) expanded.replace(slot, 2, updateFolder);
    SplitCommand(expanded, L"/", program, parameters);
    // Splitting at "/" leaves "C:\Drv\Upd.exe " with a trailing blank, which TrimmedEnd removes;
    // the parameters keep their slash.
    OpenWithShell(m_hWnd, TrimmedEnd(program), parameters);
    return;
  }
  StartDriverProgram(command);
}

void CMainFrame::StartDriverProgram(const std::wstring& command) {
  // The port is refreshed so the command text carries the current one.
  RefreshPortName();
  const size_t space = command.find(L' ');
  // A command without a space is passed whole as both arguments of StartCmdProgram.
  if (space == std::wstring::npos) {
    if (!StartCmdProgram(command, command)) SimpleLogWriteText(L"can't start", command.c_str());
    return;
  }
  // Otherwise the program ends at the first space, and the rest goes into the command file
  // together with the printer, model, driver and port names.
  const std::wstring program = command.substr(0, space);
  const std::wstring text =
      CmdTextTrayMenuProgram(command.substr(space + 1), m_szPrinterName, m_szModelID, m_szDriverName, m_szPortName);
  if (!StartWithCmdFile(program, text)) SimpleLogWriteText(L"can't start", program.c_str());
}
