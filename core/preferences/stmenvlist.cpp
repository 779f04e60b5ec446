// The notification list of the monitoring preferences: one row per
// notification the resource library offers, its state shown as a state
// image (bitmap IDB_NTFY_STATES: off, on) and as text in the second column.
// A click on a row, or Space, flips the selected rows; the states are
// stored on OK only.
#include "core/preferences/stmenvdlg.h"

#include <commctrl.h>
#include "foundation/diaglog.h"
#include "foundation/monitorkey.h"
#include "foundation/settings.h"

namespace {

constexpr COLORREF kStateMask = RGB(255, 0, 255);
constexpr int kStateImageSize = 16;

void AddColumn(HWND list, int index, const std::wstring& heading, int width) {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.pszText = const_cast<LPWSTR>(heading.c_str());
  column.cx = width;
  column.iSubItem = index;
  ListView_InsertColumn(list, index, &column);
}

}  // namespace

void CStmEnvDlg::CreateNtfyList() {
  CTraceScope trace(L"CStmEnvDlg::CreateNtfyList");
  HWND list = GetDlgItem(Hwnd(), IDC_NTFY_LIST);
  m_items.clear();

  CRegistryKey notify;
  if (!m_szMonitorKey.empty()) {
    WriteNotifyDefaults(m_szMonitorKey.c_str(), m_szModelID.c_str(), m_szDataFile.c_str());
    notify.Create(HKEY_CURRENT_USER, (m_szMonitorKey + L"\\Notify").c_str());
  }
  const int count = ParseNotifyCount(ResourceText(IDS_NTFY_COUNT));
  trace.Write(L"Notify items : %d\n", count);
  for (int k = 0; k < count; ++k) {
    CNotifyItem item;
    item.number = NotifyItemNumber(k);
    item.valueName = NotifyValueName(item.number);
    item.text = ResourceText(IDS_NTFY_FIRST + k);
    DWORD state = 0;
    if (!notify.IsOpen() || !notify.QueryDword(item.valueName.c_str(), &state)) {
      state = static_cast<DWORD>(ModelInt((L"ITEM" + item.valueName).c_str(), 0));
      if (notify.IsOpen()) notify.WriteDword(item.valueName.c_str(), state);
    }
    item.state = state == 1 ? 1 : 0;
    m_items.push_back(item);
  }
  if (list == nullptr) return;

  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
  RECT client{};
  GetClientRect(list, &client);
  const int stateWidth = client.right / 4;
  AddColumn(list, 0, ResourceText(IDS_NTFY_COLUMN0), client.right - stateWidth - GetSystemMetrics(SM_CXVSCROLL));
  AddColumn(list, 1, ResourceText(IDS_NTFY_COLUMN1), stateWidth);
  m_stateImages.Reset(ImageList_LoadImageW(m_resources.Get(), MAKEINTRESOURCEW(IDB_NTFY_STATES), kStateImageSize, 0,
                                           kStateMask, IMAGE_BITMAP, LR_CREATEDIBSECTION));
  if (m_stateImages) {
    // The list keeps using the images; the dialog frees them.
    SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) | LVS_SHAREIMAGELISTS);
    ListView_SetImageList(list, m_stateImages.Get(), LVSIL_STATE);
  }
  for (int k = 0; k < static_cast<int>(m_items.size()); ++k) {
    LVITEMW row{};
    row.mask = LVIF_TEXT | LVIF_PARAM;
    row.iItem = k;
    row.pszText = const_cast<LPWSTR>(m_items[k].text.c_str());
    row.lParam = m_items[k].number;
    const int index = ListView_InsertItem(list, &row);
    if (index >= 0) ShowItemState(index);
  }
}

// State image and second column of a row from its item.
void CStmEnvDlg::ShowItemState(int index) {
  HWND list = GetDlgItem(Hwnd(), IDC_NTFY_LIST);
  if (list == nullptr || index < 0 || index >= static_cast<int>(m_items.size())) return;
  const bool on = m_items[index].state == 1;
  ListView_SetItemState(list, index, INDEXTOSTATEIMAGEMASK(on ? 2 : 1), LVIS_STATEIMAGEMASK);
  const std::wstring text = ResourceText(on ? IDS_NTFY_ON : IDS_NTFY_OFF);
  ListView_SetItemText(list, index, 1, const_cast<LPWSTR>(text.c_str()));
}

void CStmEnvDlg::FlipSelectedItems() {
  HWND list = GetDlgItem(Hwnd(), IDC_NTFY_LIST);
  for (int index = ListView_GetNextItem(list, -1, LVNI_SELECTED); index >= 0;
       index = ListView_GetNextItem(list, index, LVNI_SELECTED)) {
    if (index >= static_cast<int>(m_items.size())) break;
    m_items[index].state = m_items[index].state == 1 ? 0 : 1;
    ShowItemState(index);
  }
}

// The model's defaults shown again (only 1 counts as on); nothing is stored.
void CStmEnvDlg::RestoreDefaults() {
  CTraceScope trace(L"CStmEnvDlg::RestoreDefaults");
  CheckDlgButton(Hwnd(), IDC_SOUND_CHECK, ModelInt(L"SoundNotifyEnable", 0) == 1 ? BST_CHECKED : BST_UNCHECKED);
  for (int index = 0; index < static_cast<int>(m_items.size()); ++index) {
    m_items[index].state = ModelInt((L"ITEM" + m_items[index].valueName).c_str(), 0) == 1 ? 1 : 0;
    ShowItemState(index);
  }
}
