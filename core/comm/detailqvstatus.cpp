/*
 * Runs a status thread for one printer or port that repeatedly judges whether the driver is
 * printing, confirms the connected model, opens the status channel when needed and posts each
 * result to the window. The driver counts as printing while its named file-mapping section exists.
 * Initialize must run while no thread runs; it copies the names and takes the driver and model
 * data file from the base record only when that record describes the same printer or port. While
 * printing, the driver's monitoring key supplies ComStatus and the stored Status. Otherwise the
 * library checks the model until it matches once, and the channel's reply is stored under the
 * printer's monitoring key.
 */
#include "core/comm/detailqvstatus.h"

#include <algorithm>
#include <vector>

#include "core/comm/devicemodel.h"
#include "foundation/baseinfo.h"
#include "foundation/diaglog.h"
#include "foundation/monitorkey.h"
#include "foundation/objectname.h"
#include "foundation/scopedwin.h"
#include "foundation/settings.h"

namespace {

// Prefix of the printing section's name; the part given to Initialize completes it.
constexpr wchar_t kMapNamePrefix[] = L"V_STMS_";
constexpr DWORD kStartDelayMs = 500;
constexpr DWORD kTickMs = 1000;
// Written back once a reply is taken, and assumed when no monitoring key exists; both give a cycle
// result of 0.
constexpr DWORD kComStatusTaken = 2;

bool SameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// Copies a name that must fit the system's fixed 260-character buffers.
bool TakeName(const wchar_t* text, std::wstring& out) {
  // A null pointer counts as empty; out changes only when the name fits, so a refused name leaves
  // it as it was.
  std::wstring value = text != nullptr ? text : L"";
  if (!FitsFixedText(value)) return false;
  out = std::move(value);
  return true;
}

}  // namespace

// 1 gives 1, 0 gives -1, and 3, 4 and 5 give -2, -3 and -4; 2 or any other value gives 0, which
// posts no device-ID error.
int ComStatusResult(DWORD comStatus) {
  switch (comStatus) {
    case 0: return -1;
    case 1: return 1;
    case 3: return -2;
    case 4: return -3;
    case 5: return -4;
    default: return 0;
  }
}

CDetailQvStatus::CDetailQvStatus(int nameKind, const wchar_t* name) : CQvStatChannel(nameKind, name) {
  CTraceScope trace(L"CDetailQvStatus::CDetailQvStatus");
}

CDetailQvStatus::~CDetailQvStatus() {
  CTraceScope trace(L"CDetailQvStatus::~CDetailQvStatus");
  // The thread runs this class's code: it must end before this part goes.
  EndStatusThread(TRUE);
}

BOOL CDetailQvStatus::Initialize(const wchar_t* printerName, const wchar_t* portName, const wchar_t* modelId,
                                 const wchar_t* mapNamePart) {
  CTraceScope trace(L"CDetailQvStatus::Initialize");
  if (IsRunning()) {
    trace.Write(L"Error : the thread is running\n");
    return FALSE;
  }
  const std::wstring mapName = KernelObjectName(kMapNamePrefix, mapNamePart != nullptr ? mapNamePart : L"");
  std::wstring printer, port, model;
  // Every name is checked before any member is set, so a refused call keeps the previous names.
  if (!TakeName(printerName, printer) || !TakeName(portName, port) || !TakeName(modelId, model) ||
      !FitsFixedText(mapName)) {
    trace.Write(L"Error : a name does not fit\n");
    return FALSE;
  }
  m_szPrinterName = std::move(printer);
  m_szPortName = std::move(port);
  m_szModelID = std::move(model);
  m_szMonitorMapName = std::move(mapName);

  const CBaseInfo& info = BaseInfo();
  // The record is matched by printer name when one is given, else by port; without a match the
  // driver and model data file are emptied rather than left from an earlier call.
  const bool sameRecord = !m_szPrinterName.empty() ? SameText(info.m_szPrinterName, m_szPrinterName)
                                                   : SameText(info.m_szPortName, m_szPortName);
  m_szDriverName = sameRecord ? info.m_szDriverName : L"";
  m_szModelDataFile = sameRecord ? info.m_szModelDataFile : L"";
  trace.Write(L"Printer : %ls, port : %ls, model : %ls, map : %ls\n", m_szPrinterName.c_str(),
              m_szPortName.c_str(), m_szModelID.c_str(), m_szMonitorMapName.c_str());
  return TRUE;
}

