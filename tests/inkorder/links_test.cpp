// PrGetGoVelmoUrl of this build's monicore.dll: the links by category from
// the driver's keys and its URL library (the kit's sxurl.dll, which logs
// every call), and the size protocol of the caller's buffer.
#include <gtest/gtest.h>

#include <string>

#include "core/include/monicore.h"
#include "core/inkorder/buynow.h"
#include "foundation/baseinfo.h"
#include "foundation/recordlibraries.h"
#include "foundation/weblink.h"
#include "foundation/settings.h"
#include "tests/support/inkorder_printer.h"
#include "tests/support/program_journal.h"
#include "tests/support/address_recorder.h"
#include "tests/support/log_lines.h"
#include "tests/support/test_paths.h"

using stmtest::CInkOrderPrinter;
using stmtest::ScopedUrlLibrary;

namespace {

// The model name the expected library links below carry after their category, as in
// links.example.com/5/SX-100 Series.
constexpr wchar_t kModelName[] = L"SX-100 Series";

// Each test calls PrGetGoVelmoUrl the way an outside caller would: SetUp loads monicore.dll from
// the build's program folder and looks the function up by its exported name. The members are built
// in declaration order, so the URL library scope exists before the printer entry and is destroyed
// after it.
class InkOrderLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed printer entry ends the test here, before any module is loaded.
    ASSERT_TRUE(m_printer.Ok());
    // LOAD_WITH_ALTERED_SEARCH_PATH makes the loader look for the DLL's own dependencies in its
    // folder rather than in the test program's.
    m_module = LoadLibraryExW((stmtest::ProgramFolder() + L"monicore.dll").c_str(), nullptr,
                              LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(nullptr, m_module);
    // The pointer type comes from the header's declaration, so a change to the signature in
    // monicore.h changes this type as well.
    m_getUrl = reinterpret_cast<decltype(&PrGetGoVelmoUrl)>(GetProcAddress(m_module, "PrGetGoVelmoUrl"));
    ASSERT_NE(nullptr, m_getUrl);
  }
  // The whole support-URL tree under HKEY_LOCAL_MACHINE is removed, so subkeys written by
  // SetSupportLink cannot reach the next test. The result is ignored, so a test that wrote none
  // still tears down without error.
  void TearDown() override {
    if (m_module != nullptr) FreeLibrary(m_module);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, SupportUrlKeyPath(m_printer.Driver()).c_str());
  }

  // One call's outcome: the return code, the byte count the function leaves in its in/out size
  // argument, and the text, which is kept only on result 0.
  struct Answer {
    LONG result;
    DWORD size;
    std::wstring url;
  };
  // bufferBytes is only the size claimed to the function, while the real buffer always holds 4096
  // wide characters. A small claim therefore tests the size check without any risk of overrun.
  // withBuffer false passes a null buffer.
  Answer Ask(DWORD category, const wchar_t* extra = L"", DWORD bufferBytes = 2048, bool withBuffer = true) {
    std::wstring buffer(4096, L'\0');
    // size starts as the claimed byte count, and the function overwrites it with the size it
    // reports.
    Answer a{0, bufferBytes, L""};
    a.result = m_getUrl(m_printer.Printer().c_str(), m_printer.Driver().c_str(), m_printer.Port().c_str(),
                        m_printer.Model().c_str(), category, extra, &a.size, withBuffer ? buffer.data() : nullptr);
    // On a nonzero result the buffer is not read, so url stays empty.
    if (a.result == 0) a.url = buffer.c_str();
    return a;
  }
  // Writes TSupportURL under one subkey of the driver's support-URL key. view can add a registry
  // view flag such as KEY_WOW64_32KEY; 0 keeps the default view. Writing the same subkey again
  // overwrites the value.
  void SetSupportLink(const wchar_t* subKey, const wchar_t* link, REGSAM view = 0) {
    CRegistryKey key;
    const std::wstring path = SupportUrlKeyPath(m_printer.Driver()) + L"\\" + subKey;
    ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, path.c_str(), nullptr, kRegFullAccess | view));
    key.WriteString(L"TSupportURL", link);
  }

  // Calls() returns the lines sxurl.dll logged for each call it received.
  ScopedUrlLibrary m_library;
  CInkOrderPrinter m_printer{"Ink Order Links"};
  HMODULE m_module = nullptr;
  decltype(&PrGetGoVelmoUrl) m_getUrl = nullptr;
};

}  // namespace

