// The texts sent to other programs, byte for byte, and what a receiver reads
// back from them.
#include <gtest/gtest.h>

#include <string>

#include "foundation/cmdcatalogue.h"
#include "foundation/cmdline.h"

namespace {

// A printer name that needs the length form: blanks, a double quote, slashes.
const std::wstring kOdd = L"Pr \"1\" a/b";  // 10 characters
// The count after each value is its length in characters, which is the number the length form
// writes after the option name. For example, kPrinter gives "/P19", and kOdd (P r blank " 1 "
// blank a / b) gives "/P10".
const std::wstring kPrinter = L"Sample Inkjet Local";  // 19
const std::wstring kPort = L"PORTS_LOCAL";             // 11
const std::wstring kDriver = L"Sample Inkjet Driver";  // 20
const std::wstring kModel = L"SX-100";                 // 6
const std::wstring kTraylet = L"C:\\Program Files\\Tesk\\traylet.exe";

// label names the case in the failure message. actual is built while the array is initialized, so
// every builder runs before the first comparison.
struct TextCase {
  const char* label;
  std::wstring actual;
  std::wstring expected;
};

// The formats differ from one receiver to the next, and the expected strings pin each one down.
// Some options use the length form ("/P19") and others don't ("/P", "/M"). Some texts end with a
// line feed, a blank or nothing. The traylet line with the icon off has two blanks before "/R". A
// true last argument adds "/R".
TEST(CommandTexts, MatchTheirFormatsExactly) {
  const TextCase cases[] = {
      {"command file command line", CmdLineWithFile(L"C:\\a b\\statrun.exe", L"C:\\t\\V_S1.tmp"),
       L"C:\\a b\\statrun.exe /FU \"C:\\t\\V_S1.tmp\""},
      {"tray status entry", CmdTextTrayStatus(kOdd, kPort, kModel),
       L"/P10 \"Pr \"1\" a/b\"\n/O11 \"PORTS_LOCAL\"\n/M6 \"SX-100\"\n"},
      {"tray preferences entry", CmdTextTrayPreferences(kPrinter, kPort, kModel),
       L"/P19 \"Sample Inkjet Local\"\n/O11 \"PORTS_LOCAL\"\n/M6 \"SX-100\"\n/E"},
      {"tray menu program", CmdTextTrayMenuProgram(L"/U1 -x", kPrinter, kModel, kDriver, kPort),
       L"/U1 -x\n/P \"Sample Inkjet Local\"\n/M \"SX-100\"\n/D \"Sample Inkjet Driver\"\n/O \"PORTS_LOCAL\""},
      {"traylet direct, icon on", CmdLineTrayletDirect(kTraylet, kPrinter, kPort, kModel, false),
       kTraylet + L" /P19 \"Sample Inkjet Local\" /O11 \"PORTS_LOCAL\" /M \"SX-100\" "},
      {"traylet direct, icon off", CmdLineTrayletDirect(kTraylet, kOdd, kPort, kModel, true),
       kTraylet + L" /P10 \"Pr \"1\" a/b\" /O11 \"PORTS_LOCAL\" /M \"SX-100\"  /R"},
      {"Run entry", CmdRunEntryValue(kTraylet, L"C:\\t\\V_S2.tmp"),
       L"\"" + kTraylet + L"\" /FU \"C:\\t\\V_S2.tmp\" /EF \"HKCU\""},
      {"installation Run entry file", CmdTextInstallRunEntry(kOdd, kPort, kModel),
       L"/P10 \"Pr \"1\" a/b\"\n/O11 \"PORTS_LOCAL\"\n/M \"SX-100\""},
      {"installation start, icon on", CmdTextInstallStart(kPrinter, kModel, false),
       L"/P19 \"Sample Inkjet Local\"\n/M6 \"SX-100\"\n/I\n"},
      {"installation start, icon off", CmdTextInstallStart(kPrinter, kModel, true),
       L"/P19 \"Sample Inkjet Local\"\n/M6 \"SX-100\"\n/R\n/I\n"},
      {"front-end buttons", CmdTextFrontEndButtons(kOdd, kDriver, kModel, 131402),
       L"/P10 \"Pr \"1\" a/b\"\n/D20 \"Sample Inkjet Driver\"\n/M6 \"SX-100\"\n/HWND \"131402\"\n/SPL"},
      {"entry icon dialog", CmdTextEntryIconDialog(kOdd), L"/TD\n/P10 \"Pr \"1\" a/b\""},
      {"ink monitor", CmdTextInkMonitor(kPrinter, kDriver, kPort, kModel, L"L", L"03"),
       L"/PPOP\n /p\"Sample Inkjet Local\"\n /d\"Sample Inkjet Driver\"\n /o\"PORTS_LOCAL\"\n /m\"SX-100\"\n"
       L" /PS \"L\"\n /X \"03\"\n"},
      {"ink order", CmdTextInkOrder(L"AUTO20", kPrinter, kDriver, kModel, kPort, L"0C5A", L"0100", L"0103"),
       L" /A\n /T \"AUTO20\"\n /P \"Sample Inkjet Local\"\n /D \"Sample Inkjet Driver\"\n /M \"SX-100\"\n"
       L" /O \"PORTS_LOCAL\"\n/L \"0C5A\"\n/N \"0100\"\n/IC \"0103\"\n"},
      {"same-driver ink order", CmdLineSameDriverInkOrder(L"C:\\x\\ord.exe", false, L"MENU", kPrinter, kPort, kDriver, kModel),
       L"C:\\x\\ord.exe /A /T \"MENU\" /P \"Sample Inkjet Local\" /O\"PORTS_LOCAL\" /D \"Sample Inkjet Driver\" /M \"SX-100\""},
      {"same-driver smart ink order", CmdLineSameDriverInkOrder(L"ord.exe", true, L"MENU", kPrinter, kPort, kDriver, kModel),
       L"ord.exe /ASMRT /T \"MENU\" /P \"Sample Inkjet Local\" /O\"PORTS_LOCAL\" /D \"Sample Inkjet Driver\" /M \"SX-100\""},
  };
  // Every case is checked even after a mismatch, and the label tells which builder failed.
  for (const auto& c : cases) EXPECT_EQ(c.expected, c.actual) << c.label;
}

// Parses text into a fresh field record the way a receiver does, with no files or spooler
// involved. The checks below therefore see only what the text itself carries.
CCmdLineFields Read(const std::wstring& text) {
  CCmdLineFields fields;
  cmdparse::ApplyOptions<wchar_t>(fields, text, true);
  return fields;
}

// What each receiver reads back; names with quotes and slashes in the length form.
TEST(CommandTexts, ReadBackByTheReceiver) {
  // The port holds backslashes, a blank and " /x". Because "/O11" gives its length, the "/x"
  // inside it is not read as an option. "/E" sets m_fE.
  CCmdLineFields f = Read(CmdTextTrayPreferences(kOdd, L"\\\\server\\q /x", kModel));
  EXPECT_EQ(kOdd, f.m_szPrinterName);
  EXPECT_EQ(L"\\\\server\\q /x", f.m_szPortName);
  EXPECT_EQ(kModel, f.m_szModelID);
  EXPECT_EQ(1, f.m_fE);

  // The traylet path before the options has no '/' and so yields no option. The true argument puts
  // "/R" on the line, which the receiver reads as m_fRemove.
  f = Read(CmdLineTrayletDirect(kTraylet, kOdd, kPort, kModel, true));
  EXPECT_EQ(kOdd, f.m_szPrinterName);
  EXPECT_EQ(kPort, f.m_szPortName);
  EXPECT_EQ(kModel, f.m_szModelID);
  EXPECT_EQ(1, f.m_fRemove);

  // "/EF \"HKCU\"" becomes m_IconFrom 1, while the command file name lands in m_szCmdFile.
  f = Read(CmdRunEntryValue(kTraylet, L"C:\\t\\V_S2.tmp"));
  EXPECT_EQ(L"C:\\t\\V_S2.tmp", f.m_szCmdFile);
  EXPECT_EQ(1, f.m_IconFrom);

  f = Read(CmdTextInstallStart(kOdd, kModel, true));
  EXPECT_EQ(kOdd, f.m_szPrinterName);
  EXPECT_EQ(1, f.m_fRemove);
  EXPECT_EQ(1, f.m_fIconInstall);

  // A negative window value passes through "/HWND \"-5\"" and comes back as -5.
  f = Read(CmdTextFrontEndButtons(kOdd, kDriver, kModel, -5));
  EXPECT_EQ(kOdd, f.m_szPrinterName);
  EXPECT_EQ(kDriver, f.m_szDriverName);
  EXPECT_EQ(-5, f.m_hWndCaller);
  EXPECT_EQ(1, f.m_fSpool);

  f = Read(CmdTextEntryIconDialog(kOdd));
  EXPECT_EQ(1, f.m_fTD);
  EXPECT_EQ(kOdd, f.m_szPrinterName);

  // The ink monitor writes lower-case "/p", "/d", "/o" and "/m", and they still reach the same
  // fields as the upper-case names.
  f = Read(CmdTextInkMonitor(kPrinter, kDriver, kPort, kModel, L"E", L"01"));
  EXPECT_EQ(1, f.m_fPpop);
  EXPECT_EQ(kPrinter, f.m_szPrinterName);
  EXPECT_EQ(kPort, f.m_szPortName);
  EXPECT_EQ(L"E", f.m_szPS);
  EXPECT_EQ(L"01", f.m_szX);

  // "/O\"PORTS_LOCAL\"" has no blank before its quote, yet it reads back the same as the spaced
  // form.
  f = Read(CmdLineSameDriverInkOrder(L"ord.exe", true, L"AUTO10", kPrinter, kPort, kDriver, kModel));
  EXPECT_EQ(1, f.m_fAsmrt);
  EXPECT_EQ(L"AUTO10", f.m_szT);
  EXPECT_EQ(kPort, f.m_szPortName);
  EXPECT_EQ(kModel, f.m_szModelID);
}

}  // namespace
