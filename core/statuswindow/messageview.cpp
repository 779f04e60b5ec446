/*
 * Fills the message band of the status window from each printer status and job record. Initialize
 * must run first. It attaches the picture and logo controls, builds the bold title font and
 * measures the message height for both modes, which SetMode then switches between. SetViewStatus
 * reloads the title and message only when the message ID or ink facts change. It rebuilds the
 * status picture from the status category and shows the troubleshooting controls only while the
 * printer reports trouble. StatusPictureOf turns a category row into frames: a frame list from the
 * bitmap library, else from the resource library, else the ID alone as a single bitmap.
 */
#include "core/statuswindow/messageview.h"

#include <algorithm>
#include <iterator>

#include "core/consumables/inkmessage.h"
#include "core/controls/fittedtext.h"
#include "core/status/printerstatus.h"
#include "core/statuswindow/statusres.h"
#include "foundation/resstring.h"

namespace {

// A frame list resource: interval, count, then the frames (16-bit each).
bool ReadFrameList(HMODULE module, int id, CStatusPicture& out) {
  if (!module) return false;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!found) return false;
  const DWORD size = SizeofResource(module, found);
  HGLOBAL loaded = LoadResource(module, found);
  const auto* data = static_cast<const WORD*>(loaded ? LockResource(loaded) : nullptr);
  if (!data || size < 2 * sizeof(WORD)) return false;
  // Room is the number of WORDs after the two header words. The count is clamped to it, so a count
  // larger than the resource never reads past it: a 10-byte resource gives 5 words and room 3, so
  // a count of 7 copies 3 frames.
  const size_t room = size / sizeof(WORD) - 2;
  const size_t count = std::min<size_t>(data[1], room);
  if (count == 0) return false;
  out.frames.assign(data + 2, data + 2 + count);
  // An interval of 0 in the resource means the default interval.
  out.intervalMs = data[0] ? data[0] : kStatusPictureIntervalMs;
  return true;
}

std::wstring FromAnsi(std::string_view text) {
  if (text.empty()) return std::wstring();
  // The first call only measures the converted length; the second converts. When measuring fails,
  // n is 0 and the result is empty.
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// A change in any of these fields makes SetViewStatus reload the title and compose the message
// again.
bool SameFacts(const CInkMessageFacts& a, const CInkMessageFacts& b) {
  return a.messageId == b.messageId && a.inkStateBits == b.inkStateBits && a.warningBits == b.warningBits &&
         a.slotKind[0] == b.slotKind[0] && a.slotKind[1] == b.slotKind[1];
}

// Screen-pixel height. It is 0 when GetWindowRect fails, because rc starts zeroed.
int HeightOf(HWND control) {
  RECT rc{};
  GetWindowRect(control, &rc);
  return rc.bottom - rc.top;
}

}  // namespace

CStatusPicture StatusPictureOf(const StatusCategoryRow& category, HMODULE bitmapLibrary, HMODULE resources) {
  CStatusPicture picture;
  // Value 1 gates the overlay icon. When it is 0, iconId stays 0 and blink stays false.
  if (category.values[1] != 0) {
    picture.iconId = category.values[0];
    picture.blink = category.values[4] != 0;
  }
  // The animation (value 3) wins over the still picture (value 2). IDs outside 1..0xFFFF cannot be
  // a resource number, so the picture is returned without frames; for example, values 3 = 0 and 2
  // = 205 give ID 205.
  const int id = category.values[3] != 0 ? category.values[3] : category.values[2];
  if (id <= 0 || id > 0xFFFF) return picture;
  // When neither library has a frame list, the ID itself becomes the only frame, at the default
  // interval.
  if (!ReadFrameList(bitmapLibrary, id, picture) && !ReadFrameList(resources, id, picture)) picture.frames = {id};
  return picture;
}

