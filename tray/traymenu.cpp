// The tray menu's driver-defined entries: building them and drawing them
// (mainframe.h, traymenu.h).
#include "tray/traymenu.h"

#include <shellapi.h>

#include <algorithm>
#include <cwchar>

#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvaux.h"
#include "foundation/settings.h"
#include "foundation/simplelog.h"
#include "tray/mainframe.h"

namespace {

constexpr int kStockShield = 77;          // SIID_SHIELD
constexpr UINT kStockSmallIcon = 0x101;   // SHGSI_ICON | SHGSI_SMALLICON
// Where the menu shows through the driver's bitmaps.
constexpr COLORREF kBitmapKey = RGB(255, 0, 255);
// With no bitmap, text starts at 20 + kTextGap = 30 pixels; with a bitmap it starts at the
// bitmap's width + 4 + 10.
constexpr int kNoBitmapOffset = 20;
constexpr int kBitmapGap = 4;
constexpr int kTextGap = 10;

// "C:\a\tool.exe" gives "tool.exe"; a path without a slash or backslash comes back whole.
std::wstring FileNameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool Contains(const std::wstring& text, const std::wstring& part) {
  // An empty part never matches, so an empty search text cannot select an entry.
  return !part.empty() && text.find(part) != std::wstring::npos;
}

// Null when the metrics cannot be read, and the caller then measures with the context's default
// font; the caller owns the font it gets.
HFONT MenuFont() {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
  return CreateFontIndirectW(&metrics.lfMenuFont);
}

}  // namespace

