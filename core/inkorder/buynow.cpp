// Opening the shop link (buynow.h).
#include "core/inkorder/buynow.h"

#include "core/inkorder/govelmourl.h"
#include "core/inkorder/inkorderconfig.h"
#include "core/inkorder/inkorderres.h"
#include "core/inkorder/linklookup.h"
#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"
#include "foundation/resstring.h"
#include "foundation/weblink.h"

namespace {

// Window caption used when the resource library has no caption string of its own.
constexpr wchar_t kDefaultCaption[] = L"Online Ink Purchase Utility";
// Asked when the resource library lacks its own question.
constexpr wchar_t kDefaultQuestion[] = L"Open the online store to buy ink for this printer?";

bool UserConfirms(HWND owner) {
  const CBaseInfo& info = BaseInfo();
  // The model's section of the model data file can turn the question off: only a stored 0 skips
  // it, and an absent key reads as 1, so the user is asked.
  if (GetPrivateProfileIntW(info.m_szModelID, L"BuyInkMsgDlg", 1, info.m_szModelDataFile) == 0) return true;
  std::wstring question = LoadResourceString(info.m_hResourceInstance, IDS_IO_BUY_QUESTION);
  std::wstring caption = LoadResourceString(info.m_hResourceInstance, IDS_IO_CAPTION);
  if (question.empty()) question = kDefaultQuestion;
  if (caption.empty()) caption = kDefaultCaption;
  // Only the OK button counts as consent; Cancel, or closing the box, returns false.
  const int answer = MessageBoxW(owner, question.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONINFORMATION);
  // Once the modal box has closed, the owner is invalidated with erase and painted at once, so the
  // area the box covered is redrawn now rather than at the next paint.
  if (owner != nullptr) {
    InvalidateRect(owner, nullptr, TRUE);
    UpdateWindow(owner);
  }
  return answer == IDOK;
}

}  // namespace

bool OpenBuyNowURL(HWND owner, const std::wstring& extra) {
  CTraceScope trace(L"OpenBuyNowURL");
  const CBaseInfo& info = BaseInfo();
  std::wstring shop;
  // A missing, empty or over-long shop link ends here, before the user is asked anything.
  if (!GetNewInkOrderURL(L"INK_OrderURL", info.m_szDriverName, shop)) {
    trace.Write(L"no shop link\n");
    return false;
  }
  std::wstring link;
  // The marker value sends the lookup to the driver's URL library. The library receives `extra` as
  // its additional text instead of having it appended here.
  if (shop == kGoVelmoLink) {
    // The library forms the whole link, the ink status included.
    if (!CGoVelmoUrl::GetGoVelmoUrl(info.m_szPrinterName, info.m_szDriverName,
                                    static_cast<DWORD>(LinkCategory::kInkOrder), extra, link)) {
      trace.Write(L"no link from the URL library\n");
      return false;
    }
  } else {
    // Otherwise the resource prefix, the shop value and `extra` are joined in that order, with no
    // separator added. For example, shop "S" and extra "E" give prefix + "SE".
    link = LoadResourceString(info.m_hResourceInstance, IDS_IO_SHOP_PREFIX) + shop + extra;
  }
  // The link is fully built before the question, so a user is never asked about a link that cannot
  // be formed. A refusal returns false without opening anything.
  if (!UserConfirms(owner)) return false;
  trace.Write(L"open url = %ls\n", link.c_str());
  return OpenWebAddress(owner, link);
}