// The case table sets one source for each category. Category 2 comes from the printer helper's own
// order link, 6 from the support key, 7 and 11 from link values, and 5 from the URL library.
TEST_F(InkOrderLinks, Categories) {
  m_printer.SetLinkValue(L"INK_SmartURL", L"https://smart.example.com/sx");
  m_printer.SetLinkValue(L"INK_IntroURL", L"https://intro.example.com/sx");
  SetSupportLink(L"E", L"https://support.example.com/sx");
  const struct {
    DWORD category;
    const wchar_t* url;
  } cases[] = {
      {2, L"https://shop.example.com/sx/order"},  // string 31085 in front
      {6, L"https://support.example.com/sx"},
      {7, L"https://smart.example.com/sx"},
      {0x307, L"https://smart.example.com/sx"},  // the low byte decides
      {11, L"https://intro.example.com/sx"},
      {5, L"https://links.example.com/5/SX-100 Series"},  // the URL library
  };
  // The reported size is in bytes and includes the terminating zero. For example, the smart link
  // has 28 characters, so it reports (28 + 1) * 2 = 58.
  for (const auto& c : cases) {
    const Answer a = Ask(c.category);
    EXPECT_EQ(0, a.result) << c.category;
    EXPECT_EQ(c.url, a.url) << c.category;
    EXPECT_EQ((wcslen(c.url) + 1) * 2, a.size) << c.category;
  }
  // INK_OrderURL is deleted although this test never set it, because category 2's link came from
  // the printer helper's setup.
  for (const wchar_t* name : {L"INK_OrderURL", L"INK_SmartURL", L"INK_IntroURL"}) m_printer.DeleteLinkValue(name);
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, SupportUrlKeyPath(m_printer.Driver()).c_str());
  // With every source gone, each of these categories answers 1, the result for no link. Category 5
  // is left out because its link comes from the URL library.
  for (DWORD category : {2u, 6u, 7u, 11u}) EXPECT_EQ(1, Ask(category).result) << category;
}

TEST_F(InkOrderLinks, SizeRule) {
  m_printer.SetLinkValue(L"INK_SmartURL", L"https://smart.example.com/x/12");  // 30 characters
  // A claimed 10 bytes is too small, so the result is 2 and size is set to the 62 bytes needed: 30
  // characters plus the zero, two bytes each.
  Answer a = Ask(7, L"", 10);
  EXPECT_EQ(2, a.result);
  EXPECT_EQ(62u, a.size);
  // Exactly the needed size is enough because it already counts the terminator; one byte less, as
  // in the next call, is not.
  a = Ask(7, L"", 62);
  EXPECT_EQ(0, a.result);
  EXPECT_EQ(L"https://smart.example.com/x/12", a.url);
  a = Ask(7, L"", 61);
  EXPECT_EQ(2, a.result);
  // A null buffer is answered like one that is too small, with result 2 and the needed size. A
  // caller can therefore ask for the size first.
  a = Ask(7, L"", 2048, false);
  EXPECT_EQ(2, a.result) << "no buffer";
  EXPECT_EQ(62u, a.size);
  std::wstring buffer(64, L'\0');
  // A null size pointer gives 1, the same result as no link, not -1.
  EXPECT_EQ(1, m_getUrl(m_printer.Printer().c_str(), m_printer.Driver().c_str(), m_printer.Port().c_str(),
                        m_printer.Model().c_str(), 7, L"", nullptr, buffer.data()))
      << "no size";
  DWORD size = 128;
  EXPECT_EQ(-1, m_getUrl(nullptr, m_printer.Driver().c_str(), m_printer.Port().c_str(), m_printer.Model().c_str(), 7,
                         L"", &size, buffer.data()))
      << "no printer";
  // An empty printer name with every other string null gives -1 as well.
  EXPECT_EQ(-1, m_getUrl(L"", nullptr, nullptr, nullptr, 7, nullptr, &size, buffer.data()));

  // 26 + 240 = 266 characters. Above 260 the link counts as absent, giving result 1 rather than
  // the too-small result 2.
  m_printer.SetLinkValue(L"INK_SmartURL", L"https://smart.example.com/" + std::wstring(240, L'x'));  // 266
  EXPECT_EQ(1, Ask(7).result) << "links over 260 characters are none";
}

