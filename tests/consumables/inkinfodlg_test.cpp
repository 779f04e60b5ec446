// The cartridge information dialog on a real window, asking the virtual
// printer over its own command channel: both columns filled, the
// placeholders wherever the printer cannot be asked or does not answer,
// and the icons of the cartridges the status names.
//
// The sample printers are installed in the prefix, so the network printer's
// SNMP enterprise number comes from the sample driver's settings. The
// printer information record names no driver: the binding loads the
// QVAPI.DLL beside the test.
#include "core/consumables/inkinfodlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/consumables/inkinfores.h"
#include "foundation/baseinfo.h"
#include "foundation/resstring.h"
#include "tests/support/gui_harness.h"
#include "tests/support/message_window.h"
#include "tests/support/vprinter_fixture.h"

namespace {

namespace gui = stmtest::gui;

constexpr wchar_t kLocal[] = L"Sample Inkjet Local";
constexpr wchar_t kNetwork[] = L"Sample Inkjet Network";

const std::string kBlackReply =
    "\"@BDC PS\" 0D 0A \"ii:01;PDY:12;PDM:04;IC1:0001;IC2:0002;LOG:SXGENUINE;\" 0C";
const std::string kColourReply = "\"@BDC PS\" 0D 0A \"ii:01;PDY:11;PDM:0B;IC1:0007;IC2:0008;LOG:REFILL CO;\" 0C";

std::string Printer(const wchar_t* name, const std::string& more) {
  const bool network = std::wstring(name) == kNetwork;
  return "[" + stmtest::ToAnsi(name) + "]\nDeviceID = MFG:SAMPLE;CMD:ESCPL2,BDC" + (network ? ",D4" : "") +
         ";MDL:SX-100;\nChannels = " + (network ? "4:0x8007" : "0x10000005:0x0007") + "\n" + more;
}

std::string ChipReplies() {
  return "Reply.69 69 02 00 01 01 = " + kBlackReply + "\nReply.69 69 02 00 01 10 = " + kColourReply + "\n";
}

std::wstring DataFile() { return gui::ProgramFolder() + L"sampledriver\\sxmodels.ini"; }

HMODULE SampleBitmaps() {
  static HMODULE module = LoadLibraryExW((gui::ProgramFolder() + L"sxbmp.dll").c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  return module;
}

// What an icon shows, drawn on white at 32 x 32.
std::vector<uint32_t> IconPixels(HICON icon) {
  if (icon == nullptr) return {};
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB};
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, dib);
  PatBlt(dc, 0, 0, 32, 32, WHITENESS);
  DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
  GdiFlush();
  std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + 32 * 32);
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// The pixels of icon `id` of a library.
std::vector<uint32_t> LibraryIcon(HMODULE module, int id) {
  HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, 32, 32, 0));
  std::vector<uint32_t> pixels = IconPixels(icon);
  if (icon != nullptr) DestroyIcon(icon);
  return pixels;
}

std::wstring Text(HWND dialog, int id) {
  wchar_t text[256] = {};
  GetDlgItemTextW(dialog, id, text, 256);
  return text;
}

struct Column {
  std::wstring date, name, type, maker;
  bool operator==(const Column&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Column& c) {
  auto narrow = [](const std::wstring& w) { return std::string(w.begin(), w.end()); };
  return out << "{" << narrow(c.date) << " | " << narrow(c.name) << " | " << narrow(c.type) << " | "
             << narrow(c.maker) << "}";
}

Column ReadColumn(HWND dialog, int column) {
  if (column == 0)
    return {Text(dialog, IDC_CSIC_DATE_BLACK), Text(dialog, IDC_CSIC_NAME_BLACK), Text(dialog, IDC_CSIC_TYPE_BLACK),
            Text(dialog, IDC_CSIC_MAKER_BLACK)};
  return {Text(dialog, IDC_CSIC_DATE_COLOR), Text(dialog, IDC_CSIC_NAME_COLOR), Text(dialog, IDC_CSIC_TYPE_COLOR),
          Text(dialog, IDC_CSIC_MAKER_COLOR)};
}

std::wstring Placeholder() { return LoadResourceString(gui::SampleResources(), IDS_CSIC_PLACEHOLDER); }
Column Placeholders() { return {Placeholder(), Placeholder(), Placeholder(), Placeholder()}; }

// The printer and driver of the printer information record for one test, as
// a status window has them: the command channel takes the driver's SNMP
// enterprise number from there.
class CRecordPrinter {
 public:
  CRecordPrinter(const wchar_t* printer, const wchar_t* driver) {
    wcscpy_s(m_printer, BaseInfo().m_szPrinterName);
    wcscpy_s(m_driver, BaseInfo().m_szDriverName);
    wcscpy_s(BaseInfo().m_szPrinterName, printer);
    wcscpy_s(BaseInfo().m_szDriverName, driver);
  }
  ~CRecordPrinter() {
    wcscpy_s(BaseInfo().m_szPrinterName, m_printer);
    wcscpy_s(BaseInfo().m_szDriverName, m_driver);
  }

