// stmctl: calls monicore's exports the way a driver or a front-end does and
// prints the answers as JSON, for scripts, tests and the demo.
#include <cstdio>
#include <cwchar>
#include <cstdlib>

#include "tools/stmctl/commands.h"
#include "tools/stmctl/textconv.h"

// Help goes to standard error so standard output carries only JSON; the 2 returned tells a usage
// error apart from Fail's 1 and success's 0.
int Usage() {
  std::fputs(
      "usage: stmctl COMMAND [ARGS]\n"
      "  query PRINTER     one status reply (PrGetPrinterStatus2) as JSON\n"
      "  decode HEX [--channel N] [--network] [--printer P]  decode and classify a reply without printer I/O;\n"
      "                    with P, take the ink count, cartridge names and texts of that printer's driver\n"
      "  regdefault PRINTER  write the defaults of the printer's monitoring key (PrSetRegDefaultValue)\n"
      "  send PRINTER COMMAND [--job ID --name-type T --name TEXT]  one printer command (status, pj, pe,\n"
      "                    rs, ii0, ii1, ex, rj) through a command channel, and the reply\n"
      "  cmdline TEXT      parse TEXT as a command line, print the option record\n"
      "  cmdline --file F  parse the command file F (left in place)\n"
      "  monitor PRINTER [--polls N] [--error-switch 0|1] [--interval-ms MS]\n"
      "                    the driver's monitoring sequence, one JSON line per step\n"
      "  log [FILE] [--printer P] [--since MM:SS.mmm] [--thread T] [--summary]\n"
      "                    a trace log (default: this machine's) as one JSON line per status reply,\n"
      "                    library exception and library error; --summary: one line per printer\n"
      "  tray PRINTER on|off  the tray icon switched on or off: logon entry and tray agent\n"
      "  view PRINTER [--type 1|2|3|4] [--job ID [--option N]]  the status window (PrStartView) until it\n"
      "                    closes; with --job, type 3 follows that print job\n"
      "  spooljob PRINTER  the printer's print queue window (PrDisplaySpoolJob)\n"
      "  url PRINTER --category N [--extra TEXT] [--size BYTES]\n"
      "                    a shop or support link of the printer (PrGetGoVelmoUrl): result, size, url\n"
      "  package PRINTER INK L|E  the package pop-up of ink INK (two digits), low or used up\n"
      "                    (PrPackagePopUp) until it closes\n"
      "  prefs PRINTER     the monitoring preferences (PrStartPreference), until they close\n"
      "  docprops PRINTER  the printing preferences, stored as the printer's defaults (PrDocumentProperties)\n"
      "  entryicon PRINTER the question whether the printer gets its tray icon (PrEntryIconDlg)\n"
      "  iconinstall DRIVER [--printer P]  tray agents of the driver's printers after an installation\n"
      "                    (PrIconInstall)\n"
      "  genuine PRINTER [--ansi] [--size N]  the genuine-cartridge check (PrCheckGenuineCartridgeW, or A),\n"
      "                    with a detail buffer of N bytes (default: the detail's size)\n",
      stderr);
  // Commands return this as the process exit code through wmain.
  return 2;
}

int Fail(const std::wstring& message) {
  // The message is converted to UTF-8 for the narrow stream; no JSON is printed, unlike the send
  // command's own failures.
  std::fprintf(stderr, "stmctl: %s\n", ToUtf8(message).c_str());
  return 1;
}

// Used for --type, --job and --option: i enters on the option name and leaves on its value, so the
// caller's loop increment moves past both.
bool ReadNumberOption(int argc, wchar_t** argv, int& i, long low, long high, long& value) {
  // A missing value fails without moving i.
  if (i + 1 >= argc) return false;
  wchar_t* end = nullptr;
  // Base 10 only: "0x10" stops at the x and fails, and "5" for --type passes the parse but fails
  // the range 1 to 4.
  value = std::wcstol(argv[++i], &end, 10);
  // Anything after the digits, such as 12a, leaves end on the a and fails.
  return end != nullptr && *end == L'\0' && value >= low && value <= high;
}

// Writes the bytes as they are, then a newline, so each JSON object is one line; the flush makes
// every line reach a pipe at once, which matters for commands that print a line per step while
// running.
void PrintJson(const std::string& json) {
  std::fwrite(json.data(), 1, json.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Wide entry point so printer names outside the ANSI code page reach the commands intact.
int wmain(int argc, wchar_t** argv) {
  // Without a command name there is nothing to dispatch.
  if (argc < 2) return Usage();
  const wchar_t* command = argv[1];
  // Matching is exact and case-sensitive; each command gets the arguments after its name, e.g.
  // stmctl query P gives CmdQuery argc 1 with argv[0] P.
  if (wcscmp(command, L"query") == 0) return CmdQuery(argc - 2, argv + 2);
  if (wcscmp(command, L"decode") == 0) return CmdDecode(argc - 2, argv + 2);
  if (wcscmp(command, L"regdefault") == 0) return CmdRegDefault(argc - 2, argv + 2);
  if (wcscmp(command, L"send") == 0) return CmdSend(argc - 2, argv + 2);
  if (wcscmp(command, L"cmdline") == 0) return CmdCmdLine(argc - 2, argv + 2);
  if (wcscmp(command, L"monitor") == 0) return CmdMonitor(argc - 2, argv + 2);
  if (wcscmp(command, L"log") == 0) return CmdLog(argc - 2, argv + 2);
  if (wcscmp(command, L"tray") == 0) return CmdTray(argc - 2, argv + 2);
  if (wcscmp(command, L"view") == 0) return CmdView(argc - 2, argv + 2);
  if (wcscmp(command, L"spooljob") == 0) return CmdSpoolJob(argc - 2, argv + 2);
  if (wcscmp(command, L"url") == 0) return CmdUrl(argc - 2, argv + 2);
  if (wcscmp(command, L"package") == 0) return CmdPackage(argc - 2, argv + 2);
  if (wcscmp(command, L"prefs") == 0) return CmdPrefs(argc - 2, argv + 2);
  if (wcscmp(command, L"docprops") == 0) return CmdDocProps(argc - 2, argv + 2);
  if (wcscmp(command, L"entryicon") == 0) return CmdEntryIcon(argc - 2, argv + 2);
  if (wcscmp(command, L"iconinstall") == 0) return CmdIconInstall(argc - 2, argv + 2);
  if (wcscmp(command, L"genuine") == 0) return CmdGenuine(argc - 2, argv + 2);
  // An unknown command name prints usage and exits with 2.
  return Usage();
}