TEST_F(InkOrderLinks, SupportLinkFromTheFirstSubKeyThatHasOne) {
  // An empty value counts as no link, so A is passed over and B answers, although C has a link
  // too.
  SetSupportLink(L"A", L"");
  SetSupportLink(L"B", L"https://support.example.com/b");
  SetSupportLink(L"C", L"https://support.example.com/c");
  EXPECT_EQ(L"https://support.example.com/b", Ask(6).url);
  // Once E has a link it answers ahead of B, so the search does not follow plain subkey order.
  SetSupportLink(L"E", L"https://support.example.com/e");
  EXPECT_EQ(L"https://support.example.com/e", Ask(6).url);
  // The marker GOVELMO in place of a link sends the lookup to the URL library, which answers with
  // its category-6 link.
  SetSupportLink(L"E", L"GOVELMO");
  EXPECT_EQ(L"https://links.example.com/6/SX-100 Series", Ask(6).url);
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, SupportUrlKeyPath(m_printer.Driver()).c_str());

  // The key is written only in the 32-bit registry view, and the function still finds it there.
  SetSupportLink(L"E", L"https://support.example.com/32", KEY_WOW64_32KEY);
  EXPECT_EQ(L"https://support.example.com/32", Ask(6).url) << "the 32-bit view";
  // These deletions name the same view, since TearDown's RegDeleteTreeW uses the default view. The
  // subkey goes first because RegDeleteKeyExW removes only keys that have no subkeys.
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (SupportUrlKeyPath(m_printer.Driver()) + L"\\E").c_str(), KEY_WOW64_32KEY, 0);
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, SupportUrlKeyPath(m_printer.Driver()).c_str(), KEY_WOW64_32KEY, 0);
}

TEST_F(InkOrderLinks, GoVelmoAsksTheUrlLibrary) {
  m_printer.SetLinkValue(L"INK_OrderURL", L"GOVELMO");
  // The library's link for category 2 is a template; it puts the model name in place of %MODEL%
  // and the caller's text in place of %EXTRA%.
  m_library.SetState("[Links]\r\n2=https://shop.example.com/%MODEL%?%EXTRA%\r\n");
  const Answer a = Ask(2, L"&ref=stmctl");
  EXPECT_EQ(0, a.result);
  EXPECT_EQ(L"https://shop.example.com/SX-100 Series?&ref=stmctl", a.url);
  const auto calls = m_library.Calls();
  // Two calls are logged: one lookup, then one free of the exact text the lookup returned. The
  // logged 50 is that text's length in characters: 24 + 1 + 13 + 1 + 11.
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ("GV_GetURLW 2 \"SX-100 Series\" \"&ref=stmctl\" => 50 \"https://shop.example.com/SX-100 Series?&ref=stmctl\"",
            calls[0]);
  EXPECT_EQ("GV_freeW \"https://shop.example.com/SX-100 Series?&ref=stmctl\"", calls[1]);

  // The log is cleared so the check below sees only the next call's lines.
  m_library.ClearCalls();
  EXPECT_EQ(0, Ask(2).result);
  EXPECT_TRUE(stmtest::AnyLineContains(m_library.Calls(), "GV_GetURLW 2 \"SX-100 Series\" (null)"))
      << "an empty additional text passes as null";
}

