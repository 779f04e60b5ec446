// CDetail: the status pipeline. Every result of the status thread, the
// watchdog and the troubleshooting actions becomes a new status object, the
// condition table picks the dialog type, the views and the sound follow.
#include <vector>

#include "core/statuswindow/conditiontable.h"
#include "core/statuswindow/detail.h"
#include "core/statuswindow/statusres.h"
#include "foundation/diaglog.h"
#include "foundation/monitorkey.h"
#include "foundation/resstring.h"
#include "foundation/settings.h"

namespace {

// ComStatus as SetDefStatus reads it when the value is missing.
constexpr DWORD kComStatusDefault = 2;
// Machine-wide switches of the bidirectional library's state messages, in
// the order they are shown.
struct CQvapiMessage {
  // Name of a DWORD value under the machine-wide common key; the value 1 switches its message on.
  const wchar_t* value;
  // String resource shown when the switch is on.
  UINT textId;
};
// Walked front to back by ShowQvapiMessages, so this is the order of the message boxes.
constexpr CQvapiMessage kQvapiMessages[] = {
    {L"RST_FREPLACE", IDS_QVAPI_REPLACED},
    {L"ERR_QVAPIINUSE", IDS_QVAPI_IN_USE},
    {L"ERR_OTHERS", IDS_QVAPI_OTHERS},
};

}  // namespace

// A -1 result shows the library's messages at most once per window, through the m_bQvapiErrShown
// latch. m_bEnding is checked again because the window may end while a message box is open.
void CDetail::OnResultQVDeviceID(int result) {
  if (m_bEnding) return;
  if (result == -1 && !m_bQvapiErrShown) {
    m_bQvapiErrShown = true;
    ShowQvapiMessages();
    if (m_bEnding) return;
  }
  UpdateStatus(StatusReason::kDeviceId, result);
}

void CDetail::OnResultQVStChannel(int result) {
  if (m_bEnding) return;
  if (result == -1 && !m_bQvapiErrShown) {
    m_bQvapiErrShown = true;
    ShowQvapiMessages();
    if (m_bEnding) return;
  }
  UpdateStatus(StatusReason::kStatusChannel, result);
}

// Status results are dropped while troubleshooting, so they do not overwrite what it shows.
void CDetail::OnResultQVStatus(int result) {
  if (m_bEnding || m_bTroubleShooting) return;
  UpdateStatus(StatusReason::kStatus, result);
}

// Runs the pipeline and then the condition table. When no dialog type is left the window closes
// with code 2, except for an emergency update, which leaves it open.
void CDetail::UpdateStatus(StatusReason reason, int result) {
  if (m_bEnding) return;
  StatusProc(reason, result);
  if (m_bEnding) return;  // a message box of the pipeline saw the window end
  if (CheckDialogCondition() != STM_DLGTYPE_NONE) {
    m_views.SetViewStatus(m_pPrinterStatus.get(), m_progressInfo);
    SetSoundStatus();
  } else if (reason != StatusReason::kEmergency) {
    CloseWindow(2);
  }
}

// kStatus results go to GetStatus. An emergency turns the monitor key's ComStatus into a result: 0
// means searching and 1 means a stored reply to read. Every other result falls through to the
// switch below.
void CDetail::StatusProc(StatusReason reason, int result) {
  CTraceScope trace(L"CDetail::StatusProc");
  trace.Write(L"Reason %d, result %d\n", static_cast<int>(reason), result);
  if (reason == StatusReason::kStatus) {
    GetStatus(result);
    return;
  }
  if (reason == StatusReason::kEmergency) {
    if (!m_pQvStatus || !m_pQvStatus->IsPrintingSectionPresent()) {
      SetStatusNumber(kStatusSearching);
      return;
    }
    DWORD comStatus = kComStatusDefault;
    // A missing key or unreadable value counts as the default ComStatus of 2.
    if (m_szMonitorKey.empty() || !ReadComStatus(m_szMonitorKey.c_str(), &comStatus)) comStatus = kComStatusDefault;
    result = ComStatusResult(comStatus);
    if (result == 0) {
      SetStatusNumber(kStatusSearching);
      return;
    }
    // The driver's monitoring stored a reply the status thread did not
    // take: the window reads it itself.
    if (result == 1) {
      GetStatus(1);
      return;
    }
    if (result == -1 && !m_bQvapiErrShown) {
      m_bQvapiErrShown = true;
      ShowQvapiMessages();
      if (m_bEnding) return;
    }
  }
  // -2, -3 and -4 map to their fixed status numbers. Anything else, -1 included, takes
  // CommErrorStatus's choice.
  switch (result) {
    case -2: SetStatusNumber(kStatusNoResponse); break;
    case -3: SetStatusNumber(kStatusCommErrorShown); break;
    case -4: SetStatusNumber(kStatusOffline); break;
    default: SetStatusNumber(CommErrorStatus()); break;
  }
}

