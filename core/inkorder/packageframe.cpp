/*
 * Windows of the package pop-up in two forms. On initialisation a frame picks its picture from the
 * ink colour stored under the monitoring key, sets its texts, shows the picture and comes to the
 * front; any failure there ends its loop with kPackageFrameClosed before the window is shown. The
 * print button disables both buttons, asks through CConfirm and prints the picture on IDOK.
 * CMainFrame2 overrides selection, texts and commands so that picture and ink text come from the
 * library's ink table and its shop button opens a link built from the context.
 */
#include "core/inkorder/packageframe.h"

#include "core/consumables/icjpkey.h"
#include "core/inkorder/packageconfirm.h"
#include "core/inkorder/packageink.h"
#include "core/inkorder/packageprint.h"
#include "core/inkorder/packageres.h"
#include "foundation/checkedformat.h"
#include "foundation/diaglog.h"
#include "foundation/percentencode.h"
#include "foundation/resstring.h"
#include "foundation/settings.h"
#include "foundation/shellopen.h"
#include "foundation/weblink.h"

namespace {

// Colour letters are short ("BK", "CLR").
constexpr DWORD kMaxColourBytes = 16 * sizeof(wchar_t);

}  // namespace

// The public constructor uses the plain template; CMainFrame2 passes the shop template through the
// protected constructor.
CMainFrame::CMainFrame(const CPackageFrameContext& context) : CMainFrame(context, IDD_PACKAGE_POPUP) {}

CMainFrame::CMainFrame(const CPackageFrameContext& context, int templateId)
    : CDialogBase(nullptr, context.resources, templateId), m_context(context) {}

CMainFrame::~CMainFrame() = default;

INT_PTR CMainFrame::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Commands go through the virtual OnCommand so the shop form can add its button; every
      // WM_COMMAND is reported as handled.
      OnCommand(LOWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      EndLoop(kPackageFrameClosed);
      return TRUE;
    default:
      return CDialogBase::DialogProc(message, wParam, lParam);
  }
}

void CMainFrame::OnCommand(UINT id) {
  switch (id) {
    case IDOK:
    case IDCANCEL:
    case IDC_PACKAGE_CLOSE:
      EndLoop(kPackageFrameClosed);
      break;
    case IDC_PACKAGE_PRINT:
      OnPrintImage();
      break;
    default:
      break;
  }
}

void CMainFrame::OnOK() { EndLoop(kPackageFrameClosed); }

BOOL CMainFrame::OnInitDialog() {
  CTraceScope trace(L"CMainFrame::OnInitDialog");
  // The picture ID must be chosen before ShowPicture reads m_pictureId, which is why selection
  // comes first.
  if (!SelectInkInfo()) {
    trace.Write(L"error : SelectInkInfo\n");
    EndLoop(kPackageFrameClosed);
    return TRUE;
  }
  if (!SetTexts()) {
    trace.Write(L"error : LoadString\n");
    EndLoop(kPackageFrameClosed);
    return TRUE;
  }
  ShowPicture();
  // When the ink has run out, the print button starts disabled.
  if (m_context.inkEnd) EnableWindow(GetDlgItem(Hwnd(), IDC_PACKAGE_PRINT), FALSE);
  // Shown only once complete; the program that asks for it is in the
  // background, so the pop-up comes to the front.
  ShowWindow(Hwnd(), SW_SHOW);
  SetForegroundWindow(Hwnd());
  return TRUE;
}

bool CMainFrame::ReadInkColour(std::wstring& letters) const {
  CRegistryKey ink;
  const std::wstring key = IcJpInkKey(m_context.monitorKey.c_str(), m_context.inkNumber.c_str());
  // Without the ink's key below HKEY_CURRENT_USER the colour is unknown and the frame closes. A
  // key that lacks the colour value still succeeds, reading as "BK".
  if (key.empty() || !ink.Open(HKEY_CURRENT_USER, key.c_str())) return false;
  letters = ink.ReadString(kIcJpColor, L"BK", kMaxColourBytes);
  return true;
}

bool CMainFrame::SelectInkInfo() {
  CTraceScope trace(L"CMainFrame::SelectInkInfo");
  std::wstring letters;
  if (!ReadInkColour(letters)) return false;
  // PackagePictureId maps unknown letters to the black row, so any letters yield a picture ID.
  m_pictureId = PackagePictureId(letters);
  return true;
}

bool CMainFrame::SetItemString(int controlId, UINT stringId) {
  const std::wstring text = LoadResourceString(m_context.resources, stringId);
  if (text.empty()) return false;
  if (controlId == 0) SetWindowTextW(Hwnd(), text.c_str());
  else SetDlgItemTextW(Hwnd(), controlId, text.c_str());
  return true;
}

bool CMainFrame::SetTexts() {
  return SetItemString(0, IDS_PACKAGE_CAPTION) && SetItemString(IDC_PACKAGE_PRINT, IDS_PACKAGE_PRINT) &&
         SetItemString(IDC_PACKAGE_CLOSE, IDS_PACKAGE_CLOSE) && SetItemString(IDC_PACKAGE_MESSAGE, IDS_PACKAGE_MESSAGE);
}