 private:
  wchar_t m_printer[kMaxText];
  wchar_t m_driver[kMaxText];
};

// What the dialog showed once it settled: both requests answered (or given
// up), or the channel refused.
struct Outcome {
  INT_PTR result = 0;
  Column black, colour;
  std::vector<uint32_t> blackIcon, colourIcon;  // pixels; empty without an icon
  int state = -1;
};

// Runs the dialog; a thread timer inside its loop waits until `settled`
// holds, reads the fields, saves a screenshot when named, and closes it.
class CDialogRun {
 public:
  static Outcome Run(const wchar_t* printer, const uint16_t* codes, const std::function<bool(CInkInfoDlg&)>& settled,
                     const wchar_t* screenshot = nullptr, HMODULE bitmaps = SampleBitmaps()) {
    gui::EnterTestDesktop();
    CInkInfoDlg dialog(nullptr, gui::SampleResources(), bitmaps);
    CDialogRun run{dialog, settled, screenshot};
    s_current = &run;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, &CDialogRun::Tick);
    run.m_started = GetTickCount();
    run.m_outcome.result = dialog.DoModal(DataFile().c_str(), printer, codes);
    KillTimer(nullptr, timer);
    s_current = nullptr;
    EXPECT_FALSE(dialog.IsModal());
    return run.m_outcome;
  }

 private:
  CDialogRun(CInkInfoDlg& dialog, const std::function<bool(CInkInfoDlg&)>& settled, const wchar_t* screenshot)
      : m_dialog(dialog), m_settled(settled), m_screenshot(screenshot) {}

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    CDialogRun* run = s_current;
    if (run == nullptr || run->m_done || run->m_dialog.Hwnd() == nullptr) return;
    const bool timedOut = GetTickCount() - run->m_started > stmtest::kEventLimitMs;
    if (!run->m_settled(run->m_dialog) && !timedOut) return;
    run->m_done = true;
    EXPECT_FALSE(timedOut) << "the dialog did not settle";
    EXPECT_TRUE(run->m_dialog.IsModal());
    const HWND hwnd = run->m_dialog.Hwnd();
    Outcome& o = run->m_outcome;
    o.black = ReadColumn(hwnd, 0);
    o.colour = ReadColumn(hwnd, 1);
    o.blackIcon = IconPixels(reinterpret_cast<HICON>(SendDlgItemMessageW(hwnd, IDC_CSIC_ICON_BLACK, STM_GETICON, 0, 0)));
    o.colourIcon = IconPixels(reinterpret_cast<HICON>(SendDlgItemMessageW(hwnd, IDC_CSIC_ICON_COLOR, STM_GETICON, 0, 0)));
    o.state = run->m_dialog.RequestState();
    if (run->m_screenshot != nullptr) {
      EXPECT_TRUE(gui::WaitIdle());
      gui::SaveScreenshot(gui::CaptureWindow(hwnd), run->m_screenshot);
    }
    run->m_dialog.Close();
  }

  static inline CDialogRun* s_current = nullptr;
  CInkInfoDlg& m_dialog;
  std::function<bool(CInkInfoDlg&)> m_settled;
  const wchar_t* m_screenshot;
  DWORD m_started = 0;
  bool m_done = false;
  Outcome m_outcome;
};

