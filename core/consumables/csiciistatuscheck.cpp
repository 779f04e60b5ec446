/*
 * Asks the printer's cartridge chips for their data, one cartridge at a time, and judges each
 * decoded chip by its maker text. CheckComInkStatus first runs the embedded status check, then
 * creates a command channel and runs the check's loop. Begin hands choosing and opening the
 * channel to a worker, which posts kChannelReady back; OnChannelReady starts the channel's sender
 * thread and arms the first-query timer. OnFirstQuery fixes the pending RC bits, and QueryNextRow,
 * SendQuery and OnSendRev then walk CartridgeQueryTable until no bit is pending. m_iState, m_iRow,
 * m_nPending and m_nAttempts carry the progress between these events, and Finish stores the code
 * that CheckComInkStatus returns.
 */
#include "core/consumables/csiciistatuscheck.h"

#include <iterator>
#include <new>

#include "core/consumables/csiccodes.h"
#include "foundation/diaglog.h"

// Rows are searched in order, so with both bits pending (3) row 0 is asked first and row 1 only
// after row 0's answer is accepted; each row's cartridge also indexes m_records, m_decodeResults
// and m_logoErrors.
const CartridgeQueryRow CartridgeQueryTable[2] = {
    {0x1, 0, 0},
    {0x2, 1, 1},
};

namespace {
// Passed as the mode argument to both SelectChannel calls, for the network and the local channel.
constexpr WORD kCommandModeMask = 3;
// A local channel whose selected mode has this bit set is rejected by PrepareChannel.
constexpr WORD kRemoteModeBit = 0x8000;
}  // namespace

CsicIIStatusCheck::CsicIIStatusCheck(HWND owner, bool showWindow)
    : CCsicCheckWindow(owner, showWindow), m_statusCheck(owner, showWindow) {}

// Waits for the channel worker and ends a still existing channel's sender thread before the
// members go away.
CsicIIStatusCheck::~CsicIIStatusCheck() { StopWorkers(true); }

// Every call first resets the per-run state, so a reused object keeps no earlier logo errors, row
// or attempt count.
int CsicIIStatusCheck::CheckComInkStatus(const wchar_t* printerName, int queryKind, int rcOptional) {
  CTraceScope trace(L"CsicIIStatusCheck::CheckComInkStatus");
  m_logoErrors[0] = m_logoErrors[1] = 0;
  m_iState = kIdle;
  m_nAttempts = 0;
  m_iRow = -1;
  m_nQueryKind = queryKind;
  m_nRcOptional = rcOptional;
  trace.Write(L"Query kind %d, RC optional %d\n", queryKind, rcOptional);

  // The status check's own error is returned unchanged, and no command channel is created then.
  const int status = m_statusCheck.CheckPrnStatus(printerName, queryKind);
  if (status != csic::kOk) {
    trace.Write(L"Error : CheckPrnStatus %d\n", status);
    return status;
  }
  m_szPrinterName = printerName;  // not empty: the status check has read it
  try {
    m_pChannel = std::make_unique<CQvCmdChnl>(qvapi::kNamePrinter, printerName);
  } catch (const std::bad_alloc&) {
    return csic::kNoChannelObject;
  }
  // A channel that is not enabled is dropped at once, and the call reports kBufferTooSmall.
  if (!m_pChannel->IsEnabled()) {
    trace.Write(L"Error : no usable connection\n");
    m_pChannel.reset();
    return csic::kBufferTooSmall;
  }
  // A check that ends without a result (its window closed) asked nothing.
  m_nError = csic::kChipQueryFailed;
  const bool ran = RunCheck();
  // The channel is closed and released whatever the loop's outcome, so each call starts with a
  // fresh one; the result is the last code Finish stored, or kChipQueryFailed when no event ended
  // the check.
  m_pChannel->CloseChannel();
  m_pChannel.reset();
  if (!ran) return csic::kLoopFailed;
  trace.Write(L"Result : %d, logo errors %d %d\n", m_nError, m_logoErrors[0], m_logoErrors[1]);
  return m_nError;
}

void CsicIIStatusCheck::Begin() {
  CTraceScope trace(L"CsicIIStatusCheck::Begin");
  // Choosing and opening the channel and the print server check wait on the
  // printer: a worker does them and reports.
  const bool started = m_channelWorker.Start([this](CWorkerRun& run) {
    const int error = PrepareChannel(run);
    // The error goes through INT_PTR so that negative codes keep their sign; OnCheckEvent converts
    // it back the same way.
    Deliver(kChannelReady, static_cast<WPARAM>(static_cast<INT_PTR>(error)), 0);
  });
  // When the worker cannot start, the check ends at once with kChannelFailed and no channel is
  // opened.
  if (!started) {
    trace.Write(L"Error : channel worker not started\n");
    Finish(csic::kChannelFailed);
  }
}

