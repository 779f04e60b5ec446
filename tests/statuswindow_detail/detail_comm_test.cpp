// The status window when the printer does not answer as it should: the
// grace period after opening, a driver that wants communication errors shown
// at once, the library's state messages, and a reply that does not decode.
// The virtual printer's faults make the failures; the trace log shows which
// status number each result became.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/status/statusinfo.h"
#include "core/statuswindow/detail.h"
#include "core/statuswindow/statusres.h"
#include "foundation/settings.h"
#include "tests/statuswindow_detail/detail_fixture.h"

namespace detailtest {
namespace {

class DetailComm : public CDetailTest {
 protected:
  // The status numbers the window chose, in order, for the results that
  // followed a line with `after` ("Reason 4, result -1": a failed status
  // read).
  std::vector<int> StatusesAfter(const std::string& after) const {
    std::vector<int> numbers;
    bool armed = false;
    for (const std::string& line : stmtest::SplitLines(trace.Text())) {
      if (line.find(after) != std::string::npos) {
        armed = true;
        continue;
      }
      const size_t at = line.find(", status ");
      if (!armed || line.find("Type ") == std::string::npos || at == std::string::npos) continue;
      numbers.push_back(std::stoi(line.substr(at + 9)));
      armed = false;
    }
    return numbers;
  }
};

// The number the status object carries for a status number the window
// chose (searching has a row of its own, numbered -1).
int ObjectNumber(int statusNumber) {
  CStatusInfo info;
  StatusClassResult result{};
  return info.ClassifyStatus(0x10000005, nullptr, 0, statusNumber, false, false, result) ? result.row.statusNumber
                                                                                         : -999;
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trace.Clear();
    CDetailPrinter printer(c.printer, PrinterSetup{c.modelLines, "", "", "", ""});
    ASSERT_TRUE(printer.Ok());
    stmtest::ScopedScenario scenario(printer.Section(ReadyReply(), kStatusReadFails));
    CWindowRun run(printer, STM_DLGTYPE_DETAIL);
    HWND window = run.Window();
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WaitForTitle(window, c.last, 30000));
    ASSERT_TRUE(WaitForCheck("Reason 4, result -1", 2));
    const std::vector<int> shown = StatusesAfter("Reason 4, result -1");
    ASSERT_FALSE(shown.empty());

    EXPECT_EQ(ObjectNumber(c.first), shown.front());
    // Searching only ever before the error, never after it.
    const auto firstLast = std::find(shown.begin(), shown.end(), ObjectNumber(c.last));
    EXPECT_TRUE(std::all_of(firstLast, shown.end(), [&](int n) { return n == ObjectNumber(c.last); }));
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
  ASSERT_TRUE(WaitForCheck("Reason 2, result -1", 3)) << "the printer polled on";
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
  ASSERT_TRUE(WaitForCheck("Status not decoded"));
  EXPECT_TRUE(WaitForTitle(window, 0)) << "a status made from nothing";
  EXPECT_EQ(2, ShownType(window));

  scenario.Update(printer.Section(ReadyReply()));
  EXPECT_TRUE(WaitForTitle(window, 1)) << "a good reply shows again";
  run.Close();
}

}  // namespace
}  // namespace detailtest
