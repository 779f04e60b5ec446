// The status window when the printer does not answer as it should: the
// grace period after opening, a driver that wants communication errors shown
// at once, the library's state messages, and a reply that does not decode.
// The virtual printer's faults make the failures; the window's journal of
// handled results shows what each result left on screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/statuswindow/detail.h"
#include "core/statuswindow/statusres.h"
#include "foundation/settings.h"
#include "tests/statuswindow_detail/detail_fixture.h"

namespace detailtest {
namespace {

using DetailComm = CDetailTest;

// A status read that failed (result -1).
bool IsFailedRead(const CHandled& h) { return IsStatusRead(h) && static_cast<int>(h.param) == -1; }
// A result of the model check (the device ID) that failed.
bool IsFailedModelCheck(const CHandled& h) {
  return h.message == WM_RESULT_QVDEVICEID && static_cast<int>(h.param) == -1;
}

// A status read that fails (not the hard failure): result -1.
constexpr char kStatusReadFails[] = "Fault.QvGetStatus = -5\r\n";

TEST_F(DetailComm, CommunicationErrorsShowAsSearchingDuringTheGracePeriodOrAtOnceWhenTheDriverWantsThem) {
  struct Case {
    const char* what;
    const char* printer;
    const char* modelLines;
    int first;  // what the first failure shows
    int last;   // and the failures once the grace period is over
  } cases[] = {
      {"grace period of 6 s", "Detail Grace Test", "CommErrDisableTime=6000\r\n", kStatusSearching, kStatusCommError},
      {"EnableGetStatusErr=1", "Detail Shown Error Test", "CommErrDisableTime=6000\r\nEnableGetStatusErr=1\r\n",
       kStatusCommErrorShown, kStatusCommErrorShown},
  };
  ASSERT_NE(TitleOfStatus(kStatusSearching), TitleOfStatus(kStatusCommError));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDetailPrinter printer(c.printer, PrinterSetup{c.modelLines, "", "", "", ""});
    ASSERT_TRUE(printer.Ok());
    stmtest::ScopedScenario scenario(printer.Section(ReadyReply(), kStatusReadFails));
    CWindowRun run(printer, STM_DLGTYPE_DETAIL);
    HWND window = run.Window();
    ASSERT_NE(nullptr, window);
    const std::wstring last = TitleOfStatus(c.last);
    ASSERT_TRUE(run.WaitForHandled([&](const CHandled& h) { return IsFailedRead(h) && h.title == last; }, 1, 0, 30000));
    // The title each failed read left on screen, in order.
    std::vector<std::wstring> shown;
    for (const CHandled& h : run.Handled())
      if (IsFailedRead(h)) shown.push_back(h.title);

    EXPECT_EQ(TitleOfStatus(c.first), shown.front());
    // Searching only ever before the error, never after it.
    const auto firstLast = std::find(shown.begin(), shown.end(), last);
    EXPECT_TRUE(std::all_of(firstLast, shown.end(), [&](const std::wstring& t) { return t == last; }));
    run.Close();
  }
}

TEST_F(DetailComm, LibraryStateMessagesShowOnceWhenTheLibraryCannotBeUsed) {
  CDetailPrinter printer("Detail Library State Test");
  ASSERT_TRUE(printer.Ok());
  CScopedMachineDword replaced(kStmCommonKey, L"RST_FREPLACE", 1);
  CScopedMachineDword inUse(kStmCommonKey, L"ERR_QVAPIINUSE", 0);
  CScopedMachineDword others(kStmCommonKey, L"ERR_OTHERS", 1);
  // A device ID without a model: the library is not usable for the printer.
  stmtest::ScopedScenario scenario("[" + printer.AnsiPrinter() +
                                   "]\r\nDeviceID = MFG:SAMPLE;CLS:PRINTER;\r\nChannels = 0x10000005:0x0007\r\n");
  CWindowRun run(printer, STM_DLGTYPE_DETAIL);

  auto boxWithText = [&](UINT id) {
    wchar_t text[512] = {};
    LoadStringW(gui::SampleResources(), id, text, 512);
    HWND box = nullptr;
    WaitFor([&] {
      box = MessageBoxOfThread(run.ThreadId());
      if (box == nullptr) return false;
      const std::vector<std::wstring> texts = ChildTexts(box);
      return std::find(texts.begin(), texts.end(), std::wstring(text)) != texts.end();
    });
    return box;
  };
  HWND first = boxWithText(IDS_QVAPI_REPLACED);
  ASSERT_NE(nullptr, first) << "string 1233 first";
  PostMessageW(first, WM_COMMAND, IDOK, 0);
  HWND last = boxWithText(IDS_QVAPI_OTHERS);
  ASSERT_NE(nullptr, last) << "then string 1235; 1234 is switched off";
  PostMessageW(last, WM_COMMAND, IDOK, 0);

  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(run.WaitForHandled(IsFailedModelCheck, 3)) << "the printer polled on";
  EXPECT_EQ(nullptr, MessageBoxOfThread(run.ThreadId())) << "the messages show once per window";
  EXPECT_TRUE(WaitForTitle(window, kStatusCommError));
  run.Close();
}

TEST_F(DetailComm, AReplyThatDoesNotDecodeShowsAnUnknownStatus) {
  CDetailPrinter printer("Detail Bad Reply Test");
  ASSERT_TRUE(printer.Ok());
  stmtest::ScopedScenario scenario(printer.Section(PaperJamReply()));
  CWindowRun run(printer, STM_DLGTYPE_DETAIL);
  HWND window = run.Window();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitForTitle(window, 6));

  // The header, then a field whose length runs past the reply.
  scenario.Update(printer.Section("\"@BDC ST2\" 0D 0A 05 00 01 7F 04"));
  EXPECT_TRUE(WaitForTitle(window, 0)) << "not decoded: a status made from nothing";
  EXPECT_EQ(2, ShownType(window));

  scenario.Update(printer.Section(ReadyReply()));
  EXPECT_TRUE(WaitForTitle(window, 1)) << "a good reply shows again";
  run.Close();
}

}  // namespace
}  // namespace detailtest