// What the URL library may hand back, and what comes of it.
TEST_F(InkOrderLinks, UrlLibraryAnswers) {
  // Category 3's link when the library's state has no [Links] section.
  const std::wstring link = L"https://links.example.com/3/SX-100 Series";
  const struct {
    const char* switches;
    LONG result;
  } cases[] = {
      {"", 0},
      {"Result=0\r\n", 1},
      {"Result=-3\r\n", 1},
      {"Length=5\r\n", 0},     // a length too short: the text counts up to its zero
      {"Length=9000\r\n", 0},  // too long, too
      {"NullText=1\r\n", 1},
  };
  for (const auto& c : cases) {
    // Each case replaces the library's whole state, so a switch never carries over into the next
    // case.
    m_library.SetState(std::string("[Switches]\r\n") + c.switches);
    m_library.ClearCalls();
    const Answer a = Ask(3);
    EXPECT_EQ(c.result, a.result) << c.switches;
    if (c.result == 0) {
      EXPECT_EQ(link, a.url) << c.switches;
    }
    const auto calls = m_library.Calls();
    // With NullText the library hands back no text, so there is nothing to free and only the
    // lookup is logged. Every other case, failed ones included, logs a free as well.
    const bool handedText = std::string(c.switches).find("NullText") == std::string::npos;
    EXPECT_EQ(handedText ? 2u : 1u, calls.size()) << "each text is freed: " << c.switches;
  }
  // 26 + 250 = 276 characters, over the 260 limit, so the result is 1.
  m_library.SetState("[Links]\r\n3=https://links.example.com/" + std::string(250, 'y') + "\r\n");
  EXPECT_EQ(1, Ask(3).result) << "a link over 260 characters";
}