// Tried in order: offline printer, then the model's EnableGetStatusErr switch, then plain
// communication error once the grace period is over. During the grace period it stays "searching".
int CDetail::CommErrorStatus() {
  if (CStatusInfo::CheckPrinterOffline(m_szPrinterName.c_str())) return kStatusOffline;
  if (EnableGetStatusErr() > 0) return kStatusCommErrorShown;
  return m_bCommErrEnable ? kStatusCommError : kStatusSearching;
}

int CDetail::EnableGetStatusErr() {
  // A negative value means "not read yet". The setting is read from the data file's model section
  // only once. A read that casts to a negative number is stored as 0 so it is not read again.
  if (m_iEnableGetStatusErr < 0) {
    m_iEnableGetStatusErr = static_cast<int>(
        GetPrivateProfileIntW(m_szModelID.c_str(), L"EnableGetStatusErr", 0, m_szDataFileName.c_str()));
    if (m_iEnableGetStatusErr < 0) m_iEnableGetStatusErr = 0;
  }
  return m_iEnableGetStatusErr;
}

// Builds a status object from the number alone, with no reply bytes. A selected QV channel and
// mode take precedence over m_dwStatusChannel. On failure it answers false and the current object
// stays.
bool CDetail::SetStatusNumber(int statusNumber) {
  DWORD channel = m_dwStatusChannel;
  DWORD flags = 0;
  if (m_pQvStatus && m_pQvStatus->IsSelected()) {
    channel = m_pQvStatus->GetSelectedChannel();
    flags = m_pQvStatus->GetSelectedMode();
  }
  const bool network = m_pResetCommandChannel && m_pResetCommandChannel->IsSnmpFramedChannel();
  std::unique_ptr<CPrinterStatus> status =
      m_statusInfo.CreateStatusObject(channel, nullptr, 0, statusNumber, flags, network);
  if (!status) return false;  // the previous object stays
  m_pPrinterStatus = std::move(status);
  return true;
}

int CDetail::GetStatus(int result) {
  CTraceScope trace(L"CDetail::GetStatus");
  // Result 1 reads the reply bytes and channel that the monitor stored under the key. An empty
  // reply turns the result into -1, which takes the communication-error path below.
  if (result == 1) {
    std::vector<BYTE> reply;
    DWORD channel = 0;
    bool haveChannel = false;
    CRegistryKey key;
    if (!m_szMonitorKey.empty() && key.Open(HKEY_CURRENT_USER, m_szMonitorKey.c_str())) {
      reply = key.ReadStatus();
      haveChannel = key.QueryDword(L"Channel", &channel);
    }
    if (reply.empty()) {
      result = -1;
    } else {
      // A decoded reply feeds the watchdog and primes the EnableGetStatusErr cache. Without a
      // stored channel it uses the selected one, and the channel is kept for later SetStatusNumber
      // calls.
      m_watchDog.IncrementCounter();
      EnableGetStatusErr();
      if (!haveChannel) channel = m_pQvStatus && m_pQvStatus->IsSelected() ? m_pQvStatus->GetSelectedChannel()
                                                                           : m_dwStatusChannel;
      m_dwStatusChannel = channel;
      const bool network = m_pResetCommandChannel && m_pResetCommandChannel->IsSnmpFramedChannel();
      const DWORD flags = m_pQvStatus && m_pQvStatus->IsSelected() ? m_pQvStatus->GetSelectedMode() : 0;
      std::unique_ptr<CPrinterStatus> status = m_statusInfo.CreateStatusObject(
          channel, reply.data(), static_cast<int>(reply.size()), 0, flags, network);
      if (!status) {
        trace.Write(L"Status not decoded (%u bytes)\n", static_cast<unsigned>(reply.size()));
        // An undecodable reply falls back to status number 0 on the same channel; if that also
        // fails the previous object stays.
        status = m_statusInfo.CreateStatusObject(channel, nullptr, 0, 0, flags, network);
      }
      if (status) m_pPrinterStatus = std::move(status);
      // A real reply ends the communication-error grace period early.
      if (!m_bCommErrEnable) StopCommErrGrace();
      if (m_pPrinterStatus && m_pPrinterStatus->IsCancelRequested()) CancelPrintingData(m_views.DialogType());
      PopupInkOrder();
      if (IsCartridgeDialogOpen()) {
        const int number = m_pPrinterStatus ? m_pPrinterStatus->GetStatusNo() : 0;
        // No-response and communication-error statuses carry no ink data, so the cartridge dialog
        // gets none.
        const bool noInks =
            number == kStatusNoResponse || number == kStatusCommError || number == kStatusCommErrorShown;
        SetCartridgeDialogInk(noInks ? nullptr : m_pPrinterStatus.get());
      }
      return 1;
    }
  }
  m_watchDog.IncrementCounter();
  // Every non-reply result counts for the watchdog as well. 0 and -2 leave the status object as it
  // is; the rest set the communication-error choice.
  if (result == 0 || result == -2) return result;
  SetStatusNumber(CommErrorStatus());
  return result;
}