void CMainFrame::ShowPicture() {
  // Without the bitmap library or a picture ID the picture control stays empty, but the frame
  // still opens.
  if (m_context.bitmaps == nullptr || m_pictureId == 0) return;
  m_picture.Reset(LoadImageW(m_context.bitmaps, MAKEINTRESOURCEW(m_pictureId), IMAGE_BITMAP, 0, 0,
                             LR_CREATEDIBSECTION));
  if (!m_picture) return;
  // The control keeps showing it; it stays ours and goes with the frame.
  SendDlgItemMessageW(Hwnd(), IDC_PACKAGE_PICTURE, STM_SETIMAGE, IMAGE_BITMAP,
                      reinterpret_cast<LPARAM>(m_picture.Get()));
}

void CMainFrame::OnPrintImage() {
  CTraceScope trace(L"CMainFrame::OnPrintImage");
  HWND print = GetDlgItem(Hwnd(), IDC_PACKAGE_PRINT);
  HWND close = GetDlgItem(Hwnd(), IDC_PACKAGE_CLOSE);
  // Both buttons are off while the confirmation runs, so no second print or close starts from this
  // window; they come back whatever the answer.
  EnableWindow(print, FALSE);
  EnableWindow(close, FALSE);
  CConfirm confirm(Hwnd(), m_context.resources);
  if (confirm.DoModal() == IDOK) OnPrintImageType1_2();
  EnableWindow(print, TRUE);
  EnableWindow(close, TRUE);
}

void CMainFrame::OnPrintImageType1_2() {
  CTraceScope trace(L"CMainFrame::OnPrintImageType1_2");
  // The buffer of 129 lets GetWindowTextW copy at most 128 characters plus the terminator; the
  // caption becomes the print job's name.
  wchar_t title[129] = {};
  GetWindowTextW(Hwnd(), title, 129);
  // The picture control is passed so the printing code can read the screen's DPI through it.
  PrintPackagePicture(m_context.printerName, title, m_context.bitmaps, m_pictureId,
                      GetDlgItem(Hwnd(), IDC_PACKAGE_PICTURE));
}

CMainFrame2::CMainFrame2(const CPackageFrameContext& context) : CMainFrame(context, IDD_PACKAGE_POPUP_SHOP) {}

bool CMainFrame2::SelectInkInfo() {
  CTraceScope trace(L"CMainFrame2::SelectInkInfo");
  std::wstring letters;
  if (!ReadInkColour(letters)) return false;
  // The ink table is an RCDATA resource of the package resource library; a failure at find, load
  // or lock gives a null table and the frame closes.
  HRSRC found = FindResourceW(m_context.resources, MAKEINTRESOURCEW(IDR_PACKAGE_INK_TABLE), RT_RCDATA);
  HGLOBAL loaded = found != nullptr ? LoadResource(m_context.resources, found) : nullptr;
  const void* table = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (table == nullptr) {
    trace.Write(L"error : ink table\n");
    return false;
  }
  PackageInkRecord record;
  // FindPackageInk falls back to the table's first record when no record has this ink number, so
  // this fails only when the table holds no record.
  if (!FindPackageInk(static_cast<const uint8_t*>(table), SizeofResource(m_context.resources, found),
                      PackageInkNumber(letters), &record)) {
    trace.Write(L"error : ink table empty\n");
    return false;
  }
  m_pictureId = record.bmpId;
  m_inkText = LoadResourceString(m_context.resources, record.strId);
  return true;
}

// The shop button's text is set only after all base texts succeeded, because && stops at the first
// false.
bool CMainFrame2::SetTexts() { return CMainFrame::SetTexts() && SetItemString(IDC_PACKAGE_SHOP, IDS_PACKAGE_SHOP); }

void CMainFrame2::OnCommand(UINT id) {
  if (id == IDC_PACKAGE_SHOP) OnOpenUrl();
  else CMainFrame::OnCommand(id);
}

std::wstring CMainFrame2::ShopLink() const {
  std::wstring link;
  // The template's three places are filled in this order: model ID, ink text, site number, each
  // percent-encoded before it is placed.
  if (!FormatChecked(m_context.linkTemplate,
                     {FormatArg::Text(PercentEncode(m_context.modelId)), FormatArg::Text(PercentEncode(m_inkText)),
                      FormatArg::Text(PercentEncode(m_context.siteNumber))},
                     link)) {
    return {};
  }
  // A result that is not a web address is dropped, and OnOpenUrl then opens nothing.
  return IsWebAddress(link) ? link : std::wstring();
}

void CMainFrame2::OnOpenUrl() {
  CTraceScope trace(L"CMainFrame2::OnOpenUrl");
  const std::wstring link = ShopLink();
  if (link.empty()) {
    trace.Write(L"error : shop link template\n");
    return;
  }
  const INT_PTR result = ShellOpener().OpenDocument(Hwnd(), link);
  // Results of 32 or below are taken as failure and only logged; the pop-up stays open.
  if (result <= 32) trace.Write(L"Open failed : Error = %d\n", static_cast<int>(result));
}
