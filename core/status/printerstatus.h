// The printer status object: one classified status reply (or status number)
// as the status window, monitoring and the ink-order parts read it.
//
//   CStatusInfo info;
//   info.Initialize(BaseInfo().m_szModelDataFile);
//   std::unique_ptr<CPrinterStatus> status =
//       info.CreateStatusObject(channel, reply, length, 0, channelMode, false);
//   if (status) { ... status->GetStatusNo(), status->GetMainButton() ... }
//
// Objects are built only by CStatusInfo::CreateStatusObject and never change
// afterwards; a newer reply means a new object.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "core/status/resourcepattern.h"
#include "core/status/statusinfo.h"

// What the status window offers as trouble-shooting help.
enum StatusTroubleType : int32_t {
  kTroubleNone = 0,
  kTroubleDocument = 1,               // the trouble text, opened as a document or address (never chosen here)
  kTroubleGuide = 2,                  // RCDATA 11010 + n of the resource library
  kTroubleInkReplacementProgram = 3,  // UtInkReplacementW of the utility library
  kTroubleInkReplacementWindow = 4,   // WndInkReplacementW with the trouble parameter
  kTroubleSetupProgram = 5,           // UtSetupfromStmW
  kTroublePaperJamWindow = 6,         // WndMethodPaperJamW
};
// Identifier of a step guide: this base plus the row's trouble-shooting number.
constexpr int32_t kTroubleGuideResourceBase = 11010;

// Everything CreateStatusObject hands to the object it builds.
struct StatusClassInfo {
  const StatusBuff* pStatusBuff = nullptr;  // null when no record was decoded
  StatusInfoRow statusInfo = {};
  StatusCategoryRow statusCategory = {};
  int32_t troubleType = kTroubleNone;
  std::wstring troubleText;                 // always empty: no target text is offered
  HRSRC hTroubleResource = nullptr;         // step guide of the resource library (type 2)
  uint16_t troubleParam = 0xFFFF;           // the row's trouble parameter; -1 reads 65535
};

class CPrinterStatus {
 public:
  CPrinterStatus(const StatusClassInfo& info, bool network);

  // A decoded record came with the object (reply format 1).
  bool IsRecordPresent() const { return m_bRecordPresent != 0; }
  // The decoded record; all zero when none is present.
  const StatusBuff& GetStatusBuff() const { return m_statusBuff; }
  const StatusInfoRow& GetStatusInfo() const { return m_statusInfo; }
  const StatusCategoryRow& GetStatusCategory() const { return m_statusCategory; }

  // Shortcuts into the status row (-1: the default row of the reply format).
  int32_t GetStatusNo() const { return m_statusInfo.statusNumber; }
  int32_t GetDisplayClass() const { return m_statusInfo.displayClass; }
  int32_t GetNotifyClass() const { return m_statusInfo.notifyClass; }
  int32_t GetMessageId() const { return m_statusInfo.messageId; }
  int32_t GetShortMessageId() const { return m_statusInfo.shortMessageId; }
  int32_t GetCategoryKey() const { return m_statusInfo.categoryKey; }
  int32_t GetSoundNo() const { return m_statusInfo.soundNo; }
  int32_t GetMainButton() const { return m_statusInfo.mainButton; }
  int32_t GetSubButton() const { return m_statusInfo.subButton; }
  // The printer asks the host to cancel the data it sends (record only).
  bool IsCancelRequested() const { return m_bRecordPresent != 0 && m_statusBuff.cancelRequest != 0; }

  int32_t GetTroubleType() const { return m_troubleType; }
  const std::wstring& GetTroubleText() const { return m_troubleText; }
  HRSRC GetTroubleResource() const { return m_hTroubleResource; }
  uint16_t GetTroubleParam() const { return m_troubleParam; }

  // The caller said commands reach this printer over a network command
  // channel in SNMP framing (so a reset command can be sent).
  bool IsNetwork() const { return m_bNetwork != 0; }

  // Job ID of the record; `valid` (when given) tells whether there is a
  // record at all. 0 without a record.
  DWORD GetStatusJobID(BOOL* valid = nullptr) const;

  // The job's data type (level-1 job information of the printer, or of the
  // port when the printer name is empty) contains "EMF".
  static bool IsEMFSpool(DWORD jobId, const wchar_t* printerName, const wchar_t* portName);

  // Ink status text for shop addresses: string 31086 of the resource library
  // filled with 2 and the remaining values of slots 0 and 1 ("NA" for 252
  // and more), with string 31087 (model's IOURLMDL and the user's nation
  // number) in front when withHeader. Empty when string 31086 is missing.
  std::wstring GetInkStatusURL(bool withHeader) const;
  // From a record: slots past its ink count read as 0xFC. Null: empty text.
  static std::wstring GetInkStatusURL(const StatusBuff* record, bool withHeader);
  // From two levels given directly.
  static std::wstring GetInkStatusURL(int level0, int level1, bool withHeader);

 private:
  int32_t m_bRecordPresent;
  StatusBuff m_statusBuff;
  StatusInfoRow m_statusInfo;
  StatusCategoryRow m_statusCategory;
  int32_t m_troubleType;
  std::wstring m_troubleText;
  HRSRC m_hTroubleResource;
  uint16_t m_troubleParam;
  int32_t m_bNetwork;
};

// String identifiers of the resource library that the ink status text uses.
constexpr UINT kIdsInkStatusUrl = 31086;
constexpr UINT kIdsInkStatusUrlHeader = 31087;



// The user's nation number: HKCU "Software\Velmo\Tesk\Debug" value
// "Debug_Nation" read as a decimal number whenever it is present and not
// empty (a text without digits reads 0), else HKCU
// "Control Panel\International\Geo" value "Nation"; -1 when neither is set.
int GetUserNationNumber();

// Seams for the spooler calls that Wine does not carry out (it fails
// EnumJobs and keeps no job data type); the product never sets them.
namespace printerstatus_testing {
using EnumJobsFn = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD);
using GetJobFn = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, LPBYTE, DWORD, LPDWORD);
// nullptr restores the spooler's own function.
void SetEnumJobs(EnumJobsFn fn);
void SetGetJob(GetJobFn fn);
}  // namespace printerstatus_testing
