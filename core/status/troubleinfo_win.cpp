// Trouble-shooting help of a status: the driver's utility library when it
// can help with this status, else a step guide of the resource library.
#include <windows.h>

#include <cwchar>
#include <vector>

#include "core/comm/qvapichannel.h"
#include "foundation/safeload.h"
#include "core/status/printerstatus.h"
#include "core/status/statustrace.h"
#include "foundation/baseinfo.h"
#include "foundation/modelfiles.h"
#include "foundation/scopedwin.h"

namespace {

using PFN_UtIsSupportTypeW = BOOL(WINAPI*)(const wchar_t* printerName, const wchar_t* driverName, int type);

constexpr int kSupportInkReplacement = 0;  // UtIsSupportTypeW: ink replacement program
constexpr int kSupportPaperJam = 4;        // UtIsSupportTypeW: paper-jam window
constexpr int32_t kStatusPaperJam = 6;
constexpr int32_t kStatusSetup = 19;

// The help for this trouble-shooting number is switched off in the model's
// language section ("TSSnnn" reads 0 or is missing). Without a language
// section nothing is switched off.
bool HelpSwitchedOff(const std::wstring& modelDataFile, int32_t troubleShootingNo, CStatusTrace& trace) {
  std::vector<CLanguageEntry> entries = ReadLanguageEntries(modelDataFile);
  const int chosen = ChooseLanguageEntry(entries, GetUserDefaultLangID());
  if (chosen < 0) return false;
  wchar_t key[32];
  swprintf(key, 32, L"TSS%03d", troubleShootingNo);
  const UINT value = GetPrivateProfileIntW(entries[chosen].section.c_str(), key, 0, modelDataFile.c_str());
  trace.Write(L"[%ls] %ls = %u\n", entries[chosen].section.c_str(), key, value);
  return value == 0;
}

// The printer's local status channel is offered and not remote, so the
// utility's programs can talk to the printer directly.
bool LocalChannelUsable(const CBaseInfo& record) {
  const bool byPort = record.m_szPrinterName[0] == L'\0';
  CQvApiChannel channel(byPort ? qvapi::kNamePort : qvapi::kNamePrinter,
                        byPort ? record.m_szPortName : record.m_szPrinterName, kChannelLocalStatus, 0x0003);
  return channel.IsSelected() && (channel.GetSelectedMode() & qvapi::kModeRemote) == 0;
}

// The utility library's choice of help; kTroubleNone when it has none.
int32_t ChooseUtilityHelp(const StatusInfoRow& row, const std::wstring& modelDataFile, CStatusTrace& trace) {
  const CBaseInfo& record = BaseInfo();
  // Without a utility library there is no choice to make, so the printer's
  // channels are not asked either.
  if (record.m_szUtilityPath[0] == L'\0') return kTroubleNone;
  CScopedModule utility(LoadModuleSafely(record.m_szUtilityPath));
  if (!utility) {
    trace.Write(L"Error : LoadLibrary %ls\n", record.m_szUtilityPath);
    return kTroubleNone;
  }
  const bool localUsable = LocalChannelUsable(record);
  trace.Write(L"Local channel usable : %d\n", localUsable ? 1 : 0);
  auto exported = [&](const char* name) { return GetProcAddress(utility.Get(), name) != nullptr; };
  auto isSupportType = reinterpret_cast<PFN_UtIsSupportTypeW>(GetProcAddress(utility.Get(), "UtIsSupportTypeW"));
  auto supports = [&](int type) -> int {  // -1: no UtIsSupportTypeW
    if (isSupportType == nullptr) return -1;
    return isSupportType(record.m_szPrinterName, record.m_szDriverName, type) != FALSE ? 1 : 0;
  };

  if (row.statusNumber == kStatusPaperJam && supports(kSupportPaperJam) == 1 && exported("WndMethodPaperJamW"))
    return kTroublePaperJamWindow;

  if (row.statusNumber == kStatusSetup && localUsable && record.m_szModelID[0] != L'\0' &&
      GetPrivateProfileIntW(record.m_szModelID, L"SetupUtility", 0, modelDataFile.c_str()) == 1)
    return exported("UtSetupfromStmW") ? kTroubleSetupProgram : kTroubleNone;

  if (localUsable && supports(kSupportInkReplacement) != 0)
    return exported("UtInkReplacementW") ? kTroubleInkReplacementProgram : kTroubleNone;
  return exported("WndInkReplacementW") ? kTroubleInkReplacementWindow : kTroubleNone;
}

}  // namespace

void CStatusInfo::SetTroubleDialogInfo(StatusClassInfo& info) const {
  CStatusTrace trace(L"CStatusInfo::SetTroubleDialogInfo");
  info.troubleType = kTroubleNone;
  info.troubleText.clear();
  info.hTroubleResource = nullptr;
  const StatusInfoRow& row = info.statusInfo;
  if (HelpSwitchedOff(m_modelDataFile, row.troubleShootingNo, trace)) return;

  if (row.troubleParam >= 0) {
    const int32_t type = ChooseUtilityHelp(row, m_modelDataFile, trace);
    if (type != kTroubleNone) {
      info.troubleType = type;
      if (type == kTroubleInkReplacementWindow) info.troubleParam = static_cast<uint16_t>(row.troubleParam);
      trace.Write(L"Trouble type : %d\n", type);
      return;
    }
  }

  HMODULE resources = BaseInfo().m_hResourceInstance;
  if (resources == nullptr) return;  // never the calling program's own resources
  const int32_t id = kTroubleGuideResourceBase + row.troubleShootingNo;
  if (id <= 0 || id > 0xFFFF) return;  // not a resource identifier
  HRSRC guide = FindResourceW(resources, MAKEINTRESOURCEW(id), RT_RCDATA);
  if (guide != nullptr) {
    info.troubleType = kTroubleGuide;
    info.hTroubleResource = guide;
  }
  trace.Write(L"Trouble type : %d (guide %d)\n", info.troubleType, id);
}
