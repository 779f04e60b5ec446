/*
 * Reads one status reply from the printer and judges the two cartridges from its logo flags.
 * CheckPrnStatus creates the status channel and runs the check's loop. Begin starts the channel's
 * status thread, which reports through WM_RESULT_QVSTATUS or WM_RESULT_QVSTCHANNEL to
 * OnCheckEvent. OnStatus decodes the reply into m_pStatus and fills m_nRcMask and m_logoErrors,
 * and Finish records the code returned. The decoded status outlives the channel, so RcFlags,
 * LogoFlags and GetStatusBuff still answer after the call.
 */
#include "core/consumables/csicstatuscheck.h"

#include <new>
#include <vector>

#include "core/consumables/csiccodes.h"
#include "core/consumables/csicwrdlg.h"
#include "core/status/statusinfo.h"
#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"

namespace {
// A status reply this short holds no cartridge.
constexpr size_t kShortestStatusReply = 10;
// A reply reporting any other cartridge count is rejected as unreadable.
constexpr uint8_t kCheckedInkCount = 2;
// CreateStatusObject gets true as its last argument when the selected channel equals this value.
constexpr DWORD kNetworkChannel = 4;
}  // namespace

CsicStatusCheck::CsicStatusCheck(HWND owner, bool showWindow) : CCsicCheckWindow(owner, showWindow) {}

CsicStatusCheck::~CsicStatusCheck() { StopWorkers(true); }

int CsicStatusCheck::CheckPrnStatus(const wchar_t* printerName, int mode) {
  CTraceScope trace(L"CsicStatusCheck::CheckPrnStatus");
  // Results are cleared first, so a failed call leaves no earlier flags, mask or status behind.
  m_bStatusRead = false;
  m_nRcMask = 0;
  m_logoErrors[0] = m_logoErrors[1] = 0;
  m_pStatus.reset();
  m_nMode = mode;
  // A null or empty name fails with kNoSizeAddress before any channel is made.
  if (printerName == nullptr || printerName[0] == L'\0') {
    trace.Write(L"Error : no printer name\n");
    return csic::kNoSizeAddress;
  }
  m_szPrinterName = printerName;
  try {
    m_pStatChannel = std::make_unique<CQvStatChannel>(qvapi::kNamePrinter, printerName);
  } catch (const std::bad_alloc&) {
    return csic::kNoChannelObject;
  }
  if (!m_pStatChannel->IsEnabled()) {
    trace.Write(L"Qvapi disabled\n");
    m_pStatChannel.reset();
    return csic::kBufferTooSmall;
  }
  // A check that ends without a result (its window closed) read nothing.
  m_nError = csic::kStatusUnreadable;
  const bool ran = RunCheck();
  m_pStatChannel.reset();  // closes the channel
  if (!ran) return csic::kLoopFailed;
  trace.Write(L"Result : %d\n", m_nError);
  return m_nError;
}

void CsicStatusCheck::Begin() {
  CTraceScope trace(L"CsicStatusCheck::Begin");
  // The thread opens the status channel itself: a failure comes back as
  // WM_RESULT_QVSTCHANNEL.
  const BOOL started = HasWindow() ? m_pStatChannel->StartStatusThread(NotifyWindow(), nullptr, nullptr)
                                   : m_pStatChannel->StartStatusThread(nullptr, &StatusCallback, this);
  // When the status thread cannot start, the check ends at once with kStatusUnreadable.
  if (!started) {
    trace.Write(L"Error : status thread not started\n");
    Finish(csic::kStatusUnreadable);
  }
}

void CsicStatusCheck::OnCheckEvent(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_RESULT_QVSTCHANNEL:
      Finish(csic::kChannelFailed);
      break;
    case WM_RESULT_QVSTATUS:
      OnStatus(static_cast<int>(static_cast<INT_PTR>(wParam)));
      break;
    default:
      break;
  }
}

void CsicStatusCheck::OnStatus(int result) {
  CTraceScope trace(L"CsicStatusCheck::OnStatus");
  // Only result 1 fetches the reply; any other result counts as empty. A reply of 10 bytes or
  // fewer is unreadable, while 11 goes on to decode.
  const std::vector<BYTE> reply = result == 1 ? m_pStatChannel->GetReply() : std::vector<BYTE>();
  trace.Write(L"Read result %d, %u bytes\n", result, static_cast<unsigned>(reply.size()));
  if (reply.size() <= kShortestStatusReply) {
    Finish(csic::kStatusUnreadable);
    return;
  }
  const DWORD channel = m_pStatChannel->GetSelectedChannel();
  CStatusInfo info;
  info.Initialize(BaseInfo().m_szModelDataFile);
  m_pStatus = info.CreateStatusObject(channel, reply.data(), static_cast<int>(reply.size()), 0,
                                      m_pStatChannel->GetSelectedMode(), channel == kNetworkChannel);
  // A status object that is missing or holds no record is dropped, so the flag getters report
  // unreported.
  if (!m_pStatus || !m_pStatus->IsRecordPresent()) {
    trace.Write(L"Error : the reply does not decode\n");
    m_pStatus.reset();
    Finish(csic::kStatusUnreadable);
    return;
  }
  const StatusBuff& record = m_pStatus->GetStatusBuff();
  trace.Write(L"Ink count %u, RC flags 0x%08X, logo flags 0x%08X\n", record.inkCount,
              static_cast<unsigned>(record.rcFlags), static_cast<unsigned>(record.logoFlags));
  if (record.inkCount != kCheckedInkCount) {
    trace.Write(L"Error : %u cartridges reported\n", record.inkCount);
    Finish(csic::kStatusUnreadable);
    return;
  }
  // Unreported logo flags still succeed, but m_bStatusRead stays false and both logo errors stay
  // 0.
  if (record.logoFlags == kFlagsNotReported) {
    Finish(csic::kOk);  // the caller asks the chips
    return;
  }
  m_bStatusRead = true;
  // In kModeUseRcFlags, the RC flags choose the cartridges: 0 means both, else their low two bits,
  // so 0x6 gives mask 0x2. Unreported RC flags judge nothing, although m_bStatusRead is set. Other
  // modes judge both cartridges.
  if (m_nMode == kModeUseRcFlags) {
    if (record.rcFlags != kFlagsNotReported) {
      m_nRcMask = (record.rcFlags != 0 ? record.rcFlags : 3) & 3;
      CsicWrDlg::CheckLOGOflagErr(record.logoFlags, m_nRcMask, m_logoErrors);
    }
  } else {
    m_nRcMask = 3;
    CsicWrDlg::CheckLOGOflagErr(record.logoFlags, m_nRcMask, m_logoErrors);
  }
  Finish(csic::kOk);
}

void CsicStatusCheck::Finish(int error) {
  m_nError = error;
  End();
}

void CsicStatusCheck::StopWorkers(bool wait) {
  if (m_pStatChannel) m_pStatChannel->EndStatusThread(wait ? TRUE : FALSE);
}

const StatusBuff* CsicStatusCheck::GetStatusBuff() const {
  return m_pStatus ? &m_pStatus->GetStatusBuff() : nullptr;
}

// Without a decoded status, both getters return kFlagsNotReported.
int32_t CsicStatusCheck::RcFlags() const { return m_pStatus ? m_pStatus->GetStatusBuff().rcFlags : kFlagsNotReported; }

int32_t CsicStatusCheck::LogoFlags() const {
  return m_pStatus ? m_pStatus->GetStatusBuff().logoFlags : kFlagsNotReported;
}
