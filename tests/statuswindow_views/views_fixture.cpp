/*
 * Builds the fixture's inputs and records what the ink meters receive. SetUp points the shared
 * base info at the sample resource library before any status object is made, so step guides
 * resolve there, and loads the models file; TearDown puts the saved handle back and deletes the
 * monitoring registry key. Open rebuilds the dialog, subclasses both meters with MeterProc, and
 * only then initialises the views, so commands sent during initialisation are recorded too. Status
 * and StatusNumber turn a Reply or a status number into a status object, and Job builds the job
 * record that goes with it.
 */
#include "views_fixture.h"

#include <commctrl.h>

#include <ostream>

#include "foundation/baseinfo.h"
#include "foundation/settings.h"
#include "tests/support/test_paths.h"

namespace views_test {

namespace {
constexpr UINT_PTR kRecorderId = 0x52454344u;  // "RECD"
constexpr uint32_t kLocalChannel = 0x10000005;
}  // namespace

// Prints levels and flags only for calls that carried a block, matching what operator== compares.
std::ostream& operator<<(std::ostream& out, const MeterCall& c) {
  out << "{" << c.meterId << ", code " << c.code;
  if (c.withBlock) out << ", levels " << c.slot1 << "/" << c.slot2 << ", flags " << c.flagA << "/" << c.flagB;
  return out << "}";
}

// Field 0x02 is written only when error is not negative, and field 0x04 only when there are
// warnings. For the default inks {70, 45}, the ink field is {3, 1,0,70, 3,0,45}: a leading 3, then
// three bytes per cartridge, with kind 3 for slot 1 and kind 1 for every other slot.
Bytes Reply::Build() const {
  St2 reply;
  reply.Field(0x01, {static_cast<uint8_t>(status)});
  if (error >= 0) reply.Field(0x02, {static_cast<uint8_t>(error)});
  if (!warnings.empty()) reply.Field(0x04, warnings);
  Bytes inkEntries = {3};
  for (size_t i = 0; i < inks.size(); ++i) {
    const uint8_t kind = i == 1 ? 3 : 1;
    inkEntries.insert(inkEntries.end(), {kind, 0, inks[i]});
  }
  reply.Field(0x0F, inkEntries);
  // Job 3 named "Doc" becomes {0, 3,0,0,0, 'D','o','c'}: a zero byte, the id in little-endian
  // order, then the name with no terminator. A job id of 0 leaves the field out.
  if (jobId) {
    Bytes job = {0, static_cast<uint8_t>(jobId), static_cast<uint8_t>(jobId >> 8), static_cast<uint8_t>(jobId >> 16),
                 static_cast<uint8_t>(jobId >> 24)};
    job.insert(job.end(), jobName.begin(), jobName.end());
    reply.Field(0x19, job);
  }
  return reply.Build();
}

CProgressInfo Job(DWORD jobId, const wchar_t* document, DWORD done, DWORD total) {
  CProgressInfo info;
  info.valid = true;
  CPMJobRecord& r = info.record;
  r.dwJobId = jobId;
  r.dwParam = 1;
  // Copies at most size-1 characters, so the final element of the field is never written by this
  // call.
  wcsncpy(r.szDocument, document, std::size(r.szDocument) - 1);
  r.wPaperCodes[0] = 1;
  r.wPaperCodes[1] = 2;
  r.wPaperCodes[2] = 3;
  wcscpy(r.szMediaType, L"Plain paper");
  wcscpy(r.szPaperSize, L"A4 210 x 297 mm");
  wcscpy(r.szPaperSource, L"Rear tray");
  // Sheets and progress both get done/total; a total of 0 is what the odd-count tests use for a
  // job without a page count.
  r.dwSheets[0] = done;
  r.dwSheets[1] = total;
  r.dwProgress[0] = done;
  r.dwProgress[1] = total;
  // 95 valid seconds is what the progress band shows as "About 1 min left".
  r.dwRemainingTimeValid = 1;
  r.dwRemainingTime = 95;
  return info;
}

void ViewsTest::SetUp() {
  ASSERT_TRUE(gui::EnterTestDesktop());
  ASSERT_NE(nullptr, gui::SampleResources());
  // Status objects find their step guides in the record's resource library.
  m_savedResources = BaseInfo().m_hResourceInstance;
  BaseInfo().m_hResourceInstance = gui::SampleResources();
  m_info.Initialize((stmtest::ProgramFolder() + L"sampledriver\\sxmodels.ini").c_str());
  ASSERT_TRUE(Open(gui::SampleResources()));
}

void ViewsTest::TearDown() {
  Close();
  BaseInfo().m_hResourceInstance = m_savedResources;
  // Deleting the monitoring key keeps a DisplayTips value written by one test from deciding the
  // tip state of the next.
  RegDeleteTreeW(HKEY_CURRENT_USER, monitorKey.c_str());
}

// Any earlier dialog is closed first, so a test may call Open again with other resources or names.
bool ViewsTest::Open(HMODULE resources, const wchar_t* printer, const wchar_t* port) {
  Close();
  // The control classes are registered before the template is created, because the template
  // contains them.
  views.RegisterControlClasses(resources);
  m_dialog = std::make_unique<gui::CDialogHost>(resources, IDD_STATUS_WINDOW, RGB(255, 255, 255));
  if (!Hwnd()) return false;
  for (int id : {IDC_INK_METER_BLACK, IDC_INK_METER_COLOR})
    SetWindowSubclass(Item(id), &MeterProc, kRecorderId, reinterpret_cast<DWORD_PTR>(this));
  CViewInitData init;
  init.dataFile = stmtest::ProgramFolder() + L"sampledriver\\sxmodels.ini";
  init.modelId = L"SX-100";
  init.printerName = printer;
  init.portName = port;
  init.monitorKey = monitorKey;
  const bool ok = views.Initialize(Hwnd(), resources, init);
  Settle();
  return ok;
}

// Does nothing when no dialog exists, so TearDown may follow a test that already closed it. The
// views are stopped before their dialog is destroyed.
void ViewsTest::Close() {
  if (!m_dialog) return;
  views.Stop();
  m_dialog.reset();
  meterCalls.clear();
}

std::unique_ptr<CPrinterStatus> ViewsTest::Status(const Reply& reply, bool network) {
  const Bytes bytes = reply.Build();
  return std::unique_ptr<CPrinterStatus>(
      m_info.CreateStatusObject(kLocalChannel, bytes.data(), static_cast<int>(bytes.size()), 0, 0, network));
}

// No reply bytes: the status comes only from the number.
std::unique_ptr<CPrinterStatus> ViewsTest::StatusNumber(int number, bool network) {
  return std::unique_ptr<CPrinterStatus>(m_info.CreateStatusObject(kLocalChannel, nullptr, 0, number, 0, network));
}

// A missing control or an empty text gives an empty string; text past 1023 characters is cut.
std::wstring ViewsTest::Text(int id) const {
  wchar_t text[1024];
  const int n = GetWindowTextW(Item(id), text, 1024);
  return std::wstring(text, n > 0 ? n : 0);
}

// Reads the WS_VISIBLE style bit rather than calling IsWindowVisible, so a control counts as shown
// even while the whole dialog is hidden.
bool ViewsTest::Shown(int id) const { return (GetWindowLongW(Item(id), GWL_STYLE) & WS_VISIBLE) != 0; }

LRESULT CALLBACK ViewsTest::MeterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR data) {
  if (message == WM_USER) {
    auto* self = reinterpret_cast<ViewsTest*>(data);
    // withBlock records only whether lParam was non-zero; the slots are read only for codes other
    // than VIM_BACKGROUND.
    MeterCall call{GetDlgCtrlID(hwnd), static_cast<int>(wParam), lParam != 0};
    // Code 4 and 16 take no block; the others hand over a long block.
    if (lParam && wParam != VIM_BACKGROUND) {
      const auto* block = reinterpret_cast<const InkMeterLongBlock*>(lParam);
      call.slot1 = block->slots[0];
      call.slot2 = block->slots[1];
      call.flagA = block->flagA;
      call.flagB = block->flagB;
    }
    self->meterCalls.push_back(call);
  } else if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, &MeterProc, kRecorderId);
  }
  // Every message, WM_USER included, is passed on, so the meters still act on what they record.
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace views_test