DWORD CDetailQvStatus::EnumChannel(int index) {
  CTraceScope trace(L"CDetailQvStatus::EnumChannel");
  return CQvApiChannel::EnumStatusChannel(index);
}

bool CDetailQvStatus::IsPrintingSectionPresent() const {
  if (m_szMonitorMapName.empty()) return false;
  CScopedHandle section(OpenFileMappingW(FILE_MAP_READ, FALSE, m_szMonitorMapName.c_str()));
  // A section that exists but denies this user read access still says the
  // driver prints (the driver may run under another account).
  return section || GetLastError() == ERROR_ACCESS_DENIED;
}

bool CDetailQvStatus::FindMonitorKey(std::wstring& path) const {
  // An empty printer name means the status is addressed by port, so the key is looked up by port.
  const bool byPort = m_szPrinterName.empty();
  const std::wstring& name = byPort ? m_szPortName : m_szPrinterName;
  wchar_t found[kMaxText] = {};
  if (name.empty() || GetTargetPrnKey(name.c_str(), byPort, found, kMaxText) != kTargetFound) return false;
  path = found;
  return true;
}

int CDetailQvStatus::CheckModelIDFromQVAPI() {
  CTraceScope trace(L"CDetailQvStatus::CheckModelIDFromQVAPI");
  const bool byPrinter = !m_szPrinterName.empty();
  const std::wstring deviceId = QvGetDeviceID(byPrinter ? qvapi::kNamePrinter : qvapi::kNamePort,
                                              byPrinter ? m_szPrinterName.c_str() : m_szPortName.c_str());
  std::optional<std::wstring_view> model = ModelFromDeviceID(deviceId);
  if (!model) {
    trace.Write(L"Error : no model in \"%ls\"\n", deviceId.c_str());
    return -1;
  }
  const std::wstring connected(*model);
  // -1 means the device ID holds no model and -2 a different model; letter case is ignored.
  const int result = SameText(connected, m_szModelID) ? 1 : -2;
  trace.Write(L"Model : %ls, expected %ls : %d\n", connected.c_str(), m_szModelID.c_str(), result);
  return result;
}

int CDetailQvStatus::GetPrinterStatus() {
  CTraceScope trace(L"CDetailQvStatus::GetPrinterStatus");
  if (m_bPrinting.load()) {
    // The driver's monitoring stored the reply; the window reads it there.
    std::wstring path;
    CRegistryKey entry;
    if (!FindMonitorKey(path) || !entry.Open(HKEY_CURRENT_USER, path.c_str()) || entry.ReadStatus().empty()) {
      trace.Write(L"Error : no stored Status\n");
      return -1;
    }
    return 1;
  }
  std::vector<BYTE> reply;
  CStatusRead read{};
  if (!ReadOpenChannel(reply, read)) return -1;
  // A zero result at sizing or filling gives 0 (no reply yet); an allocation failure or a hard
  // failure at sizing gives -2, and any other error -1.
  switch (read.step) {
    case CStatusRead::kSize:
      if (read.result == 0) return 0;
      trace.Write(L"Error : QvGetStatus %d\n", read.result);
      return read.result == qvapi::kHardFailure ? -2 : -1;
    case CStatusRead::kAlloc:
      return -2;
    case CStatusRead::kFill:
      if (read.result == 0) return 0;
      trace.Write(L"Error : QvGetStatus %d\n", read.result);
      return -1;
    case CStatusRead::kDone:
      break;
  }
  KeepReply(reply.data(), reply.size());

  wchar_t path[kMaxText] = {};
  bool created = false;
  CPrinterIdentity who{m_szPrinterName.c_str(), m_szDriverName.c_str(), m_szPortName.c_str(), m_szModelID.c_str(),
                       m_szModelDataFile.empty() ? nullptr : m_szModelDataFile.c_str()};
  // A missing key or failed store returns 0 rather than an error, and the next cycle tries again.
  if (!GetPrinterMonitorKey(who, path, kMaxText, &created)) {
    trace.Write(L"Error : no monitoring key\n");
    return 0;
  }
  const DWORD channel = IsSelected() ? GetSelectedChannel() : 0;
  if (!StoreStatusReply(path, reply.data(), static_cast<DWORD>(reply.size()), channel)) {
    trace.Write(L"Error : Status not stored in %ls\n", path);
    return 0;
  }
  trace.Write(L"Stored %d bytes (channel 0x%08X)\n", static_cast<int>(reply.size()), static_cast<unsigned>(channel));
  return 1;
}