// Tries the network channel first and falls back to the local one, which is refused when its mode
// carries kRemoteModeBit. A network channel must also report an SNMP-framed print server, so an
// opened network channel with any other server type still gives kChannelFailed.
int CsicIIStatusCheck::PrepareChannel(const CWorkerRun& run) {
  CTraceScope trace(L"CsicIIStatusCheck::PrepareChannel");
  CQvCmdChnl& channel = *m_pChannel;
  const bool network = channel.SelectChannel(qvcmd::kNetworkChannel, kCommandModeMask) == 1;
  if (!network) {
    if (channel.SelectChannel(qvcmd::kLocalChannel, kCommandModeMask) != 1 ||
        (channel.GetSelectedMode() & kRemoteModeBit) != 0) {
      trace.Write(L"Error : no local channel 0x%X\n", static_cast<unsigned>(qvcmd::kLocalChannel));
      return csic::kChannelFailed;
    }
  }
  // The stop request is checked before each blocking step, so a stopping worker skips the open and
  // the server check.
  if (run.IsStopRequested()) return csic::kChannelFailed;
  const int handle = channel.OpenChannel();
  trace.Write(L"OpenChannel 0x%X : %d\n", static_cast<unsigned>(channel.GetSelectedChannel()), handle);
  // A handle of zero or below means the open failed.
  if (handle <= 0) return csic::kChannelFailed;
  if (network) {
    if (run.IsStopRequested()) return csic::kChannelFailed;
    const int type = channel.CheckPrintServer();
    trace.Write(L"Print Server Type : %d\n", type);
    if (type != qvcmd::kServerSnmpFramed) return csic::kChannelFailed;
  }
  return csic::kOk;
}

void CsicIIStatusCheck::OnCheckEvent(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kChannelReady:
      OnChannelReady(static_cast<int>(static_cast<INT_PTR>(wParam)));
      break;
    case WM_TIMER:
      if (wParam == kFirstQueryTimer) {
        OnFirstQuery();
      } else if (wParam == kRetryTimer && m_iState == kWaiting) {
        SendQuery();
      }
      break;
    case WM_QVSENDREV:
      OnSendRev(wParam, lParam);
      break;
    case WM_RESULT_QVSTCHANNEL:
      Finish(csic::kChannelFailed);
      break;
    default:
      break;
  }
}

void CsicIIStatusCheck::OnChannelReady(int error) {
  CTraceScope trace(L"CsicIIStatusCheck::OnChannelReady");
  if (error != csic::kOk) {
    Finish(error);
    return;
  }
  // Records and decode results are cleared before any reply arrives, so rows that are never asked
  // stay empty.
  for (CartridgeChipRecord& record : m_records) record = CartridgeChipRecord();
  m_decodeResults[0] = m_decodeResults[1] = 0;
  // With a window, the sender thread reports to the notify window every kSenderPeriodMs; without
  // one, it calls SendCallback with this object. Either start must return 1.
  const int started = HasWindow()
                          ? m_pChannel->StartBlockingThread(NotifyWindow(), nullptr, 0, kSenderPeriodMs)
                          : m_pChannel->StartBlockingThread(&SendCallback, this);
  if (started != 1) {
    trace.Write(L"Error : command thread not started\n");
    Finish(csic::kChipQueryFailed);
    return;
  }
  After(kFirstQueryTimer, kFirstQueryMs);
}

void CsicIIStatusCheck::OnFirstQuery() {
  CTraceScope trace(L"CsicIIStatusCheck::OnFirstQuery");
  // Only kQueryByRcFlags takes the status's RC flags; any other kind asks both cartridges.
  // Unreported flags end the check when rcOptional is 0, else they count as 0.
  if (m_nQueryKind != kQueryByRcFlags) {
    m_nRc = 0;
  } else {
    m_nRc = m_statusCheck.RcFlags();
    if (m_nRc == kFlagsNotReported) {
      if (m_nRcOptional == 0) {
        trace.Write(L"Error : no RC flags\n");
        Finish(csic::kNoCartridgeMarked);
        return;
      }
      m_nRc = 0;
    }
  }
  // RC 0 means both cartridges (3). For example, RC 0x2 asks only row 1, and RC 0x4 matches no
  // row, so QueryNextRow fails and the check ends with kNoCartridgeMarked.
  m_nPending = m_nRc != 0 ? m_nRc : 3;
  trace.Write(L"RC 0x%X, pending 0x%X\n", static_cast<unsigned>(m_nRc), static_cast<unsigned>(m_nPending));
  if (!QueryNextRow()) Finish(csic::kNoCartridgeMarked);
}

// Picks the first row whose bit is still pending; only OnSendRev clears bits, so each call after
// an accepted answer moves on to the next row.
bool CsicIIStatusCheck::QueryNextRow() {
  for (int row = 0; row < static_cast<int>(std::size(CartridgeQueryTable)); ++row) {
    if ((m_nPending & CartridgeQueryTable[row].rcBit) == 0) continue;
    m_iRow = row;
    SendQuery();
    return true;
  }
  return false;
}

