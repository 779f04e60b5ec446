// Building the printer status object: classification plus what needs the
// spooler (offline sub button) and the driver's files (trouble-shooting help).
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <memory>
#include <new>

#include "core/status/printerstatus.h"
#include "core/status/statustrace.h"
#include "foundation/baseinfo.h"
#include "foundation/scopedwin.h"

namespace {

printerstatus_testing::EnumJobsFn g_enumJobs = nullptr;

// The queue of the printer is known to be empty: the spooler asked for up
// to two jobs with a one-byte buffer says no buffer is needed. A failed
// call (a queue with jobs, or a spooler that cannot answer) is not empty.
bool IsQueueEmpty(const wchar_t* printerName, CStatusTrace& trace) {
  if (printerName == nullptr || printerName[0] == L'\0') return false;
  CScopedPrinter printer;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), printer.Receive(), nullptr)) {
    trace.Write(L"Error : OpenPrinter %ls (%lu)\n", printerName, GetLastError());
    return false;
  }
  BYTE buffer[1] = {};
  DWORD needed = 0;
  DWORD returned = 0;
  printerstatus_testing::EnumJobsFn enumJobs = g_enumJobs != nullptr ? g_enumJobs : &EnumJobsW;
  BOOL ok = enumJobs(printer.Get(), 0, 2, 1, buffer, sizeof(buffer), &needed, &returned);
  trace.Write(L"EnumJobs : %d needed %lu returned %lu\n", ok, needed, returned);
  return ok && needed == 0 && returned == 0;
}

}  // namespace

namespace printerstatus_testing {
void SetEnumJobs(EnumJobsFn fn) { g_enumJobs = fn; }
}  // namespace printerstatus_testing

void CStatusInfo::Initialize(const wchar_t* modelDataFile) {
  CStatusTrace trace(L"CStatusInfo::Initialize");
  m_modelDataFile = modelDataFile != nullptr ? modelDataFile : L"";
  SetInkColorNum(kDefaultInkColorNum);
  const wchar_t* modelId = BaseInfo().m_szModelID;
  if (!m_modelDataFile.empty() && modelId[0] != L'\0')
    SetInkColorNum(static_cast<int>(
        GetPrivateProfileIntW(modelId, L"INKCOLORNUM", kDefaultInkColorNum, m_modelDataFile.c_str())));
  CScopedKey htm;
  m_bHtmHandler = RegOpenKeyExW(HKEY_CLASSES_ROOT, L".HTM", 0, KEY_READ, htm.Receive()) == ERROR_SUCCESS;
  trace.Write(L"Model data file : %ls, ink colours %d, .HTM handler %d\n", m_modelDataFile.c_str(), InkColorNum(),
              m_bHtmHandler ? 1 : 0);
}

void CStatusInfo::Release() {
  m_modelDataFile.clear();
  m_bHtmHandler = false;
  SetInkColorNum(kDefaultInkColorNum);
}

bool CStatusInfo::CheckPrinterOffline(const wchar_t* printerName) {
  CStatusTrace trace(L"CStatusInfo::CheckPrinterOffline");
  if (printerName == nullptr || printerName[0] == L'\0') return false;
  CScopedPrinter printer;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), printer.Receive(), nullptr)) return false;
  DWORD needed = 0;
  GetPrinterW(printer.Get(), 2, nullptr, 0, &needed);
  // Level-2 information is a few kilobytes; refuse a size no spooler gives.
  if (needed < sizeof(PRINTER_INFO_2W) || needed > 1024 * 1024) return false;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (!buffer || !GetPrinterW(printer.Get(), 2, buffer.get(), needed, &needed)) return false;
  const DWORD attributes = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.get())->Attributes;
  trace.Write(L"Attributes : 0x%08lX\n", attributes);
  return (attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) != 0;
}

std::unique_ptr<CPrinterStatus> CStatusInfo::CreateStatusObject(uint32_t channel, const uint8_t* reply, int length,
                                                                int32_t statusNumber, uint32_t connectionFlags,
                                                                bool network) const {
  CStatusTrace trace(L"CStatusInfo::CreateStatusObject");
  const bool remote = (connectionFlags & 0x8000) != 0;
  trace.Write(L"Channel 0x%08X length %d status %d flags 0x%X network %d\n", static_cast<unsigned>(channel),
              length, statusNumber, static_cast<unsigned>(connectionFlags), network ? 1 : 0);
  std::unique_ptr<StatusClassResult> result(new (std::nothrow) StatusClassResult);
  if (!result) return nullptr;
  if (!ClassifyStatus(channel, reply, length, statusNumber, remote, network, *result)) {
    trace.Write(L"Error : no status (reply not decoded or no row)\n");
    return nullptr;
  }

  // The offline sub button cancels what waits in the queue; with nothing
  // queued there is nothing to offer.
  if (result->row.subButton == kButtonOfflineCancel && IsQueueEmpty(BaseInfo().m_szPrinterName, trace))
    result->row.subButton = kButtonNone;

  StatusClassInfo info;
  info.pStatusBuff = result->recordPresent ? &result->record : nullptr;
  info.statusInfo = result->row;
  info.statusCategory = result->category;
  info.troubleParam = static_cast<uint16_t>(result->row.troubleParam);
  if (!m_modelDataFile.empty()) SetTroubleDialogInfo(info);

  trace.Write(L"Status %d row %d main %d sub %d trouble %d\n", result->statusNumber, result->rowIndex,
              info.statusInfo.mainButton, info.statusInfo.subButton, info.troubleType);
  return std::unique_ptr<CPrinterStatus>(new (std::nothrow) CPrinterStatus(info, network));
}

CPrinterStatus::CPrinterStatus(const StatusClassInfo& info, bool network)
    : m_bRecordPresent(info.pStatusBuff != nullptr ? 1 : 0),
      m_statusInfo(info.statusInfo),
      m_statusCategory(info.statusCategory),
      m_troubleType(info.troubleType),
      m_troubleText(info.troubleText),
      m_hTroubleResource(info.hTroubleResource),
      m_troubleParam(info.troubleParam),
      m_bNetwork(network ? 1 : 0) {
  // Zero-filled whole, padding too, so copies compare byte for byte.
  std::memset(&m_statusBuff, 0, sizeof(m_statusBuff));
  if (info.pStatusBuff != nullptr) std::memcpy(&m_statusBuff, info.pStatusBuff, sizeof(m_statusBuff));
}

DWORD CPrinterStatus::GetStatusJobID(BOOL* valid) const {
  if (valid != nullptr) *valid = m_bRecordPresent != 0 ? TRUE : FALSE;
  return m_bRecordPresent != 0 ? m_statusBuff.jobId : 0;
}
