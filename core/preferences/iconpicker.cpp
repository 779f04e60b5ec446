#include "core/preferences/iconpicker.h"

#include "core/preferences/prefsres.h"

namespace {

int Mix(int a, int b) { return (a + b) / 2; }

// The list view's own image list stays ours (LVS_SHAREIMAGELISTS), so the
// holder can free it whenever the picker goes.
void ShareImageLists(HWND list) {
  const LONG_PTR style = GetWindowLongPtrW(list, GWL_STYLE);
  SetWindowLongPtrW(list, GWL_STYLE, style | LVS_SHAREIMAGELISTS);
}

}  // namespace

COLORREF CIconPicker::DisabledBackground() {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  return RGB(Mix(GetRValue(face), GetRValue(window)), Mix(GetGValue(face), GetGValue(window)),
             Mix(GetBValue(face), GetBValue(window)));
}

POINT CIconPicker::IconPosition(int k, int count, int width, int height) {
  const int gap = count > 0 ? (width - count * kIconSize) / (count + 1) : 0;
  return POINT{gap + k * (kIconSize + gap), (height - kIconSize) / 2};
}

bool CIconPicker::Attach(HWND listView, HINSTANCE iconModule, int count) {
  m_list = listView;
  m_icons.clear();
  if (m_list == nullptr) return false;
  ShareImageLists(m_list);
  m_images.Reset(ImageList_Create(kIconSize, kIconSize, ILC_COLOR32 | ILC_MASK, count, 0));
  if (!m_images) return false;
  for (int n = 0; n < count; ++n) {
    CScopedIcon icon(static_cast<HICON>(
        LoadImageW(iconModule, MAKEINTRESOURCEW(IDI_PICKER_FIRST + n), IMAGE_ICON, kIconSize, kIconSize, 0)));
    if (icon && ImageList_AddIcon(m_images.Get(), icon.Get()) >= 0) m_icons.push_back(n);
  }
  ListView_SetImageList(m_list, m_images.Get(), LVSIL_NORMAL);
  Fill();
  return true;
}

void CIconPicker::Fill() {
  ListView_DeleteAllItems(m_list);
  ListView_SetBkColor(m_list, m_enabled ? GetSysColor(COLOR_WINDOW) : DisabledBackground());
  if (!m_enabled) return;
  for (int k = 0; k < static_cast<int>(m_icons.size()); ++k) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE | LVIF_TEXT | LVIF_PARAM;
    item.iItem = k;
    item.iImage = k;
    item.pszText = const_cast<LPWSTR>(L"");
    item.lParam = m_icons[k];
    ListView_InsertItem(m_list, &item);
  }
  PlaceIcons();
  Select(m_selected);
}

// The list view may arrange its icons on its own (its first paint does);
// each paint puts them back where the picker wants them. True when one
// had to move.
bool CIconPicker::PlaceIcons() {
  RECT client{};
  GetClientRect(m_list, &client);
  const int count = ListView_GetItemCount(m_list);
  bool moved = false;
  for (int k = 0; k < count; ++k) {
    const POINT at = IconPosition(k, count, client.right, client.bottom);
    RECT icon{};
    if (ListView_GetItemRect(m_list, k, &icon, LVIR_ICON) && icon.left == at.x && icon.top == at.y) continue;
    // The position given is that of the icon's upper-left corner.
    ListView_SetItemPosition32(m_list, k, at.x, at.y);
    moved = true;
  }
  return moved;
}

void CIconPicker::SetEnabled(bool enabled) {
  if (m_list == nullptr) return;
  m_enabled = enabled;
  EnableWindow(m_list, enabled ? TRUE : FALSE);
  Fill();
  InvalidateRect(m_list, nullptr, TRUE);
}

void CIconPicker::Select(int icon) {
  m_selected = icon;
  if (m_list == nullptr || !m_enabled) return;
  for (int k = 0; k < static_cast<int>(m_icons.size()); ++k) {
    const UINT state = m_icons[k] == icon ? LVIS_SELECTED | LVIS_FOCUSED : 0;
    ListView_SetItemState(m_list, k, state, LVIS_SELECTED | LVIS_FOCUSED);
  }
}

int CIconPicker::Selected() const { return m_selected; }

int CIconPicker::Count() const { return m_list != nullptr ? ListView_GetItemCount(m_list) : 0; }

bool CIconPicker::OnNotify(const NMHDR* header, LRESULT* result) {
  if (m_list == nullptr || header->hwndFrom != m_list) return false;
  switch (header->code) {
    case LVN_ITEMCHANGED: {
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
      if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) &&
          !(change->uOldState & LVIS_SELECTED)) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = change->iItem;
        if (ListView_GetItem(m_list, &item)) m_selected = static_cast<int>(item.lParam);
      }
      InvalidateRect(m_list, nullptr, FALSE);
      *result = 0;
      return false;  // the dialog updates its preview too
    }
    case NM_CLICK:
    case NM_RCLICK:
    case NM_DBLCLK:
      // A click beside the icons takes the selection away in the list view;
      // the picker keeps its icon.
      if (reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem < 0) Select(m_selected);
      *result = 0;
      return true;
    case NM_CUSTOMDRAW: {
      const auto* draw = reinterpret_cast<const NMCUSTOMDRAW*>(header);
      if (draw->dwDrawStage == CDDS_PREPAINT) {
        PlaceIcons();
        Paint(draw->hdc);
        *result = CDRF_SKIPDEFAULT;
      } else {
        *result = CDRF_DODEFAULT;
      }
      return true;
    }
    default:
      return false;
  }
}

// Everything the control shows, on its own background: the icons where the
// list view keeps them (so clicks land on what is drawn) and the frames of
// the selected one.
void CIconPicker::Paint(HDC dc) const {
  RECT client{};
  GetClientRect(m_list, &client);
  CScopedGdiObject background(CreateSolidBrush(m_enabled ? GetSysColor(COLOR_WINDOW) : DisabledBackground()));
  FillRect(dc, &client, static_cast<HBRUSH>(background.Get()));
  if (!m_enabled) return;
  CScopedGdiObject frame(CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT)));
  for (int k = 0; k < ListView_GetItemCount(m_list); ++k) {
    RECT icon{};
    if (!ListView_GetItemRect(m_list, k, &icon, LVIR_ICON)) continue;
    LVITEMW item{};
    item.mask = LVIF_IMAGE | LVIF_PARAM;
    item.iItem = k;
    if (!ListView_GetItem(m_list, &item)) continue;
    ImageList_Draw(m_images.Get(), item.iImage, dc, icon.left, icon.top, ILD_NORMAL);
    if (static_cast<int>(item.lParam) != m_selected) continue;
    for (int f = 1; f <= kFrames; ++f) {
      RECT ring{icon.left - f, icon.top - f, icon.left + kIconSize + f, icon.top + kIconSize + f};
      FrameRect(dc, &ring, static_cast<HBRUSH>(frame.Get()));
    }
  }
}