// Both requests have been handled.
bool BothHandled(CInkInfoDlg& d) { return d.CartridgeIndex() > 1 && d.RequestState() == CInkInfoDlg::kHandled; }
// Every text field shows something.
bool AllFilled(CInkInfoDlg& d) {
  for (int id : {IDC_CSIC_DATE_BLACK, IDC_CSIC_NAME_BLACK, IDC_CSIC_TYPE_BLACK, IDC_CSIC_MAKER_BLACK,
                 IDC_CSIC_DATE_COLOR, IDC_CSIC_NAME_COLOR, IDC_CSIC_TYPE_COLOR, IDC_CSIC_MAKER_COLOR}) {
    if (GetWindowTextLengthW(GetDlgItem(d.Hwnd(), id)) == 0) return false;
  }
  return true;
}

const Column kBlackShown{L"2018/04", L"SXI-10BK", L"Standard capacity", L"Genuine Sample ink"};
const Column kColourShown{L"2017/11", L"SXI-11CL", L"High capacity", L"REFILL CO"};

TEST(InkInfoDialog, BothColumnsFillFromTheLocalPrinter) {
  stmtest::ScopedScenario scenario(Printer(kLocal, ChipReplies()));
  stmtest::ScopedJournal journal;
  const uint16_t codes[2] = {1, 4};
  const Outcome o = CDialogRun::Run(kLocal, codes, BothHandled, L"inkinfo-filled");
  EXPECT_EQ(o.result, IDCANCEL);
  EXPECT_EQ(o.black, kBlackShown);
  EXPECT_EQ(o.colour, kColourShown);
  EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"10000005 696902000101", "10000005 696902000110"}));
  // The icons of the codes, from the bitmap library.
  ASSERT_FALSE(o.blackIcon.empty());
  EXPECT_EQ(o.blackIcon, LibraryIcon(SampleBitmaps(), 779));
  EXPECT_EQ(o.colourIcon, LibraryIcon(SampleBitmaps(), 782));
  EXPECT_NE(o.blackIcon, LibraryIcon(gui::SampleResources(), 779));
}

TEST(InkInfoDialog, TheNetworkPrinterIsAskedInSnmpFrames) {
  stmtest::ScopedScenario scenario(Printer(kNetwork, "Snmp = 1\nReply.\"st\" = \"@BDC ST2\" 0D 0A 03 00 01 01 04\n" +
                                                         ChipReplies()));
  stmtest::ScopedJournal journal;
  CRecordPrinter record(kNetwork, L"Sample Inkjet Driver");
  const Outcome o = CDialogRun::Run(kNetwork, nullptr, BothHandled);
  EXPECT_EQ(o.black, kBlackShown);
  EXPECT_EQ(o.colour, kColourShown);
  // The print server check, then the two framed requests, all on channel 4.
  const std::vector<std::string> lines = journal.Lines();
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("4 30", 0), 0u) << line;
  EXPECT_NE(lines[1].find("696902000101"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("696902000110"), std::string::npos) << lines[2];
  EXPECT_TRUE(o.blackIcon.empty());  // no codes given
}

TEST(InkInfoDialog, PlaceholdersWhereThePrinterCannotBeAskedOrDoesNotAnswer) {
  struct Case {
    const char* what;
    const wchar_t* printer;
    std::string scenario;
    Column black, colour;
    size_t sends;
  } cases[] = {
      {"no channel", kLocal, "[Somebody Else]\nChannels = 0x10000005:0x0007\n", Placeholders(), Placeholders(), 0},
      // The status request finds no answer in SNMP frames.
      {"older network form", kNetwork, Printer(kNetwork, "Snmp = 1\n" + ChipReplies()), Placeholders(),
       Placeholders(), 1},
      {"failed receive", kLocal, Printer(kLocal, "Fault.QvReceive = -10\n"), Placeholders(), Placeholders(), 2},
      {"colour not answered", kLocal, Printer(kLocal, "Reply.69 69 02 00 01 01 = " + kBlackReply + "\n"), kBlackShown,
       Placeholders(), 2},
      {"broken black answer", kLocal,
       Printer(kLocal, "Reply.69 69 02 00 01 01 = \"@BDC PS\" 0D 0A \"ii:01\"\nReply.69 69 02 00 01 10 = " +
                           kColourReply + "\n"),
       Placeholders(), kColourShown, 2},
  };
  CRecordPrinter record(kNetwork, L"Sample Inkjet Driver");
  for (const Case& c : cases) {
    stmtest::ScopedScenario scenario(c.scenario);
    stmtest::ScopedJournal journal;
    const bool empty = std::string(c.what) == "no channel";
    const Outcome o = CDialogRun::Run(c.printer, nullptr, AllFilled, empty ? L"inkinfo-empty" : nullptr);
    EXPECT_EQ(o.black, c.black) << c.what;
    EXPECT_EQ(o.colour, c.colour) << c.what;
    EXPECT_EQ(journal.Lines().size(), c.sends) << c.what;
  }
}

