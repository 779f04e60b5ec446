/*
 * Picks and shows the cartridge notice. IsMkiwtOn reads the data file's flag, ChooseNotice turns
 * it and the user's nation into a variant, repeat rule and help flag, and ShowCartridgeNotice
 * builds the matching dialog and returns its modal answer unchanged.
 */
#include "core/consumables/csicnotice.h"

#include <memory>

#include "core/consumables/csicfy06wrdlg.h"
#include "core/consumables/nationnotice.h"
#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"

bool IsMkiwtOn(const std::wstring& dataFile) {
  CTraceScope trace(L"IsMkiwtOn");
  // An empty data file counts as off without reading it, and only the value 1 counts as on.
  const bool on = !dataFile.empty() && GetPrivateProfileIntW(L"CSIC", L"MKIWT", 0, dataFile.c_str()) == 1;
  trace.Write(on ? L"MKIWT On\n" : L"MKIWT Off\n");
  return on;
}

CNoticeChoice ChooseNotice(const std::wstring& dataFile) {
  CTraceScope trace(L"ChooseNotice");
  CNoticeChoice choice;
  if (!IsMkiwtOn(dataFile)) return choice;
  const int32_t nation = GetUserNation();
  trace.Write(L"GeoID = %#x\n", static_cast<unsigned>(nation));
  // An unknown nation keeps the defaults, so the default notice is shown without help.
  if (nation == -1) return choice;
  const NationNoticeRow& row = FindNationNotice(nation);
  choice.variant = row.variant;
  choice.repeatRule = row.repeatRule;
  choice.helpFlag = row.helpFlag;
  return choice;
}

INT_PTR ShowCartridgeNotice(HWND owner, const CNoticeChoice& choice, const int32_t flags[2], CProgressMeter* meter) {
  CTraceScope trace(L"ShowCartridgeNotice");
  const HINSTANCE resources = BaseInfo().m_hResourceInstance;
  // Variants outside 1 to 3 become 0, the default notice; a valid variant also falls back to the
  // default when the resource library lacks its template.
  const int variant = choice.variant >= 1 && choice.variant <= 3 ? choice.variant : 0;
  const bool hasTemplate =
      variant != 0 && FindResourceW(resources, MAKEINTRESOURCEW(NoticeVariantTable[variant].templateId), RT_DIALOG);
  std::unique_ptr<CCsicFY06WrDlg> notice;
  switch (hasTemplate ? variant : 0) {
    case 1: notice = std::make_unique<CCsicFY06WrDlg2>(owner, choice.helpFlag, flags, meter); break;
    case 2: notice = std::make_unique<CCsicFY06WrDlg3>(owner, choice.helpFlag, flags, meter); break;
    case 3: notice = std::make_unique<CCsicFY06WrDlg4>(owner, choice.helpFlag, flags, meter); break;
    default: notice = std::make_unique<CCsicFY06WrDlg>(owner, choice.helpFlag, flags, meter); break;
  }
  const INT_PTR answer = notice->DoModal();
  trace.Write(L"Warning result : iRet = %ls\n", answer == IDOK ? L"IDOK" : answer == IDCANCEL ? L"IDCANCEL" : L"OtherID");
  return answer;
}