TEST(InkOrderLinksLibrary, WithoutItsFreeFunctionTheTextIsFreedAsGlobalMemory) {
  stmtest::InkOrderSetup setup;
  // This library build has no free function. Its log therefore holds only the lookup, as checked
  // below.
  setup.urlLibrary = "sxurl_nofree.dll";
  ScopedUrlLibrary library;
  CInkOrderPrinter printer("Ink Order No Free", setup);
  ASSERT_TRUE(printer.Ok());
  HMODULE module = LoadLibraryExW((stmtest::ProgramFolder() + L"monicore.dll").c_str(), nullptr,
                                  LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(nullptr, module);
  auto getUrl = reinterpret_cast<decltype(&PrGetGoVelmoUrl)>(GetProcAddress(module, "PrGetGoVelmoUrl"));
  wchar_t buffer[300] = {};
  // The size is given in bytes: 300 wide characters make 600.
  DWORD size = sizeof buffer;
  EXPECT_EQ(0, getUrl(printer.Printer().c_str(), printer.Driver().c_str(), printer.Port().c_str(),
                      printer.Model().c_str(), 4, L"", &size, buffer));
  EXPECT_STREQ(L"https://links.example.com/4/SX-100 Series", buffer);
  const auto calls = library.Calls();
  ASSERT_EQ(1u, calls.size());
  // rfind with position 0 checks only that the line starts with this text.
  EXPECT_EQ(0u, calls[0].rfind("GV_GetURLW 4", 0));
  FreeLibrary(module);
}

// The model asks for the ink status in its shop link: one status reply of the
// printer (the virtual printer: black 20 %, colour 30 %), as text after
// the link, or before the caller's text for the URL library.
TEST(InkOrderLinksStatus, ShopLinkCarriesTheInkStatus) {
  stmtest::InkOrderSetup setup;
  // This model switch makes the shop link carry the ink status.
  setup.modelLines = "EnableStatUrl=1\r\n";
  CInkOrderPrinter printer("Ink Order Status Link", setup);
  ASSERT_TRUE(printer.Ok());
  stmtest::ScopedScenario scenario("[Ink Order Status Link]\r\nDeviceID = MFG:SAMPLE;MDL:SX-100;\r\n"
                                   "Channels = 0x10000005:0x0007\r\n"
                                   "Status = \"@BDC ST2\" 0D 0A 0C 00  01 01 04  0F 07 03 01 01 14 03 02 1E\r\n");
  ScopedUrlLibrary library;
  HMODULE module = LoadLibraryExW((stmtest::ProgramFolder() + L"monicore.dll").c_str(), nullptr,
                                  LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(nullptr, module);
  auto getUrl = reinterpret_cast<decltype(&PrGetGoVelmoUrl)>(GetProcAddress(module, "PrGetGoVelmoUrl"));
  auto ask = [&](const wchar_t* extra) {
    wchar_t buffer[512] = {};
    DWORD size = sizeof buffer;
    const LONG result = getUrl(printer.Printer().c_str(), printer.Driver().c_str(), printer.Port().c_str(),
                               printer.Model().c_str(), 2, extra, &size, buffer);
    // A nonzero result becomes readable text, so a failed comparison shows the code.
    return result == 0 ? std::wstring(buffer) : L"(result " + std::to_wstring(result) + L")";
  };
  const std::wstring link = ask(L"");
  EXPECT_EQ(0u, link.find(L"https://shop.example.com/sx/order?mdl=SX100&cc=")) << stmtest::ToAnsi(link);
  // The suffix is 21 characters long. std::min keeps substr from throwing when the link is shorter
  // than that.
  EXPECT_EQ(L"&st=2&ink1=20&ink2=30", link.substr(link.size() - std::min<size_t>(link.size(), 21)))
      << stmtest::ToAnsi(link);

  printer.SetLinkValue(L"INK_OrderURL", L"GOVELMO");
  library.SetState("[Links]\r\n2=https://shop.example.com/go?%EXTRA%\r\n");
  // With the URL library the status goes into %EXTRA% without its leading '&', followed by the
  // caller's text.
  EXPECT_EQ(L"https://shop.example.com/go?st=2&ink1=20&ink2=30&ref=x", ask(L"&ref=x"));
  FreeLibrary(module);
}

// The shop link the buy-now buttons open: none without a shop link, only
// web addresses, the caller's ink status appended.
TEST(InkOrderBuyNow, OpensOnlyWebAddresses) {
  stmtest::InkOrderSetup setup;
  setup.modelLines = "BuyInkMsgDlg=0\r\n";  // no question first
  CInkOrderPrinter printer("Ink Order Buy Now", setup);
  ASSERT_TRUE(printer.Ok());
  printer.FillRecord();
  CRecordLibraries libraries;
  // The resource library is loaded, which OpenBuyNowURL appears to need before it can run.
  ASSERT_TRUE(libraries.LoadResources(BaseInfo().m_szResourceDll));
  ScopedUrlLibrary library;
  stmtest::ScopedAddressRecorder opened;

  EXPECT_TRUE(OpenBuyNowURL(nullptr, L"?st=2"));
  ASSERT_TRUE(opened.WaitForLines(1));
  // Without the library, the caller's text is appended straight to the order link.
  EXPECT_EQ("open https://shop.example.com/sx/order?st=2", opened.Lines()[0]);

  printer.SetLinkValue(L"INK_OrderURL", L"GOVELMO");
  // A file address from the library is refused, although the library was asked, as the next line
  // shows.
  library.SetState("[Links]\r\n2=file:///C:/windows/notepad.exe\r\n");
  EXPECT_FALSE(OpenBuyNowURL(nullptr, L"?st=2"));
  EXPECT_TRUE(stmtest::AnyLineContains(library.Calls(), "GV_GetURLW 2 \"SX-100 Series\" \"?st=2\""));
  library.SetState("[Links]\r\n2=https://shop.example.com/go?%EXTRA%\r\n");
  EXPECT_TRUE(OpenBuyNowURL(nullptr, L"st=1"));
  ASSERT_TRUE(opened.WaitForLines(2));
  EXPECT_EQ("open https://shop.example.com/go?st=1", opened.Lines()[1]);

  printer.DeleteLinkValue(L"INK_OrderURL");
  // With no order link nothing opens, so the recorder still holds two lines.
  EXPECT_FALSE(OpenBuyNowURL(nullptr, L"?st=2"));
  EXPECT_EQ(2u, opened.Lines().size());
}

TEST(InkOrderBuyNow, WebAddresses) {
  const struct {
    const wchar_t* text;
    bool web;
  } cases[] = {{L"https://a.example.com", true}, {L"HTTP://a", true},  {L"http://", false},
               {L"file:///C:/x.exe", false},     {L"C:\\x.exe", false}, {L"mailto:a@example.com", false},
               {L" https://a", false},           {L"", false}};
  // The scheme is matched without regard to case but needs text after "://". A leading space or
  // any other scheme fails.
  for (const auto& c : cases) EXPECT_EQ(c.web, IsWebAddress(c.text)) << stmtest::ToAnsi(c.text);
}