bool CMessageView::Initialize(HWND dialog, HINSTANCE resources, const CViewInitData& init) {
  // The base Initialize collects the band's controls. Item finds only those, so it must run before
  // any Item call.
  if (!CStatusBand::Initialize(dialog, resources, init)) return false;
  m_printerName = init.printerName;
  m_bitmapLibrary = init.bitmapLibrary;
  m_picture = CPictureControl::Attach(Item(IDC_STATUS_PICTURE), init.bitmapLibrary, resources,
                                      SIZE{STATUS_PICTURE_WIDTH, STATUS_PICTURE_HEIGHT});
  m_logo = CPictureControl::Attach(Item(IDC_STATUS_LOGO), init.bitmapLibrary, resources, SIZE{LOGO_WIDTH, LOGO_HEIGHT});
  // AddAnimation stops the picture at once if the band is hidden.
  AddAnimation(m_picture.get());
  if (m_logo) m_logo->ShowBitmap(IDB_LOGO);
  // The logo is hidden when IDB_LOGO gave no frames.
  if (m_logo && m_logo->Frames().empty()) ShowControl(IDC_STATUS_LOGO, false);

  // The title: the dialog's face at 12 points, bold.
  if (HWND title = Item(IDC_STATUS_TITLE)) {
    LOGFONTW lf{};
    HGDIOBJ dialogFont = reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    // The stock GUI font is used when the dialog has no font or its LOGFONT cannot be read.
    if (!dialogFont || !GetObjectW(dialogFont, sizeof(lf), &lf)) GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    HDC screen = GetDC(nullptr);
    // A negative height asks for character height in pixels: at 96 dpi, -MulDiv(12, 96, 72) gives
    // -16.
    lf.lfHeight = -MulDiv(12, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    lf.lfWidth = 0;
    lf.lfWeight = FW_BOLD;
    m_titleFont.Reset(CreateFontIndirectW(&lf));
    if (m_titleFont) SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(m_titleFont.Get()), FALSE);
  }

  if (HWND message = Item(IDC_STATUS_MESSAGE)) {
    // The wide height reaches from the message's top to the document line's bottom: a message at
    // offset 40 and a document line at 70 with height 16 give 70 + 16 - 40 = 46.
    m_messageHeight = m_messageHeightWide = HeightOf(message);
    if (Item(IDC_STATUS_DOCUMENT))
      m_messageHeightWide = OffsetOf(IDC_STATUS_DOCUMENT) + HeightOf(Item(IDC_STATUS_DOCUMENT)) -
                            OffsetOf(IDC_STATUS_MESSAGE);
  }
  // The trouble controls start hidden; SetViewStatus shows them only while there is trouble.
  ShowControl(IDC_TROUBLE_SHOOT_BTN, false);
  ShowControl(IDC_TROUBLE_ICON, false);
  return true;
}

void CMessageView::SetMode(int mode) {
  CStatusBand::SetMode(mode);
  // Mode 2 hides the document line and stretches the message over it; any other mode restores the
  // template height. The resize is skipped when no message control was measured.
  const bool detail = mode == 2;
  ShowControl(IDC_STATUS_DOCUMENT, !detail);
  if (m_messageHeight > 0) SetControlHeight(IDC_STATUS_MESSAGE, detail ? m_messageHeightWide : m_messageHeight);
}

void CMessageView::SetViewStatus(const CPrinterStatus* status, const CProgressInfo& progress) {
  if (status) {
    // Updates come every second while a job prints; the texts (and the
    // spooler lookups of the cartridge names) only when the status changed.
    const CInkMessageFacts facts = InkMessageFactsOf(*status);
    if (!m_textsShown || status->GetMessageId() != m_messageId || !SameFacts(facts, m_facts)) {
      m_textsShown = true;
      m_messageId = status->GetMessageId();
      m_facts = facts;
      const std::wstring title = LoadResourceString(Resources(), m_messageId);
      SetDlgItemTextW(Dialog(), IDC_STATUS_TITLE, title.c_str());
      std::wstring message;
      ComposeInkMessage(facts, m_printerName.c_str(), Resources(), message);
      SetDlgItemTextW(Dialog(), IDC_STATUS_MESSAGE, message.c_str());
    }

    if (m_picture) {
      const CStatusPicture picture = StatusPictureOf(status->GetStatusCategory(), m_bitmapLibrary, Resources());
      m_picture->ShowFrames(picture.frames, picture.intervalMs);
      m_picture->SetOverlayIcon(picture.iconId, picture.blink);
      // A hidden band keeps its picture stopped after the new frames are set.
      if (!IsShown()) m_picture->Stop();
    }
    const bool trouble = status->GetTroubleType() != kTroubleNone;
    ShowControl(IDC_TROUBLE_SHOOT_BTN, trouble);
    EnableControl(IDC_TROUBLE_SHOOT_BTN, trouble);
    ShowControl(IDC_TROUBLE_ICON, trouble);
    EnableControl(IDC_TROUBLE_ICON, trouble);
  }

  // The document being printed: the job's own name, else the name the
  // printer reports.
  std::wstring document;
  // szDocument may fill its array without a terminator, so wcsnlen is bounded by the array size.
  if (progress.valid) {
    document.assign(progress.record.szDocument,
                    wcsnlen(progress.record.szDocument, std::size(progress.record.szDocument)));
  } else if (status && status->IsRecordPresent()) {
    // The printer's job name is ANSI text, converted with the system code page.
    document = FromAnsi(StatusJobName(status->GetStatusBuff()));
  }
  if (document != m_document || document.empty()) {
    m_document = document;
    SetFittedText(Item(IDC_STATUS_DOCUMENT), document);
  }
}
