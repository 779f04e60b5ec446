// Exports through which the printer driver watches a printer while it prints:
// start and end of monitoring, the status channel, the model check and the
// polling interval. The status poll itself is in monitoring_getstatus.cpp.
#include <optional>
#include <string>
#include <string_view>

#include "core/comm/devicemodel.h"
#include "core/comm/qvapichannel.h"
#include "core/exports/monitorbuffer.h"
#include "core/exports/printingportfile.h"
#include "core/exports/exportguard.h"
#include "core/include/monicore.h"
#include "foundation/baseinfo.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/scopedwin.h"

namespace {

// Resource string with the polling interval in seconds, for drivers whose
// settings name none.
constexpr UINT kIdsMonitoringTimer = 1340;

bool IsEmpty(LPCWSTR text) { return text == nullptr || text[0] == L'\0'; }

// Follows MonitorByPort, the same choice MonitorName makes, so the name kind and the name passed
// to the library agree.
int MonitorNameKind() { return MonitorByPort() ? qvapi::kNamePort : qvapi::kNamePrinter; }

// The driver's timer setting: the number before the first comma; 0 when
// the text starts with none.
LONG TimerSettingValue(const std::wstring& text) { return wcstol(text.c_str(), nullptr, 10); }

// String 1340 of the driver's resource library as a number (0 when
// missing); false when the library cannot be loaded.
bool ReadResourceTimer(LONG* value) {
  CTraceScope trace(L"ReadResourceTimer");
  const CBaseInfo& info = BaseInfo();
  if (info.m_szResourceDll[0] == L'\0') {
    trace.Write(L"Error : no resource library\n");
    return false;
  }
  // Loaded as a data file only, to read its strings; the owner unloads it when this function
  // returns.
  CScopedModule library(
      LoadLibraryExW(info.m_szResourceDll, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!library) {
    trace.Write(L"Error : LoadLibrary %ls %u\n", info.m_szResourceDll, GetLastError());
    return false;
  }
  wchar_t text[64] = {};
  // A missing string leaves the zeroed buffer empty, so the value parses as 0 and the function
  // still returns true.
  LoadStringW(library.Get(), kIdsMonitoringTimer, text, 64);
  *value = wcstol(text, nullptr, 10);
  trace.Write(L"String %u : \"%ls\"\n", kIdsMonitoringTimer, text);
  return true;
}

}  // namespace

// A function-local static: it starts at 0 and lives for the rest of the process, shared by every
// export of this module.
int& MonitorHolds() {
  static int holds = 0;
  return holds;
}

LONG& LastReportedStatusNumber() {
  static LONG last = -1;
  return last;
}

LONG WINAPI PrMonitoringStart(HWND hMonitorWnd, LPCWSTR pszPrinterName, LPCWSTR pszDriverName, LPCWSTR pszPortName,
                              LPCWSTR pszModelID, LPCWSTR pszModelDataFile, LPCWSTR pszResourceDll,
                              const void* pJobInfoBlock) {
  return GuardedExport(L"PrMonitoringStart()", 1L, [&]() -> LONG {
    CTraceScope trace(L"PrMonitoringStart()");
    CBaseInfo& info = BaseInfo();
    // The state is tested only after the hold is taken, so a failed printer record still leaves a
    // hold for PrMonitoringEnd to give back.
    int state = info.SetPrinterInformation(pszPrinterName, pszDriverName, pszPortName, pszModelID,
                                           IsEmpty(pszModelDataFile) ? nullptr : pszModelDataFile,
                                           IsEmpty(pszResourceDll) ? nullptr : pszResourceDll, nullptr, nullptr);
    DWORD jobId = 0;
    // A job that prints to a file port is handed to the progress meter and never monitored; 1
    // tells the driver that monitoring did not start.
    if (pJobInfoBlock != nullptr && IsPrintingPortFile(pJobInfoBlock, &jobId)) {
      bool handed = WaitForPrintingCompletion(pszPrinterName, pszPortName, jobId);
      trace.Write(L"Job %u prints to a file port; progress meter %ls, no monitoring\n", static_cast<unsigned>(jobId),
                  handed ? L"follows it" : L"failed");
      return 1;
    }
    CQvApi api;
    if (!api.IsEnabled()) {
      trace.Write(L"Error : library not enabled\n");
      return 1;
    }
    // Keeps the library loaded between the driver's calls, until PrMonitoringEnd.
    api.GetBase()->AddHold();
    // Counted here, so PrMonitoringEnd gives back only holds that this module took.
    ++MonitorHolds();
    if (state < 0) {
      trace.Write(L"Error : SetPrinterInformation %d\n", state);
      return 1;
    }
    // A second start reuses the buffer it finds, keeping its channel and the window handle of the
    // first start.
    if (info.m_pMonitorBuffer == nullptr) {
      info.m_pMonitorBuffer = new (std::nothrow) CMonitorBuffer();
      if (info.m_pMonitorBuffer == nullptr) {
        trace.Write(L"Error : no memory for the monitor buffer\n");
        return 1;
      }
      info.m_pMonitorBuffer->hMonitorWnd = hMonitorWnd;
    }
    trace.Write(L"Monitoring %ls\n", MonitorName());
    return 0;
  });
}

LONG WINAPI PrGetChannel(DWORD* pdwChannel) {
  return GuardedExport(L"PrGetChannel()", 1L, [&]() -> LONG {
    CTraceScope trace(L"PrGetChannel()");
    // Zeroed first, so every failure leaves the caller's channel at 0.
    if (pdwChannel != nullptr) *pdwChannel = 0;
    CMonitorBuffer* buffer = MonitorBuffer();
    if (buffer == nullptr || BaseInfo().m_nState < 0) {
      trace.Write(L"Error : monitoring not started\n");
      return 1;
    }
    CQvApiChannel channel(MonitorNameKind(), MonitorName());
    if (!channel.IsEnabled()) {
      trace.Write(L"Error : library not enabled\n");
      return 1;
    }
    // A second call opens the channel afresh; the one opened before is closed
    // first rather than left open behind the new one.
    if (buffer->nChannelHandle > 0) {
      trace.Write(L"Closing the channel handle %d opened before\n", buffer->nChannelHandle);
      channel.QvCloseChannel(buffer->nChannelHandle);
    }
    // Cleared before selection, so a failed select or open leaves a buffer that shows no channel
    // and mode 0.
    buffer->dwChannel = 0;
    buffer->wChannelMode = 0;
    buffer->nChannelHandle = 0;
    const DWORD number = channel.SelectStatusChannel();
    if (number == 0) {
      trace.Write(L"Error : no status channel\n");
      return 1;
    }
    // The number is written before the open is tried, so a failed open still reports it while
    // answering 1.
    if (pdwChannel != nullptr) *pdwChannel = number;
    int handle = channel.GetBase()->QvOpenChannel(channel.GetNameKind(), channel.GetName(), number);
    trace.Write(L"Channel 0x%08X mode 0x%04X : handle %d\n", static_cast<unsigned>(number),
                static_cast<unsigned>(channel.GetSelectedMode()), handle);
    if (handle <= 0) return 1;
    buffer->dwChannel = number;
    buffer->wChannelMode = channel.GetSelectedMode();
    buffer->nChannelHandle = handle;
    return 0;
  });
}

LONG WINAPI PrCheckModelID() {
  // Answers 0 on any failure or escaped exception, 1 when the models match, and 2 when they
  // differ.
  return GuardedExport(L"PrCheckModelID()", 0L, [&]() -> LONG {
    CTraceScope trace(L"PrCheckModelID()");
    if (MonitorBuffer() == nullptr || BaseInfo().m_nState < 0) {
      trace.Write(L"Error : monitoring not started\n");
      return 0;
    }
    CQvApi api;
    if (!api.IsEnabled()) {
      trace.Write(L"Error : library not enabled\n");
      return 0;
    }
    const std::wstring deviceId = api.QvGetDeviceID(MonitorNameKind(), MonitorName());
    const std::optional<std::wstring_view> found = ModelFromDeviceID(deviceId);
    if (!found) {
      trace.Write(L"Error : no model in the device ID\n");
      return 0;
    }
    const std::wstring model(*found);
    // The compare ignores case, unlike the model check of the one-shot query.
    const bool same = _wcsicmp(model.c_str(), BaseInfo().m_szModelID) == 0;
    trace.Write(L"Model \"%ls\", expected \"%ls\"\n", model.c_str(), BaseInfo().m_szModelID);
    return same ? 1 : 2;
  });
}

LONG WINAPI PrGetTimerValue(DWORD dwChannel, DWORD* pdwNetwork) {
  return GuardedExport(L"PrGetTimerValue()", -1L, [&]() -> LONG {
    CTraceScope trace(L"PrGetTimerValue()");
    CMonitorBuffer* buffer = MonitorBuffer();
    const CBaseInfo& info = BaseInfo();
    if (buffer == nullptr || info.m_nState < 0) {
      trace.Write(L"Error : monitoring not started\n");
      return -1;
    }
    // Taken from the mode PrGetChannel stored; mode 0 reads as local.
    bool network = (buffer->wChannelMode & qvapi::kModeRemote) != 0;
    // When the buffer holds no mode (PrGetChannel never ran or failed) but a channel is given, the
    // library is asked for that channel's status mode instead.
    if (dwChannel != 0 && buffer->wChannelMode == 0) {
      CQvApiChannel channel(MonitorNameKind(), MonitorName());
      if (!channel.IsEnabled() || channel.SelectChannel(dwChannel, qvapi::kModeStatus) != 1) {
        trace.Write(L"Error : channel 0x%08X not offered\n", static_cast<unsigned>(dwChannel));
        return -1;
      }
      network = (channel.GetSelectedMode() & qvapi::kModeRemote) != 0;
    }
    const wchar_t* setting = network ? L"NetworkMonitoringTimer" : L"LocalMonitoringTimer";
    std::wstring text = GetDriverString(setting, info.m_szDriverName, info.m_szPrinterName);
    LONG value = 0;
    if (!text.empty()) {
      // The text "5,10" gives 5. Text such as "abc" gives 0, and the export then answers -1.
      value = TimerSettingValue(text);
      trace.Write(L"%ls = \"%ls\" : %d\n", setting, text.c_str(), static_cast<int>(value));
      if (value == 0) return -1;
    } else {
      if (!ReadResourceTimer(&value)) return -1;
      // For example, a resource string "10" gives 30 for a remote channel. A driver setting is
      // never scaled.
      if (dwChannel != 0 && network) value *= 3;  // a remote channel was given
    }
    if (pdwNetwork != nullptr) *pdwNetwork = network ? 1 : 0;
    trace.Write(L"Timer %d (network %d)\n", static_cast<int>(value), network ? 1 : 0);
    return value;
  });
}

LONG WINAPI PrMonitoringEnd() {
  return GuardedExport(L"PrMonitoringEnd()", 1L, [&]() -> LONG {
    CTraceScope trace(L"PrMonitoringEnd()");
    CQvApi api;
    if (!api.IsEnabled()) {
      trace.Write(L"Error : library not enabled\n");
      return 1;
    }
    // Only holds this module took are given back: an end without a start
    // must not take the library from under other users.
    if (MonitorHolds() > 0) {
      --MonitorHolds();
      api.GetBase()->ReleaseHold();
    }
    CBaseInfo& info = BaseInfo();
    // The channel PrGetChannel left open is closed before the buffer is freed. The pointer is
    // cleared so that later calls report that monitoring has not started.
    if (info.m_pMonitorBuffer != nullptr) {
      if (info.m_pMonitorBuffer->nChannelHandle > 0) api.QvCloseChannel(info.m_pMonitorBuffer->nChannelHandle);
      delete info.m_pMonitorBuffer;
      info.m_pMonitorBuffer = nullptr;
    }
    // Answers 0 whenever the library is enabled, even when no monitoring had started.
    return 0;
  });
}
