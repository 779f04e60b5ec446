// Links by category (linklookup.h).
#include "core/inkorder/linklookup.h"

#include <cstring>

#include "core/inkorder/govelmourl.h"
#include "core/inkorder/inkorderconfig.h"
#include "core/inkorder/inkorderres.h"
#include "core/status/printerstatus.h"
#include "core/statuswindow/supportaddress.h"
#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"
#include "foundation/recordlibraries.h"
#include "foundation/resstring.h"
#include "foundation/settings.h"

namespace {

bool AskLibrary(DWORD category, const std::wstring& additional, std::wstring& link) {
  const CBaseInfo& info = BaseInfo();
  // The library is asked with the printer and driver names from the shared record, plus the full
  // category and the extra text.
  return CGoVelmoUrl::GetGoVelmoUrl(info.m_szPrinterName, info.m_szDriverName, category, additional, link);
}

// A setting's link, or the library's when the setting says so.
bool SettingOrLibrary(bool found, const std::wstring& value, DWORD category, const std::wstring& additional,
                      std::wstring& link) {
  if (!found) return false;
  // A setting equal to kGoVelmoLink defers to the library. Any other value is used as the link as
  // it stands.
  if (value == kGoVelmoLink) return AskLibrary(category, additional, link);
  link = value;
  return true;
}

bool ShopLink(DWORD category, const std::wstring& additional, const StatusRecordSource& status,
              std::wstring& link) {
  CTraceScope trace(L"ShopLink");
  std::wstring value;
  // Without a configured order link there is no shop link, and the resource library is not loaded.
  if (!GetNewInkOrderURL(L"INK_OrderURL", BaseInfo().m_szDriverName, value)) return false;
  CRecordLibraries libraries;
  if (!libraries.LoadResources(BaseInfo().m_szResourceDll)) {
    trace.Write(L"Error : resource library %ls\n", BaseInfo().m_szResourceDll);
    return false;
  }
  // Status is added only when the model data sets EnableStatUrl to 1 and the resources hold a
  // non-empty status string.
  const bool withStatus =
      GetPrivateProfileIntW(BaseInfo().m_szModelID, L"EnableStatUrl", 0, BaseInfo().m_szModelDataFile) == 1 &&
      !LoadResourceString(libraries.Resources(), kIdsInkStatusUrl).empty();
  std::optional<StatusBuff> record;
  // The status source is called only when status is wanted and a source is given. Otherwise a null
  // record is passed on.
  if (withStatus && status) record = status();
  const StatusBuff* statusRecord = record ? &*record : nullptr;

  if (value == kGoVelmoLink) {
    std::wstring statusText = withStatus ? CPrinterStatus::GetInkStatusURL(statusRecord, false) : std::wstring();
    // A leading '&' is dropped because the status text goes in front of the extra text in the
    // library request.
    if (!statusText.empty() && statusText[0] == L'&') statusText.erase(0, 1);
    return AskLibrary(category, statusText + additional, link);
  }
  // For a configured link the result is the resource prefix, then the setting, then the status
  // text.
  const std::wstring prefix = LoadResourceString(libraries.Resources(), IDS_IO_SHOP_PREFIX);
  link = prefix + value;
  if (withStatus) link += CPrinterStatus::GetInkStatusURL(statusRecord, true);
  return true;
}

}  // namespace

bool LookUpLink(DWORD category, const std::wstring& additional, const StatusRecordSource& status,
                std::wstring& link) {
  CTraceScope trace(L"LookUpLink");
  link.clear();
  const std::wstring driver = BaseInfo().m_szDriverName;
  std::wstring value;
  bool found = false;
  // Only the low byte of the category selects the case. The full category still goes to the
  // library.
  switch (static_cast<LinkCategory>(category & 0xFF)) {
    case LinkCategory::kSupport:
      value = FindSupportUrl(driver);
      // A support link that is too long is treated as if there were none.
      if (value.size() > kMaxLinkChars) value.clear();
      found = SettingOrLibrary(!value.empty(), value, category, additional, link);
      break;
    case LinkCategory::kIntroduction:
      trace.Write(L"Category : GV_CT_SINTRO\n");
      found = SettingOrLibrary(GetSmrtPurvexIntroURL(L"INK_IntroURL", driver, value), value, category, additional,
                               link);
      break;
    case LinkCategory::kSmartOrder:
      found = SettingOrLibrary(GetNewInkOrderURL(L"INK_SmartURL", driver, value), value, category, additional,
                               link);
      break;
    case LinkCategory::kInkOrder:
      found = ShopLink(category, additional, status, link);
      break;
    default:
      found = AskLibrary(category, additional, link);
      break;
  }
  // Even a found link fails when it is empty or too long. Every failure clears `link`, so callers
  // never see part of a link.
  if (found && (link.empty() || link.size() > kMaxLinkChars)) {
    trace.Write(L"Error : link of %u characters\n", static_cast<unsigned>(link.size()));
    found = false;
  }
  if (!found) link.clear();
  return found;
}

LONG CopyLinkToCaller(const std::wstring& link, DWORD* size, wchar_t* buffer) {
  if (size == nullptr) return kLinkNone;
  // The size in bytes includes the terminator: "abc" needs 8 bytes.
  const DWORD needed = static_cast<DWORD>((link.size() + 1) * sizeof(wchar_t));
  const DWORD available = *size;
  *size = needed;
  if (buffer == nullptr || available < needed) return kLinkBufferTooSmall;
  std::memcpy(buffer, link.c_str(), needed);
  return kLinkWritten;
}
