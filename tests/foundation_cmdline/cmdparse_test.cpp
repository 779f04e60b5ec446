// The option tokenizer and the option record, without files or spooler.
#include <gtest/gtest.h>

#include <string>

#include "foundation/cmdline.h"

namespace {

// index is the zero-based option number to fetch. result is GetOptionAt's answer: the argument
// length in characters, 0 for none, or -1 for no such option or a malformed one.
struct TokenCase {
  const wchar_t* label;
  std::wstring text;
  int index;
  int result;
  const wchar_t* name;
  std::wstring argument;
};

std::wstring Repeat(wchar_t c, size_t count) { return std::wstring(count, c); }

class Tokenizer : public ::testing::TestWithParam<TokenCase> {};

TEST_P(Tokenizer, ReturnsNameArgumentAndLength) {
  const TokenCase& c = GetParam();
  SCOPED_TRACE(c.label);
  CCmdLineInfo info(c.text.c_str());
  // Both outputs start as "stale", so the -1 cases prove that GetOptionAt clears name and
  // argument.
  std::wstring name = L"stale", argument = L"stale";
  EXPECT_EQ(c.result, info.GetOptionAt(c.index, name, argument));
  EXPECT_EQ(c.name, name);
  EXPECT_EQ(c.argument, argument);
}

// In the length form the argument is exactly N characters after the opening quote, whatever they
// are. For "/P8" that is a " b / c \n d ", which is 8 characters, and "/R" becomes option 1. A
// missing closing quote or a length past the end still returns the length but gives an empty
// argument. Arguments of 260 characters are malformed in either form.
const TokenCase kTokenCases[] = {
    {L"quoted", L"/P \"Sample Inkjet Local\"", 0, 19, L"P", L"Sample Inkjet Local"},
    {L"no blank before the quote", L"/P\"Sample Inkjet Local\"", 0, 19, L"P", L"Sample Inkjet Local"},
    {L"length form", L"/P19 \"Sample Inkjet Local\"", 0, 19, L"P", L"Sample Inkjet Local"},
    {L"length form holds quotes, slashes, line feeds", L"/P8 \"a\"b/c\nd\"\"/R", 0, 8, L"P", L"a\"b/c\nd\""},
    {L"after a length-form argument", L"/P8 \"a\"b/c\nd\"\"/R", 1, 0, L"R", L""},
    {L"quote tracking paused after a length", L"/P3 \"a\"b\" /O \"x/y\" /M", 2, 0, L"M", L""},
    {L"no separator", L"/R/I", 1, 0, L"I", L""},
    {L"blank and line feed separators", L"/R \n\t/SPL\n", 1, 0, L"SPL", L""},
    {L"slash inside quotes is no option", L"/D \"a/b\" /O", 1, 0, L"O", L""},
    {L"flag with an argument", L"/SPL \"x\"", 0, 1, L"SPL", L"x"},
    {L"lower-case name kept as written", L"/p \"x\"", 0, 1, L"p", L"x"},
    {L"empty argument", L"/P \"\" /R", 0, 0, L"P", L""},
    {L"missing closing quote at the end", L"/P \"abc", 0, 3, L"P", L""},
    {L"length beyond the end of the text", L"/P9 \"abc", 0, 9, L"P", L""},
    {L"length without opening quote is malformed", L"/P3\n/O \"abc\"", 0, -1, L"", L""},
    {L"no option with that index", L"/R", 1, -1, L"", L""},
    {L"plain text holds no option", L"statrun.exe", 0, -1, L"", L""},
    {L"text ends at a zero character", std::wstring(L"/R\0/I", 5), 1, -1, L"", L""},
    {L"259 characters fit", L"/P \"" + Repeat(L'x', 259) + L"\"", 0, 259, L"P", Repeat(L'x', 259)},
    {L"260 characters are malformed", L"/P \"" + Repeat(L'x', 260) + L"\"", 0, -1, L"", L""},
    {L"260 characters in the length form", L"/P260 \"" + Repeat(L'x', 260) + L"\"", 0, -1, L"", L""},
};

INSTANTIATE_TEST_SUITE_P(Cases, Tokenizer, ::testing::ValuesIn(kTokenCases));

// A 100-character name comes back cut to 79 characters, and its quoted argument "v" is still
// found.
TEST(Tokenizer, CutsNamesAt79Characters) {
  std::wstring text = L"/" + Repeat(L'N', 100) + L" \"v\"";
  CCmdLineInfo info(text.c_str());
  std::wstring name, argument;
  EXPECT_EQ(1, info.GetOptionAt(0, name, argument));
  EXPECT_EQ(Repeat(L'N', 79), name);
  EXPECT_EQ(L"v", argument);
}

CCmdLineFields Parse(const std::wstring& text) {
  CCmdLineFields fields;
  cmdparse::ApplyOptions<wchar_t>(fields, text, true);
  return fields;
}

// Every option on one line lands in its own field. Lower-case "/p" still sets the printer, "/EF
// \"HKLM\"" gives 2 and "/HWND \"77\"" gives 77. No option touches m_szTempDir or m_szOutFile.
TEST(OptionRecord, EveryOptionReachesItsField) {
  CCmdLineFields f = Parse(
      L"/p \"p\" /D \"d\" /O \"o\" /M \"m\" /R /S /E /C /U /J \"j\" /VEM \"vem\" /I /EF \"HKLM\" /SPL /HWND \"77\" "
      L"/DP /A /T \"t\" /L \"l\" /N \"n\" /IC \"ic\" /CN \"cn\" /ASMRT /TC \"tc\" /PPOP /X \"x\" /PS \"ps\" /BSR "
      L"/RP \"rp\" /TD /FU \"V_S1.tmp\"");
  EXPECT_EQ(L"p", f.m_szPrinterName);
  EXPECT_EQ(L"d", f.m_szDriverName);
  EXPECT_EQ(L"o", f.m_szPortName);
  EXPECT_EQ(L"m", f.m_szModelID);
  EXPECT_EQ(L"V_S1.tmp", f.m_szCmdFile);
  EXPECT_EQ(L"j", f.m_szJob);
  EXPECT_EQ(L"vem", f.m_szVem);
  EXPECT_EQ(L"t", f.m_szT);
  EXPECT_EQ(L"l", f.m_szL);
  EXPECT_EQ(L"n", f.m_szN);
  EXPECT_EQ(L"ic", f.m_szIC);
  EXPECT_EQ(L"cn", f.m_szCN);
  EXPECT_EQ(L"tc", f.m_szTC);
  EXPECT_EQ(L"x", f.m_szX);
  EXPECT_EQ(L"ps", f.m_szPS);
  EXPECT_EQ(L"rp", f.m_szRP);
  EXPECT_EQ(2, f.m_IconFrom);
  EXPECT_EQ(77, f.m_hWndCaller);
  for (int32_t flag : {f.m_fRemove, f.m_fS, f.m_fE, f.m_fC, f.m_fU, f.m_fIconInstall, f.m_fSpool, f.m_fDP, f.m_fA,
                       f.m_fAsmrt, f.m_fPpop, f.m_fBsr, f.m_fTD})
    EXPECT_EQ(1, flag);
  EXPECT_TRUE(f.m_szTempDir.empty());
  EXPECT_TRUE(f.m_szOutFile.empty());
}

// Only exact upper-case "HKCU" and "HKLM" set m_IconFrom, to 1 and 2. "/HWND" reads a signed
// leading number, stops at the first non-digit, caps overflow at INT32_MAX and takes an empty text
// as 0.
TEST(OptionRecord, RunEntryOriginAndCallerWindow) {
  struct Case {
    std::wstring text;
    int32_t iconFrom;
    int32_t hwnd;
  } cases[] = {
      {L"/EF \"HKCU\"", 1, 0},
      {L"/EF \"HKLM\"", 2, 0},
      {L"/EF \"HKCR\"", 0, 0},
      {L"/EF \"hkcu\"", 0, 0},
      {L"/EF", 0, 0},
      {L"/HWND \"-2\"", 0, -2},
      {L"/HWND \"123abc\"", 0, 123},
      {L"/HWND \"99999999999\"", 0, INT32_MAX},
      {L"/HWND \"\"", 0, 0},
  };
  for (const auto& c : cases) {
    CCmdLineFields f = Parse(c.text);
    EXPECT_EQ(c.iconFrom, f.m_IconFrom) << c.text;
    EXPECT_EQ(c.hwnd, f.m_hWndCaller) << c.text;
  }
}

TEST(OptionRecord, MalformedOptionEndsTheParse) {
  // "/D3" followed by a line feed has no opening quote and is malformed. The parse stops there:
  // "/R" and "/P" before it stay, while "/D", "/O" and "/I" are lost.
  CCmdLineFields f = Parse(L"/R /P \"kept\" /D3\n/O \"lost\" /I");
  EXPECT_EQ(1, f.m_fRemove);
  EXPECT_EQ(L"kept", f.m_szPrinterName);
  EXPECT_EQ(L"", f.m_szDriverName);
  EXPECT_EQ(L"", f.m_szPortName);
  EXPECT_EQ(0, f.m_fIconInstall);
}

TEST(OptionRecord, LaterOptionsOverrideAndUnknownNamesAreIgnored) {
  // Names must match whole: "/ZZ" and "/PRINTER" set nothing. The second "/P" replaces the first.
  CCmdLineFields f = Parse(L"/P \"first\" /ZZ \"x\" /P \"second\" /PRINTER \"y\"");
  EXPECT_EQ(L"second", f.m_szPrinterName);
}

// SetOption accepts names in either case. A null argument stores an empty value or sets a flag,
// and "FU" is ignored.
TEST(OptionRecord, SetOptionStoresAnAbsentArgumentAsEmpty) {
  CCmdLineInfo info;
  info.SetOption(L"p", L"Sample");
  info.SetOption(L"spl", nullptr);
  EXPECT_EQ(L"Sample", info.m_szPrinterName);
  EXPECT_EQ(1, info.m_fSpool);
  info.SetOption(L"P", nullptr);
  EXPECT_EQ(L"", info.m_szPrinterName);
  info.SetOption(L"FU", L"V_S1.tmp");
  EXPECT_EQ(L"", info.m_szCmdFile) << "/FU belongs to the parser";
}

}  // namespace
