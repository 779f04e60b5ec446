// The command lines and command file texts the system sends to other
// programs, one builder each, so every sender produces exactly the same text.
//
// Conventions of the texts:
//   - "/P8 "Printer"" is the length form: the option, the argument's length in
//     UTF-16 characters, a blank and the argument in double quotes. Names that
//     hold double quotes or slashes pass only in this form.
//   - A command file text is written with CCmdFile::Write (cmdfile.h) and the
//     receiver is started with CmdLineWithFile(program, file path), i.e.
//     PROGRAM /FU "FILE"; see cmdstart.h for starting it.
// No Windows headers: the texts are plain wide strings.
#pragma once
#include <cstdint>
#include <string>

// PROGRAM /FU "FILE": the program path as it stands (not quoted), then the
// command file in double quotes. Every command line that carries a command
// file has this form (the tray agent's menu entries included).
std::wstring CmdLineWithFile(const std::wstring& program, const std::wstring& file);

// Tray agent, status window entry, to the front-end: printer, port and model
// ID in the length form, each line ended by a line feed.
std::wstring CmdTextTrayStatus(const std::wstring& printer, const std::wstring& port, const std::wstring& modelId);

// Tray agent, preferences entry, to the front-end: the status entry's lines
// followed by "/E" (no line feed after it).
std::wstring CmdTextTrayPreferences(const std::wstring& printer, const std::wstring& port,
                                    const std::wstring& modelId);

// Tray agent, driver-defined menu entry, to the entry's program: the entry's
// own arguments on the first line, then printer, model ID, driver and port
// (no line feed after the port).
std::wstring CmdTextTrayMenuProgram(const std::wstring& arguments, const std::wstring& printer,
                                    const std::wstring& modelId, const std::wstring& driver,
                                    const std::wstring& port);

// Core library to the tray agent when the command file could not be written:
// TRAYLET /P<n> "printer" /O<n> "port" /M "model" followed by " /R" when the
// tray icon is switched off (the blank before it is part of the text).
// With a command file the line is CmdLineWithFile(traylet, file name without
// its folder).
std::wstring CmdLineTrayletDirect(const std::wstring& traylet, const std::wstring& printer,
                                  const std::wstring& port, const std::wstring& modelId, bool remove);

// Data of the tray agent's Run entry: "TRAYLET" /FU "FILE" /EF "HKCU", the
// program path in double quotes because the logon start has no separate
// application name. The file stays on disk while the entry exists; /EF tells
// the agent to keep it.
std::wstring CmdRunEntryValue(const std::wstring& traylet, const std::wstring& fullFilePath);

// Command file of the Run entry written at printer installation: printer and
// port in the length form, model ID without length (no line feed after it).
std::wstring CmdTextInstallRunEntry(const std::wstring& printer, const std::wstring& port,
                                    const std::wstring& modelId);

// Command file of the tray agent started at printer installation: printer and
// model ID in the length form, "/R" when the tray icon is switched off, then
// "/I"; every line ends with a line feed.
std::wstring CmdTextInstallStart(const std::wstring& printer, const std::wstring& modelId, bool remove);

// Status window's front-end buttons, to the front-end: printer, driver and
// model ID in the length form, the status window's handle in decimal, "/SPL"
// (no line feed after it).
std::wstring CmdTextFrontEndButtons(const std::wstring& printer, const std::wstring& driver,
                                    const std::wstring& modelId, int32_t statusWindow);

// Status window opening, to the front-end for the entry icon dialog: "/TD",
// then the printer in the length form (no line feed after it).
std::wstring CmdTextEntryIconDialog(const std::wstring& printer);

// Ink monitor program: "/PPOP", then printer, driver, port and model ID in
// the lower-case forms " /p"x"", then the kind (/PS) and the two-digit ink
// index (/X); every line ends with a line feed.
std::wstring CmdTextInkMonitor(const std::wstring& printer, const std::wstring& driver, const std::wstring& port,
                               const std::wstring& modelId, const std::wstring& kind,
                               const std::wstring& inkIndex);

// Ink order program: " /A", trigger (/T), printer, driver, model ID, port,
// cartridge levels (/L), number list (/N) and ink codes (/IC); every line ends
// with a line feed.
std::wstring CmdTextInkOrder(const std::wstring& trigger, const std::wstring& printer, const std::wstring& driver,
                             const std::wstring& modelId, const std::wstring& port, const std::wstring& levels,
                             const std::wstring& numbers, const std::wstring& codes);

// Ink order for every printer of one driver, a direct command line:
// PROGRAM /A /T "t" /P "p" /O"o" /D "d" /M "m" (/ASMRT in place of /A with
// smart ordering). Note the missing blank after /O.
std::wstring CmdLineSameDriverInkOrder(const std::wstring& program, bool smart, const std::wstring& trigger,
                                       const std::wstring& printer, const std::wstring& port,
                                       const std::wstring& driver, const std::wstring& modelId);