void CsicIIStatusCheck::SendQuery() {
  CTraceScope trace(L"CsicIIStatusCheck::SendQuery");
  const CartridgeQueryRow& row = CartridgeQueryTable[m_iRow];
  // Counts the sends for the current row, including timer retries; OnSendRev sets it back to 0
  // when the row is accepted.
  ++m_nAttempts;
  m_iState = kWaiting;
  trace.Write(L"Cartridge %d, attempt %d\n", row.cartridge, m_nAttempts);
  if (m_pChannel->SendCartridgeInfoCommand(row.commandIndex) != 1) {
    trace.Write(L"Error : query not queued\n");
    Finish(csic::kChipQueryFailed);
  }
}

void CsicIIStatusCheck::OnSendRev(WPARAM handle, LPARAM result) {
  CTraceScope trace(L"CsicIIStatusCheck::OnSendRev");
  const int own = m_pChannel->GetChannelHandle();
  // Replies for another handle are ignored, but handle 0 is accepted as this channel's.
  if (static_cast<int>(handle) != own && handle != 0) return;
  CQvSendReply record;
  const bool taken = m_pChannel->GetSendReply(record) == 1;
  // The queued reply is removed before the state check, so it is used up even when no query is
  // waiting.
  if (taken) m_pChannel->RemoveSendReply();
  if (m_iState != kWaiting) return;

  // With a taken record, a positive result gives the reply's size, else the result itself. Without
  // one, a negative lParam passes through and anything else becomes 0; for example, lParam 7 gives
  // 0 and the check fails.
  const int length = taken ? (record.result > 0 ? static_cast<int>(record.reply.size()) : record.result)
                           : static_cast<int>(result < 0 ? result : 0);
  if (length <= 0) {
    trace.Write(L"QVAPI function call error. return value = %d\n", length);
    Finish(csic::kChipQueryFailed);
    return;
  }
  const CartridgeQueryRow& row = CartridgeQueryTable[m_iRow];
  const int decoded = AnalyzeInfomationData(record.reply.data(), length, m_records, row.cartridge);
  m_decodeResults[row.cartridge] = decoded;
  trace.Write(L"Cartridge %d : %d bytes, decode %d\n", row.cartridge, length, decoded);

  // Only SNMP-framed channels retry a failed decode; on any other channel the answer is accepted
  // and the row cleared. With kMaxAttempts 3, the third failed decode ends the check with
  // kChipDecodeFailed.
  if (decoded != 1 && m_pChannel->PrintServerType() == qvcmd::kServerSnmpFramed) {
    if (m_nAttempts >= kMaxAttempts) {
      Finish(csic::kChipDecodeFailed);
      return;
    }
    // The state stays kWaiting, so the retry timer resends the same row.
    After(kRetryTimer, kRetryMs);
    return;
  }
  m_nAttempts = 0;
  m_nPending &= ~row.rcBit;
  if (QueryNextRow()) return;
  // Set before judging, so later replies and retry timers are ignored.
  m_iState = kDone;
  CheckLOGOstringErr();
  Finish(csic::kOk);
}

// Uses m_nRc rather than m_nPending, which is 0 by now. A cartridge is judged only with decode
// result 1, its bit in the RC flags (0 counting as both) and a nonzero record version; any other
// cartridge stays 0.
void CsicIIStatusCheck::CheckLOGOstringErr() {
  CTraceScope trace(L"CsicIIStatusCheck::CheckLOGOstringErr");
  const int32_t rc = m_nRc != 0 ? m_nRc : 3;
  for (const CartridgeQueryRow& row : CartridgeQueryTable) {
    const int i = row.cartridge;
    m_logoErrors[i] = 0;
    if (m_decodeResults[i] != 1 || (rc & row.rcBit) == 0 || m_records[i].version == 0) continue;
    // Logo error 1 when IsGenuineMakerText does not accept the chip's maker text.
    m_logoErrors[i] = IsGenuineMakerText(m_records[i].makerText) ? 0 : 1;
    trace.Write(L"Cartridge %d : maker \"%hs\" : %d\n", i, m_records[i].makerText.c_str(), m_logoErrors[i]);
  }
}

void CsicIIStatusCheck::Finish(int error) {
  m_nError = error;
  End();
}

// With wait, blocks until the worker stops; without it, the worker is only asked to stop. The
// channel's sender thread is then ended, passing 1 or 0 accordingly.
void CsicIIStatusCheck::StopWorkers(bool wait) {
  if (wait) {
    m_channelWorker.Stop(INFINITE);
  } else {
    m_channelWorker.RequestStop();
  }
  if (m_pChannel) m_pChannel->EndBlockingThread(wait ? 1 : 0);
}
