// PrGetStatus: one status poll of the driver's monitoring. Each reply is
// classified, stored in the printer's monitoring key for the status window,
// and answered with whether to pop the status window up and play a sound.
#include <memory>
#include <new>
#include <vector>

#include "core/comm/qvapi.h"
#include "core/comm/statusread.h"
#include "core/exports/monitorbuffer.h"
#include "core/exports/exportguard.h"
#include "core/include/monicore.h"
#include "core/status/printerstatus.h"
#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"
#include "foundation/monitorkey.h"

namespace {

// ComStatus values of the monitoring key.
constexpr DWORD kComRead = 1;
constexpr DWORD kComError = 0;
constexpr DWORD kComErrorSwitched = 4;
constexpr DWORD kComOffline = 5;
constexpr DWORD kComNoChannel = 3;  // written by others: no channel to the printer

// Status numbers of communication failures.
constexpr int32_t kStatusCommError = 21;
constexpr int32_t kStatusCommErrorSwitched = 22;
constexpr int32_t kStatusOffline = 59;
constexpr int32_t kStatusNoChannel = 16;
// Display class of a printer that prints.
constexpr int32_t kDisplayPrinting = 13;

// Status code of a decoded record that makes the printing output 2.
constexpr uint8_t kStatusCodePrintingTwo = 3;

// The printer's monitoring key (as the record keys it); empty when there is
// none. Looked up once per poll: finding it walks the user's entries.
std::wstring MonitorEntry() {
  const wchar_t* name = MonitorName();
  wchar_t path[kMaxText] = {};
  if (name[0] == L'\0' || GetTargetPrnKey(name, MonitorByPort(), path, kMaxText) != kTargetFound) {
    return std::wstring();
  }
  return path;
}

struct PollContext {
  std::wstring entry;  // the printer's monitoring key, empty when none
  DWORD* popup;
  DWORD* sound;
  DWORD* printing;
  LONG* statusNo;
  LONG* simpleStatusNo;
};

void SetNotification(const PollContext& out, int notifyClass) {
  DWORD popup = 0, sound = 0;
  if (!out.entry.empty()) ReadNotifySettings(out.entry.c_str(), notifyClass, &popup, &sound);
  *out.popup = popup;
  *out.sound = sound;
}

enum class PollStep { kRead, kNoStatus, kFailure, kCommFailure };

// Reads one reply on the monitor's channel: no status yet (0), a failure
// (-17, no memory) or a communication failure (any other error).
PollStep ReadReply(CQvApi& api, int handle, std::vector<BYTE>& reply) {
  const CStatusRead read = ReadStatusReply(api, handle, reply);
  if (read.step == CStatusRead::kDone) return PollStep::kRead;
  if (read.step == CStatusRead::kAlloc || read.result == qvapi::kHardFailure) return PollStep::kFailure;
  return read.result == 0 ? PollStep::kNoStatus : PollStep::kCommFailure;
}

// A communication failure: records why in ComStatus and reports the status
// number that stands for it. 1, or -1 when no status object can be made.
LONG ReportCommFailure(const CStatusInfo& statusInfo, const CMonitorBuffer& buffer, LONG errorSwitch,
                       const PollContext& out, CTraceScope& trace) {
  const CBaseInfo& info = BaseInfo();
  const std::wstring& entry = out.entry;
  const bool channelKnown = buffer.dwChannel != 0 && buffer.nChannelHandle != 0;
  DWORD comStatus = kComError;
  int32_t statusNo = 0;
  DWORD stored = 2;
  if (!channelKnown && !entry.empty() && ReadComStatus(entry.c_str(), &stored) && stored == kComNoChannel) {
    comStatus = kComNoChannel;
    statusNo = kStatusNoChannel;
  } else if (CStatusInfo::CheckPrinterOffline(info.m_szPrinterName)) {
    comStatus = kComOffline;
    statusNo = kStatusOffline;
  } else if (errorSwitch > 0) {
    comStatus = kComErrorSwitched;
    statusNo = kStatusCommErrorSwitched;
  } else {
    comStatus = kComError;
    statusNo = kStatusCommError;
  }
  if (!entry.empty() && comStatus != kComNoChannel) WriteComStatus(entry.c_str(), comStatus);
  trace.Write(L"Communication failure : ComStatus %u, status %d\n", static_cast<unsigned>(comStatus), statusNo);

  std::unique_ptr<CPrinterStatus> status(
      statusInfo.CreateStatusObject(buffer.dwChannel, nullptr, 0, statusNo, buffer.wChannelMode, false));
  if (!status) {
    trace.Write(L"Error : no status object for %d\n", statusNo);
    return -1;
  }
  *out.simpleStatusNo = status->GetDisplayClass();
  SetNotification(out, status->GetNotifyClass());
  return 1;
}

}  // namespace