// Not printing, channel open in remote mode and networkSeconds 30 give 30; printing always gives
// 1; any setting below 1 is raised to 1.
int CDetailQvStatus::ChooseInterval(bool printing, bool channelOpen, WORD channelMode, int localSeconds,
                                    int networkSeconds) {
  int seconds = 1;
  if (!printing) {
    seconds = channelOpen && (channelMode & qvapi::kModeRemote) != 0 ? networkSeconds : localSeconds;
  }
  return std::max(seconds, 1);
}

int CDetailQvStatus::NextInterval() const {
  return ChooseInterval(m_bPrinting.load(), IsChannelOpen(), GetSelectedMode(), m_nLocalInterval.load(),
                        m_nNetworkInterval.load());
}

int CDetailQvStatus::CycleResult(bool printing, bool& modelConfirmed) {
  CTraceScope trace(L"CDetailQvStatus::CycleResult");
  if (printing) {
    std::wstring path;
    DWORD comStatus = kComStatusTaken;
    // No monitoring key: nothing stored yet, like a reply already taken.
    if (FindMonitorKey(path)) ReadComStatus(path.c_str(), &comStatus);
    const int result = ComStatusResult(comStatus);
    trace.Write(L"ComStatus %u : %d\n", comStatus, result);
    // Writing 2 back makes later cycles give 0 until ComStatus changes again.
    if (result == 1) {
      WriteComStatus(path.c_str(), kComStatusTaken);
      modelConfirmed = true;  // the driver checked it
    }
    return result;
  }
  // Outside printing the library check runs until it returns 1 once, then is skipped for the rest
  // of the thread.
  if (modelConfirmed) return 1;
  const int result = CheckModelIDFromQVAPI();
  if (result == 1) modelConfirmed = true;
  return result;
}

void CDetailQvStatus::QvStatusThreadMain(CWorkerRun& run) {
  CTraceScope trace(L"CDetailQvStatus::QvStatusThreadMain");
  // A stop during the start delay ends the thread before any cycle.
  if (!run.Wait(kStartDelayMs)) return;
  bool modelConfirmed = false;
  int interval = 0;  // the first cycle runs at once
  int elapsed = 0;
  while (!run.IsStopRequested()) {
    if (elapsed >= interval) {
      elapsed = 0;
      const bool printing = IsPrintingSectionPresent();
      m_bPrinting.store(printing);
      const int result = CycleResult(printing, modelConfirmed);
      if (run.IsStopRequested()) break;

      if (result < 0) {
        NotifyResult(run, WM_RESULT_QVDEVICEID, result);
      } else {
        // The status is read only when the cycle's result is 1; a result of 0 just keeps the
        // channel open.
        const int opened = IsChannelOpen() ? 1 : OpenStatusChannel();
        if (opened == 1) {
          if (result == 1) NotifyResult(run, WM_RESULT_QVSTATUS, GetPrinterStatus());
        } else {
          // A failed open posts -1; otherwise the cycle's result is posted.
          NotifyResult(run, WM_RESULT_QVSTCHANNEL, opened < 0 ? -1 : result);
        }
      }
      interval = NextInterval();
    }
    // Waiting in one-second ticks lets a stop end the loop within a tick; elapsed counts these
    // ticks against the interval.
    if (!run.Wait(kTickMs)) break;
    ++elapsed;
  }
}