std::wstring UpperCase(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// "3, 5,x,12" gives {3, 5, 12}. Blanks around a part are trimmed, and a part over nine digits is
// skipped, so _wtoi never overflows an int.
std::vector<int> ParseSeparators(const std::wstring& list) {
  std::vector<int> positions;
  size_t pos = 0;
  // pos may equal the size so a last, empty part after a trailing comma is still visited; an empty
  // list visits one empty part and yields nothing.
  while (pos <= list.size() && positions.size() < kMaxSeparators) {
    size_t comma = list.find(L',', pos);
    if (comma == std::wstring::npos) comma = list.size();
    std::wstring part = list.substr(pos, comma - pos);
    const size_t first = part.find_first_not_of(L" \t");
    const size_t last = part.find_last_not_of(L" \t");
    part = first == std::wstring::npos ? std::wstring() : part.substr(first, last - first + 1);
    if (!part.empty() && part.size() <= 9 && part.find_first_not_of(L"0123456789") == std::wstring::npos) {
      positions.push_back(_wtoi(part.c_str()));
    }
    pos = comma + 1;
  }
  return positions;
}

int Ve_SHGetStockSmallIconInfo(HDC dc, int x, int y, int width, int height) {
  using StockIconFn = HRESULT(WINAPI*)(int, UINT, SHSTOCKICONINFO*);
  // The export is looked up at run time, and -1 comes back when shell32 is not loaded or does not
  // export it.
  HMODULE shell = GetModuleHandleW(L"shell32.dll");
  auto stockIcon = shell != nullptr ? reinterpret_cast<StockIconFn>(GetProcAddress(shell, "SHGetStockIconInfo"))
                                    : nullptr;
  if (stockIcon == nullptr) return -1;
  SHSTOCKICONINFO info = {};
  info.cbSize = sizeof info;
  if (FAILED(stockIcon(kStockShield, kStockSmallIcon, &info)) || info.hIcon == nullptr) return -1;
  // The icon is inset from the bitmap's corner and drawn over the bitmap already on the menu item.
  DrawIconEx(dc, x + 5, y + 5, info.hIcon, width - 4, height - 4, 0, nullptr, DI_NORMAL);
  // The icon is ours to free; keeping it would leak one per drawing.
  DestroyIcon(info.hIcon);
  return 0;
}

// Entry 925 reads value "925" of the driver's Menu settings.
std::wstring CMainFrame::MenuCommand(UINT id) const { return DriverSetting(L"Menu", std::to_wstring(id)); }

UINT CMainFrame::InkOrderMenuId() const {
  // The file name of DepExe in upper case: "C:\x\ink.exe" becomes "INK.EXE".
  const std::wstring program = UpperCase(FileNameOf(DriverSetting(std::wstring(), L"DepExe")));
  if (program.empty()) return 0;
  const std::wstring menuKey = kDriverSettingsKey + m_szDriverName + L"\\Menu";
  CRegistryKey machine;
  // When the driver's Menu key opens in HKEY_LOCAL_MACHINE, it is read directly; otherwise each
  // command comes from DriverSetting.
  const bool fromRegistry = machine.Open(HKEY_LOCAL_MACHINE, menuKey.c_str());
  for (UINT id = kCmdDriverFirst; id <= kCmdDriverLast; ++id) {
    const std::wstring command =
        fromRegistry ? machine.ReadString(std::to_wstring(id).c_str()) : MenuCommand(id);
    const std::wstring upper = UpperCase(command);
    // The first entry whose command holds both the program name and "MENU", in any case, wins;
    // "ink.exe /menu" matches "INK.EXE". The result 0 lies outside 920 to 998, so it never equals
    // a menu id.
    if (Contains(upper, program) && Contains(upper, L"MENU")) return id;
  }
  return 0;
}

bool CMainFrame::InkOrderServiceReady() const {
  const std::wstring path = InkOrderKeyPath(m_szDriverName);
  CRegistryKey direct;
  if (direct.Open(HKEY_LOCAL_MACHINE, path.c_str())) return true;
  // The direct key is tried first; DrvAuxKeyOpens is the second way to find the same path.
  return DrvAuxKeyOpens(path);
}

void CMainFrame::AddExMenu(HMENU popup) {
  CTraceScope trace(L"CMainFrame::AddExMenu");
  // This separator always divides the fixed commands from the driver's entries, even when none
  // follow.
  AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
  const UINT inkOrder = InkOrderMenuId();
  const bool inkOrderReady = inkOrder != 0 && InkOrderServiceReady();
  const std::vector<int> separators = ParseSeparators(DriverSetting(L"Menu", L"Separators"));
  size_t nextSeparator = 0;
  int count = 0;
  for (UINT id = kCmdDriverFirst; id <= kCmdDriverLast; ++id) {
    if (MenuCommand(id).empty()) continue;
    wchar_t text[260] = {};
    if (m_hResDll) LoadStringW(m_hResDll.Get(), id, text, 260);
    // The ink-order entry is hidden when its service key is not found.
    if (id == inkOrder && !inkOrderReady) text[0] = L'\0';
    // Entries without a command or without a string in the resource library are skipped and do not
    // count.
    if (text[0] == L'\0') continue;
    ++count;
    // count is the 1-based position among shown entries, and only the next listed number is
    // compared, so the list must ascend. With "5,3" a separator comes before the fifth entry and
    // never before the third.
    if (nextSeparator < separators.size() && separators[nextSeparator] == count) {
      AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
      ++nextSeparator;
    }
    // The slot is fixed by command id, so measuring and drawing find the same item from itemID
    // alone.
    ExMenuItem& item = m_menuItems[id - kCmdDriverFirst];
    // The bitmap resource has the same number as the command; a missing one leaves a null handle
    // and no picture.
    item.bitmap.Reset(m_hBitmapSource != nullptr
                          ? LoadImageW(m_hBitmapSource, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0)
                          : nullptr);
    item.id = id;
    wcscpy(item.text, text);
    // For an owner-drawn item this pointer is stored as item data, so item.text must stay in place
    // while the menu exists.
    AppendMenuW(popup, MF_OWNERDRAW, id, reinterpret_cast<LPCWSTR>(item.text));
    SimpleLogWriteNumber(L"menu entry", static_cast<int>(id));
  }
}

// Only owner-drawn menu items 920 to 998 are measured; other controls keep their default size.
void CMainFrame::OnMeasureItem(MEASUREITEMSTRUCT& measure) {
  if (measure.CtlType != ODT_MENU || measure.itemID < kCmdDriverFirst || measure.itemID > kCmdDriverLast) return;
  const ExMenuItem& item = m_menuItems[measure.itemID - kCmdDriverFirst];
  // A display information context is enough to measure text; when it cannot be created the text
  // width counts as 0.
  CScopedDC info(CreateICW(L"DISPLAY", nullptr, nullptr, nullptr));
  SIZE size = {};
  if (info) {
    CScopedGdiObject font(MenuFont());
    HGDIOBJ old = font ? SelectObject(info.Get(), font.Get()) : nullptr;
    GetTextExtentPoint32W(info.Get(), item.text, static_cast<int>(wcslen(item.text)), &size);
    if (old != nullptr) SelectObject(info.Get(), old);
  }
  // The check mark's width and the text's, and at least the room the text
  // is drawn in: behind the bitmap and the gap.
  BITMAP bitmap = {};
  const int textOffset = item.bitmap && GetObjectW(item.bitmap.Get(), sizeof bitmap, &bitmap) != 0
                             ? bitmap.bmWidth + kBitmapGap
                             : kNoBitmapOffset;
  // With a 16-pixel bitmap, textOffset is 20, and max(check width, 30) + text width becomes the
  // width.
  measure.itemWidth = std::max(GetSystemMetrics(SM_CXMENUCHECK), textOffset + kTextGap) + size.cx;
  // Every entry gets the height of a standard menu bar row.
  measure.itemHeight = GetSystemMetrics(SM_CYMENU);
}

void CMainFrame::OnDrawItem(const DRAWITEMSTRUCT& draw) {
  if (draw.CtlType != ODT_MENU || draw.itemID < kCmdDriverFirst || draw.itemID > kCmdDriverLast) return;
  const ExMenuItem& item = m_menuItems[draw.itemID - kCmdDriverFirst];
  const bool selected = (draw.itemState & ODS_SELECTED) != 0;
  const int background = selected ? COLOR_HIGHLIGHT : COLOR_MENU;
  // The whole row is painted first, so a deselected item loses its old highlight.
  FillRect(draw.hDC, &draw.rcItem, GetSysColorBrush(background));

  int textOffset = kNoBitmapOffset;
  BITMAP bitmap = {};
  if (item.bitmap && GetObjectW(item.bitmap.Get(), sizeof bitmap, &bitmap) != 0) {
    const int x = draw.rcItem.left + kBitmapGap;
    // The bitmap is centred vertically: a 16-pixel bitmap in a 20-pixel row starts 2 pixels down.
    const int y = draw.rcItem.top + (draw.rcItem.bottom - draw.rcItem.top - bitmap.bmHeight) / 2;
    CScopedDC memory(CreateCompatibleDC(draw.hDC));
    if (memory) {
      HGDIOBJ old = SelectObject(memory.Get(), item.bitmap.Get());
      // Pixels of kBitmapKey are left out, so the menu background shows through them.
      TransparentBlt(draw.hDC, x, y, bitmap.bmWidth, bitmap.bmHeight, memory.Get(), 0, 0, bitmap.bmWidth,
                     bitmap.bmHeight, kBitmapKey);
      SelectObject(memory.Get(), old);
    }
    textOffset = bitmap.bmWidth + kBitmapGap;
    std::wstring updateName, updateFolder;
    // The shield is drawn only over an item that has a bitmap and whose command names the driver
    // update program.
    if (GetDriverUpdateExeName(updateName, updateFolder) && IsDriverUpdateMenu(draw.itemID, updateName)) {
      Ve_SHGetStockSmallIconInfo(draw.hDC, x, y, bitmap.bmWidth, bitmap.bmHeight);
    }
  }

  // The menu shares this context with other items, so the old colours are put back after drawing.
  const COLORREF oldText = SetTextColor(draw.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
  const COLORREF oldBack = SetBkColor(draw.hDC, GetSysColor(background));
  RECT text = draw.rcItem;
  text.left += textOffset + kTextGap;
  // DT_NOPREFIX shows an ampersand as itself instead of underlining the next letter.
  DrawTextW(draw.hDC, item.text, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  SetTextColor(draw.hDC, oldText);
  SetBkColor(draw.hDC, oldBack);
}