LONG WINAPI PrGetStatus(LONG lErrorSwitch, DWORD* pdwPopup, DWORD* pdwSound, DWORD* pdwPrinting, LONG* plStatusNo,
                        LONG* plSimpleStatusNo) {
  return GuardedExport(L"PrGetStatus()", -1L, [&]() -> LONG {
    CTraceScope trace(L"PrGetStatus()");
    CMonitorBuffer* buffer = MonitorBuffer();
    const CBaseInfo& info = BaseInfo();
    if (buffer == nullptr || info.m_nState < 0) {
      trace.Write(L"Error : monitoring not started\n");
      return 1;
    }
    if (pdwPopup == nullptr || pdwSound == nullptr || pdwPrinting == nullptr || plStatusNo == nullptr ||
        plSimpleStatusNo == nullptr) {
      trace.Write(L"Error : an output is missing\n");
      return -1;
    }
    CQvApi api;
    if (!api.IsEnabled()) {
      trace.Write(L"Error : library not enabled\n");
      return 1;
    }
    CStatusInfo statusInfo;
    statusInfo.Initialize(info.m_szModelDataFile);
    const PollContext out{MonitorEntry(), pdwPopup, pdwSound, pdwPrinting, plStatusNo, plSimpleStatusNo};
    *pdwPopup = *pdwSound = *pdwPrinting = 0;
    *plStatusNo = 0;

    if (buffer->dwChannel == 0 || buffer->nChannelHandle == 0) {
      return ReportCommFailure(statusInfo, *buffer, lErrorSwitch, out, trace);
    }
    std::vector<BYTE> reply;
    switch (ReadReply(api, buffer->nChannelHandle, reply)) {
      case PollStep::kNoStatus:
        trace.Write(L"No status yet\n");
        return 0;
      case PollStep::kFailure:
        return -1;
      case PollStep::kCommFailure:
        return ReportCommFailure(statusInfo, *buffer, lErrorSwitch, out, trace);
      case PollStep::kRead:
        break;
    }
    trace.Dump(reply.data(), static_cast<int>(reply.size()), L"Binary_Data:");

    std::unique_ptr<CPrinterStatus> status(statusInfo.CreateStatusObject(
        buffer->dwChannel, reply.data(), static_cast<int>(reply.size()), 0, buffer->wChannelMode, false));
    if (!status || status->GetStatusNo() == kStatusCommError || status->GetStatusNo() == kStatusCommErrorSwitched) {
      trace.Write(L"Reply gives %ls\n", status ? L"a communication error status" : L"no status object");
      return ReportCommFailure(statusInfo, *buffer, lErrorSwitch, out, trace);
    }

    if (!out.entry.empty()) {
      StoreStatusReply(out.entry.c_str(), reply.data(), static_cast<DWORD>(reply.size()), buffer->dwChannel);
      WriteComStatus(out.entry.c_str(), kComRead);
    } else {
      trace.Write(L"No monitoring key: nothing stored\n");
    }

    *plStatusNo = status->GetStatusNo();
    *plSimpleStatusNo = status->GetDisplayClass();
    if (status->IsRecordPresent()) {
      *pdwPrinting = status->GetStatusBuff().statusCode == kStatusCodePrintingTwo ? 2 : 1;
    }
    LONG& last = LastReportedStatusNumber();
    if (*pdwPrinting == 1 && *plSimpleStatusNo == kDisplayPrinting && *plStatusNo == last) {
      trace.Write(L"Still printing, status %d: no notification\n", static_cast<int>(*plStatusNo));
      return 1;
    }
    last = *plStatusNo;
    SetNotification(out, status->GetNotifyClass());
    trace.Write(L"Status %d, class %d : popup %u sound %u printing %u\n", static_cast<int>(*plStatusNo),
                static_cast<int>(*plSimpleStatusNo), static_cast<unsigned>(*pdwPopup),
                static_cast<unsigned>(*pdwSound), static_cast<unsigned>(*pdwPrinting));
    return 1;
  });
}