// Picks the initial status from the monitor key's ComStatus: 1 reads the stored reply, 3, 4 and 5
// map to fixed numbers, and anything else depends on the offline check. Without the key it reports
// a communication error.
void CDetail::SetDefStatus() {
  CRegistryKey key;
  if (m_szMonitorKey.empty() || !key.Open(HKEY_CURRENT_USER, m_szMonitorKey.c_str())) {
    SetStatusNumber(kStatusCommError);
    return;
  }
  if (m_pQvStatus) m_pQvStatus->SetPrinting(true);
  switch (key.ReadDword(L"ComStatus", kComStatusDefault)) {
    case 1: GetStatus(1); break;
    case 3: SetStatusNumber(kStatusNoResponse); break;
    case 4: SetStatusNumber(kStatusCommErrorShown); break;
    case 5: SetStatusNumber(kStatusOffline); break;
    default:
      SetStatusNumber(CStatusInfo::CheckPrinterOffline(m_szPrinterName.c_str()) ? kStatusOffline : kStatusCommError);
      break;
  }
}

// Kills the grace timer if one runs and switches communication-error reporting on; calling it
// again changes nothing.
void CDetail::StopCommErrGrace() {
  if (m_hCommErrTimer != 0 && Hwnd() != nullptr) KillTimer(Hwnd(), kCommErrTimer);
  m_hCommErrTimer = 0;
  m_bCommErrEnable = true;
}

// Both switches read as off without a status object or monitor key. Either pointer may be null
// when the caller wants only one switch.
void CDetail::ReadErrorSwitches(bool* isError, bool* soundOn) const {
  DWORD popup = 0, sound = 0;
  if (m_pPrinterStatus && !m_szMonitorKey.empty()) {
    ReadNotifySettings(m_szMonitorKey.c_str(), m_pPrinterStatus->GetNotifyClass(), &popup, &sound);
  }
  if (isError != nullptr) *isError = popup != 0;
  if (soundOn != nullptr) *soundOn = sound != 0;
}

JobPhase CDetail::CurrentJobPhase() {
  const CPMJobRecord& job = m_progressInfo.record;
  // Printing needs a valid record with both a parameter and a job id; queued jobs alone count as
  // waiting.
  if (m_progressInfo.valid && job.dwParam != 0 && job.dwJobId != 0) return JobPhase::kPrinting;
  if (m_progressMeter.GetJobCount() > 0) return JobPhase::kWaiting;
  return JobPhase::kReady;
}

int CDetail::CheckDialogCondition() {
  CTraceScope trace(L"CDetail::CheckDialogCondition");
  bool isError = false;
  ReadErrorSwitches(&isError, nullptr);
  const int statusNo = m_pPrinterStatus ? m_pPrinterStatus->GetStatusNo() : 0;
  CConditionFacts facts;
  facts.currentType = m_views.DialogType();
  facts.condition = ConditionCode(isError, CurrentJobPhase());
  facts.autoClose = m_bAutoClose;
  facts.helpWindowOpen = m_hHelpWnd != nullptr && IsWindow(m_hHelpWnd);
  // Compared against the number from the previous call, because m_iLastStatusNo is updated on
  // every call, including calls that end in NONE.
  facts.sameStatusNumber = statusNo == m_iLastStatusNo;
  const int next = NextDialogType(facts);
  trace.Write(L"Type %d, condition 0x%X, status %d -> %d\n", facts.currentType, facts.condition, statusNo, next);
  m_iLastStatusNo = statusNo;
  // For NONE the view type is left unchanged and the caller decides whether to close.
  if (next == STM_DLGTYPE_NONE) {
    ClearInkOrderDisable();
    return STM_DLGTYPE_NONE;
  }
  if (next != facts.currentType) {
    m_views.ChangeDialogType(next);
    // Any new type other than detail ends the grace period, so communication errors show from then
    // on.
    if (next != STM_DLGTYPE_DETAIL) StopCommErrGrace();
  }
  return m_views.DialogType();
}

void CDetail::SetSoundStatus() {
  if (!m_pQvStatus || !m_pQvStatus->IsPrinting() || !m_pSound || !m_pPrinterStatus) {
    // Resetting to -1 makes the next sound play even if its number matches the one before.
    m_iLastSound = -1;
    return;
  }
  const int number = m_pPrinterStatus->GetSoundNo();
  // Plays only when the sound number changes. The number is remembered even with sound switched
  // off, so switching sound on later does not replay it.
  if (number == m_iLastSound) return;
  bool soundOn = false;
  ReadErrorSwitches(nullptr, &soundOn);
  if (soundOn) m_pSound->Play(number);
  m_iLastSound = number;
}

void CDetail::ShowQvapiMessages() {
  CRegistryKey key;
  if (!key.Open(HKEY_LOCAL_MACHINE, kStmCommonKey)) return;
  for (const CQvapiMessage& message : kQvapiMessages) {
    if (key.ReadDword(message.value, 0) != 1) continue;
    const std::wstring text = LoadResourceString(m_hResource, message.textId);
    const std::wstring caption = LoadResourceString(m_hResource, IDS_STATUS_CAPTION);
    // A switch with no loadable text is skipped without a box.
    if (text.empty()) continue;
    RunNested([&] { return MessageBoxW(Hwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION); });
    if (m_bEnding) return;
  }
}