TEST(InkInfoDialog, AColumnWithoutAKnownCartridgeOrDateShowsPlaceholdersInThoseFields) {
  // Chip codes the data file does not list, no production date, and a
  // maker text that is not genuine.
  stmtest::ScopedScenario scenario(Printer(
      kLocal, "Reply.69 69 02 00 01 = \"@BDC PS\" 0D 0A \"ii:01;IC1:0063;IC2:0063;PDM:04;LOG:Ink Co;\" 0C\n"));
  const Outcome o = CDialogRun::Run(kLocal, nullptr, BothHandled);
  const Column expected{Placeholder(), Placeholder(), Placeholder(), L"Ink Co"};
  EXPECT_EQ(o.black, expected);
  EXPECT_EQ(o.colour, expected);
}

TEST(InkInfoDialog, IconsAreSetOncePerDialog) {
  gui::EnterTestDesktop();
  CInkInfoDlg withBitmaps(nullptr, gui::SampleResources(), SampleBitmaps());
  CInkInfoDlg withoutBitmaps(nullptr, gui::SampleResources(), nullptr);
  CInkInfoDlg withoutResources(nullptr, nullptr, nullptr);
  const uint16_t codes[2] = {0x4304, 0x7777};  // 782, and a code without an icon
  const uint16_t others[2] = {5, 5};
  EXPECT_EQ(withBitmaps.SetInkIcon(nullptr), 0);   // nothing yet: the next call tries again
  EXPECT_EQ(withBitmaps.SetInkIcon(codes), 1);
  EXPECT_EQ(withBitmaps.SetInkIcon(others), 1);    // already set
  EXPECT_EQ(withoutResources.SetInkIcon(codes), 0);
  EXPECT_EQ(withoutResources.SetInkIcon(codes), 1);  // counted as set: no further try
  EXPECT_EQ(withoutBitmaps.SetInkIcon(codes), 1);

  // Inside a running dialog without a bitmap library: the resource library's icons.
  const uint16_t codes785[2] = {0x5408, 5};
  stmtest::ScopedScenario none("[Nobody]\n");
  const Outcome o = CDialogRun::Run(kLocal, codes785, AllFilled, nullptr, nullptr);
  ASSERT_FALSE(o.blackIcon.empty());
  EXPECT_EQ(o.blackIcon, LibraryIcon(gui::SampleResources(), 785));
  EXPECT_EQ(o.colourIcon, LibraryIcon(gui::SampleResources(), 785));
}

TEST(InkIconTable, CodesToIcons) {
  struct Case {
    uint16_t code;
    int icon;
  } cases[] = {{1, 779},      {3, 779},   {11, 779}, {0x1101, 779}, {0x1140, 779}, {0x3202, 779}, {0xB101, 779},
               {10, 780},     {0xA140, 780}, {4, 782}, {0x4304, 782}, {6, 783},     {0x6210, 783}, {7, 784},
               {0x7320, 784}, {5, 785},   {0x5408, 785}, {9, 786},   {12, 787},     {13, 788},     {14, 789},
               {15, 790},     {0, 0},     {2, 0},    {8, 0},        {16, 0},       {0xFFFF, 0}};
  for (const Case& c : cases) EXPECT_EQ(InkIconFor(c.code), c.icon) << c.code;
}

}  // namespace
