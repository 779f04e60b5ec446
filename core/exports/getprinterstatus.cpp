/*
 * Reads one status reply from a printer through the bidirectional library, which is loaded only
 * for the length of the call. ProcMain runs the steps in a fixed order: StartProc loads, binds and
 * initialises the library; CheckModelID compares the device ID's model with the driver's ModelID
 * setting; SelectChannel picks and opens a status channel; and GetPrnStatus reads the reply into a
 * global block that it hands to the caller. Once StartProc succeeds, every path calls EndProc, and
 * the CScopedModule in ProcMain unloads the library after that. Results below zero are error codes
 * from the oneshot or library sets.
 */
#include "core/exports/getprinterstatus.h"


#include <cwchar>
#include <vector>

#include "core/comm/qvguard.h"
#include "core/comm/qvname.h"
#include "foundation/safeload.h"
#include "core/status/statustables.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/scopedwin.h"

namespace {

// The library file loaded when the driver's QVAPI32 setting is empty.
const wchar_t kDefaultLibrary[] = L"QVAPI.DLL";
// When the generation is 0, only this file name makes LoadQvapi load the library from the driver's
// install path.
const wchar_t kGeneration4Library[] = L"QVAPI4.DLL";

// The model named by a device ID: the text after "MDL:" up to the next ";".
// Without "MDL:" there is no model; without a ";" after it, the model is empty.
bool ModelFromDeviceId(const std::wstring& deviceId, std::wstring& model) {
  CTraceScope trace(L"ModelFromDeviceId");
  size_t start = deviceId.find(L"MDL:");
  if (start == std::wstring::npos) {
    trace.Write(L"Error : no MDL: in the device ID\n");
    return false;
  }
  // Skips the four characters of "MDL:". For "MFG:X;MDL:P100;", start lands on "P", end on the ";"
  // after it, and the model is "P100".
  start += 4;
  size_t end = deviceId.find(L';', start);
  model = end == std::wstring::npos ? std::wstring() : deviceId.substr(start, end - start);
  return true;
}

}  // namespace


LONG CGetPrinterStatus::ProcMain(const wchar_t* printerName, HGLOBAL* phStatus) {
  CTraceScope trace(L"CGetPrinterStatus::ProcMain");
  if (printerName == nullptr || printerName[0] == L'\0') {
    trace.Write(L"Error : no printer name\n");
    return oneshot::kNoPrinterName;
  }
  if (phStatus == nullptr) {
    trace.Write(L"Error : no status pointer\n");
    return oneshot::kNoStatusPointer;
  }
  // Only the pointer is kept, so the caller's string must outlive this call; every later step
  // reads it.
  m_pszPrinterName = printerName;
  trace.Write(L"Printer : %ls\n", printerName);

  // The library goes with its owner on every path, after QvRelease where
  // that is due.
  CScopedModule module;
  // The owner is declared before StartProc, so the library is unloaded when ProcMain returns,
  // after any EndProc.
  LONG result = StartProc(module);
  // On success StartProc passes on QvInitialize's result, so only a negative value is a failure.
  // QvRelease is not called on this path.
  if (result < 0) {
    trace.Write(L"Error : StartProc %d\n", static_cast<int>(result));
    return result;
  }

  result = CheckModelID();
  if (result < 0) {
    // Zero tells EndProc that no channel is open, so only QvRelease runs.
    EndProc(0);
    trace.Write(L"Error : CheckModelID %d\n", static_cast<int>(result));
    return result;
  }

  LONG channelHandle = SelectChannel();
  // A channel handle is above zero. A zero or negative answer is returned as it stands, so
  // ProcMain can answer 0 here.
  if (channelHandle <= 0) {
    EndProc(0);
    trace.Write(L"Error : SelectChannel %d\n", static_cast<int>(channelHandle));
    return channelHandle;
  }
  trace.Write(L"Channel : 0x%08X mode 0x%04X handle %d\n", static_cast<unsigned>(m_dwChannel),
              static_cast<unsigned>(m_wChannelMode), static_cast<int>(channelHandle));

  result = GetPrnStatus(static_cast<int>(channelHandle), phStatus);
  // The channel is closed and the library released before the reply is logged; the reply is held
  // in the global block, which the library does not own.
  EndProc(static_cast<int>(channelHandle));
  // The result is the reply length in bytes, so the log prints exactly that many characters. When
  // GetPrnStatus allocated a block, *phStatus holds it whatever the result, and the caller must
  // free it.
  if (result > 0) {
    const char* reply = static_cast<const char*>(*phStatus);
    trace.Write(L"Status : %.*hs\n", static_cast<int>(result), reply);
    trace.Dump(reply, result, L"Binary_Data:");
  } else {
    trace.Write(L"Error : GetPrnStatus %d\n", static_cast<int>(result));
  }
  return result;
}

LONG CGetPrinterStatus::StartProc(CScopedModule& module) {
  CTraceScope trace(L"CGetPrinterStatus::StartProc");
  // The owner takes the handle at once, so every later return unloads it.
  module.Reset(LoadQvapi());
  if (!module) {
    trace.Write(L"Error : LoadQvapi\n");
    return oneshot::kNoLibrary;
  }
  // All seven entry points must bind; if any one is missing, the whole call fails with
  // kMissingEntryPoint.
  if (!SetQvapiFunc(module.Get())) {
    trace.Write(L"Error : SetQvapiFunc\n");
    return oneshot::kMissingEntryPoint;
  }
  // QvInitialize's answer is returned unchanged, so ProcMain takes any value of zero or more as a
  // successful start.
  int result = QvGuardedCall(trace, L"QvInitialize", [&] { return m_pfnQvInitialize(); });
  trace.Write(L"QvInitialize : %d\n", result);
  return result;
}

HMODULE CGetPrinterStatus::LoadQvapi() {
  CTraceScope trace(L"CGetPrinterStatus::LoadQvapi");
  std::wstring fileName;
  if (GetStmDrvRegData(m_pszPrinterName, L"QVAPI32", fileName) < 0) {
    trace.Write(L"Error : Get QVAPI32\n");
    return nullptr;
  }
  if (fileName.empty()) fileName = kDefaultLibrary;

  int os = CheckOSVersion();
  // The generation is read by printer name; absent means 0.
  DWORD generation = GetLibraryGeneration(GetPrinterDriverName(m_pszPrinterName), m_pszPrinterName);

  // The install path is used only for kOsWin2000, which CheckOSVersion answers for NT major
  // version 5 and above. A known generation decides alone (above 3). With generation 0, the file
  // name must equal QVAPI4.DLL, ignoring case. In every other case the bare file name is loaded.
  bool fromInstallPath = (os == kOsWin2000) &&
                         (generation != 0 ? generation > 3 : _wcsicmp(fileName.c_str(), kGeneration4Library) == 0);
  std::wstring path = fileName;
  if (fromInstallPath) {
    std::wstring installPath;
    // A missing or empty install path fails the load instead of falling back to the bare file
    // name.
    if (GetStmDrvRegData(m_pszPrinterName, L"InstallPath", installPath) < 0 || installPath.empty()) {
      trace.Write(L"Error : Get Driver Directory\n");
      return nullptr;
    }
    // For an install path of C:\Drv this gives C:\Drv\QVAPI4.DLL.
    path = installPath + L"\\" + fileName;
  }
  trace.Write(L"Library : %ls (generation %u, system %d)\n", path.c_str(), static_cast<unsigned>(generation), os);
  HMODULE hModule = LoadModuleSafely(path);
  if (hModule == nullptr) trace.Write(L"Error : LoadLibrary %ls %u\n", path.c_str(), GetLastError());
  return hModule;
}

bool CGetPrinterStatus::SetQvapiFunc(HMODULE hModule) {
  CTraceScope trace(L"CGetPrinterStatus::SetQvapiFunc");
  // Each slot is written even when the lookup fails, so a missing name leaves its slot null. The
  // && chain stops at the first missing name, and the slots after it keep their earlier values.
  auto bind = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(GetProcAddress(hModule, name));
    if (slot == nullptr) trace.Write(L"Error : GetProcAddress %hs\n", name);
    return slot != nullptr;
  };
  return bind(m_pfnQvInitialize, "QvInitialize") && bind(m_pfnQvRelease, "QvRelease") &&
         bind(m_pfnQvGetAvailableChannel, "QvGetAvailableChannel") && bind(m_pfnQvOpenChannel, "QvOpenChannel") &&
         bind(m_pfnQvCloseChannel, "QvCloseChannel") && bind(m_pfnQvGetStatus, "QvGetStatus") &&
         bind(m_pfnQvGetDeviceID, "QvGetDeviceID");
}

LONG CGetPrinterStatus::GetStmDrvRegData(const wchar_t* printerName, const wchar_t* valueName, std::wstring& value) {
  CTraceScope trace(L"CGetPrinterStatus::GetStmDrvRegData");
  // Cleared first, so the caller sees an empty value on the no-driver path.
  value.clear();
  std::wstring driver = GetPrinterDriverName(printerName);
  if (driver.empty()) {
    trace.Write(L"Error : no driver name for %ls\n", printerName);
    return oneshot::kNoDriverName;
  }
  // The answer is 1 whatever text was read, empty text included; callers such as LoadQvapi test
  // for emptiness themselves.
  value = GetPrivateRegString(kDriverSettingsKey + driver, valueName, printerName);
  trace.Write(L"%ls = \"%ls\"\n", valueName, value.c_str());
  return 1;
}

LONG CGetPrinterStatus::CheckModelID() {
  CTraceScope trace(L"CGetPrinterStatus::CheckModelID");
  std::string ansiName;
  if (!QvNameToAnsi(m_pszPrinterName, ansiName)) return oneshot::kOutOfMemory;

  std::wstring modelId;
  LONG result = GetStmDrvRegData(m_pszPrinterName, L"ModelID", modelId);
  if (result < 0) return result;

  int length = 0;
  // The first call passes no buffer, to learn the length. Any answer other than kNeedBuffer skips
  // the model check and is returned as it is, so an answer of zero or more lets the query go on
  // unchecked.
  result = QvGuardedCall(trace, L"QvGetDeviceID(1st)",
                         [&] { return m_pfnQvGetDeviceID(qvapi::kNamePrinter, ansiName.c_str(), nullptr, &length); });
  if (result != qvapi::kNeedBuffer) {
    trace.Write(L"No model check\n");
    return result;
  }
  if (length <= 0) return oneshot::kNoDeviceIdLength;

  std::vector<char> deviceId;
  try {
    // One byte more than the reported length, so a terminator always fits.
    deviceId.assign(static_cast<size_t>(length) + 1, '\0');
  } catch (const std::bad_alloc&) {
    return oneshot::kOutOfMemory;
  }
  int filled = length;
  result = QvGuardedCall(trace, L"QvGetDeviceID(2nd)",
                         [&] { return m_pfnQvGetDeviceID(qvapi::kNamePrinter, ansiName.c_str(), deviceId.data(), &filled); });
  if (result < 0) return result;
  deviceId[static_cast<size_t>(length)] = '\0';  // never read past what was allocated

  // The first call gets the wide length, terminator included. A failed conversion gives 0, which
  // leaves wideId empty.
  int wideLength = MultiByteToWideChar(CP_ACP, 0, deviceId.data(), -1, nullptr, 0);
  std::wstring wideId(wideLength > 0 ? static_cast<size_t>(wideLength) : 0, L'\0');
  if (wideLength > 0) MultiByteToWideChar(CP_ACP, 0, deviceId.data(), -1, wideId.data(), wideLength);
  // Cuts at the first null, so trailing zeros of a shorter device ID never enter the compare.
  wideId.resize(wcslen(wideId.c_str()));
  trace.Write(L"DeviceID : %ls\n", wideId.c_str());

  std::wstring model;
  // A case-sensitive match: a model "p100" fails against a ModelID of "P100", and so does a device
  // ID without an MDL: field.
  if (!ModelFromDeviceId(wideId, model) || model != modelId) {
    trace.Write(L"Error : model \"%ls\" is not \"%ls\"\n", model.c_str(), modelId.c_str());
    return oneshot::kModelMismatch;
  }
  return 1;
}

LONG CGetPrinterStatus::SelectChannel() {
  CTraceScope trace(L"CGetPrinterStatus::SelectChannel");
  std::string ansiName;
  if (!QvNameToAnsi(m_pszPrinterName, ansiName)) return oneshot::kOutOfMemory;

  int size = 0;
  int result = QvGuardedCall(trace, L"QvGetAvailableChannel(1st)", [&] {
    return m_pfnQvGetAvailableChannel(qvapi::kNamePrinter, ansiName.c_str(), nullptr, &size);
  });
  // The size call is expected to answer kNeedBuffer. A positive answer is accepted only when the
  // call also wrote a positive size.
  if (result > 0) {
    // Not an answer the size call has: never a channel handle. The size it
    // may have written still tells how much to read.
    trace.Write(L"QvGetAvailableChannel(1st) : %d, taken as a size answer of %d\n", result, size);
    if (size <= 0) return oneshot::kNoStatusChannel;
  } else if (result != qvapi::kNeedBuffer) {
    return result;
  }
  // A negative size given together with kNeedBuffer is returned as kNeedBuffer and never used to
  // size the buffer.
  if (size < 0) return qvapi::kNeedBuffer;

  std::vector<BYTE> entries;
  try {
    entries.assign(static_cast<size_t>(size) + 1, 0);
  } catch (const std::bad_alloc&) {
    return oneshot::kOutOfMemory;
  }
  int filled = size;
  result = QvGuardedCall(trace, L"QvGetAvailableChannel(2nd)", [&] {
    return m_pfnQvGetAvailableChannel(qvapi::kNamePrinter, ansiName.c_str(), entries.data(), &filled);
  });
  // A positive result is the number of entries the library reports.
  if (result <= 0) return result;

  // Only entries that lie wholly inside the buffer are read, whatever count the library reports.
  size_t count = std::min(static_cast<size_t>(result), static_cast<size_t>(size) / sizeof(qvapi::ChannelEntry));
  // The status channels in their order of preference; the row with channel 0 ends the table.
  for (const StatusChannelRow* row = StatusChannelTable; row->channel != 0; ++row) {
    const DWORD candidate = row->channel;
    for (size_t i = 0; i < count; ++i) {
      qvapi::ChannelEntry entry;
      // Copied out because the byte buffer gives no alignment guarantee for the entry type.
      memcpy(&entry, entries.data() + i * sizeof(entry), sizeof(entry));
      // A channel counts only when the library offers it with the status mode bit. The outer loop
      // makes the earliest table row win, whatever order the library lists its entries in.
      if (entry.number != candidate || (entry.mode & qvapi::kModeStatus) == 0) continue;
      m_dwChannel = candidate;
      m_wChannelMode = entry.mode;
      // The handle is returned as it stands. ProcMain treats anything at or below zero as a
      // failure, by which time the channel and mode are already recorded.
      return QvGuardedCall(trace, L"QvOpenChannel",
                           [&] { return m_pfnQvOpenChannel(qvapi::kNamePrinter, ansiName.c_str(), candidate); });
    }
  }
  trace.Write(L"Error : no status channel among %u entries\n", static_cast<unsigned>(count));
  return oneshot::kNoStatusChannel;
}

LONG CGetPrinterStatus::GetPrnStatus(int channelHandle, HGLOBAL* phStatus) {
  CTraceScope trace(L"CGetPrinterStatus::GetPrnStatus");
  int size = 0;
  int result = QvGuardedCall(trace, L"QvGetStatus(1st)", [&] { return m_pfnQvGetStatus(channelHandle, nullptr, &size); });
  if (result > 0) {
    // Not an answer the size call has: never a reply length without a
    // buffer. The size it may have written still tells how much to read.
    trace.Write(L"QvGetStatus(1st) : %d, taken as a size answer of %d\n", result, size);
    // A zero answer here reaches ProcMain, which logs it as an error and returns 0.
    if (size <= 0) return 0;
  } else if (result != qvapi::kNeedBuffer) {
    return result;
  }
  if (size < 0) return qvapi::kNeedBuffer;

  // One extra zeroed byte, so the reply can always be terminated; ProcMain logs it as text.
  HGLOBAL hStatus = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<SIZE_T>(size) + 1);
  if (hStatus == nullptr) return oneshot::kOutOfMemory;
  *phStatus = hStatus;

  // With GMEM_FIXED the handle is the memory pointer itself, so no lock is needed.
  BYTE* buffer = static_cast<BYTE*>(hStatus);
  int filled = size;
  result = QvGuardedCall(trace, L"QvGetStatus(2nd)", [&] { return m_pfnQvGetStatus(channelHandle, buffer, &filled); });
  if (result > size) {
    // A length beyond the buffer would send every reader past its end.
    trace.Write(L"Error : reply length %d exceeds buffer %d\n", result, size);
    result = size;
  }
  // The result is at most size at this point, so the terminator falls inside the size + 1 bytes
  // allocated.
  if (result > 0) buffer[result] = 0;
  return result;
}

void CGetPrinterStatus::EndProc(int channelHandle) {
  CTraceScope trace(L"CGetPrinterStatus::EndProc");
  // Zero means no channel was opened. QvRelease runs in every case, to match the QvInitialize of
  // StartProc.
  if (channelHandle != 0) QvGuardedCall(trace, L"QvCloseChannel", [&] { return m_pfnQvCloseChannel(channelHandle); });
  QvGuardedCall(trace, L"QvRelease", [&] { return m_pfnQvRelease(); });
}

int CGetPrinterStatus::CheckOSVersion() {
  CTraceScope trace(L"CGetPrinterStatus::CheckOSVersion");
  const installscript::SystemFacts system = CurrentSystemFacts();
  // Non-NT systems: minor version 0 is Win95, where build 1000 or below gives kOsWin95 and a
  // higher build gives kOsWin95Osr2; any other minor version is Win98.
  if (!system.ntFamily) {
    if (system.minor != 0) return kOsWin98;
    return system.build <= 1000 ? kOsWin95 : kOsWin95Osr2;
  }
  if (system.major >= 5) return kOsWin2000;
  if (system.major == 4) return kOsNt40;
  // NT 3 counts as kOsNt351 only when the minor version is above 50, so 3.50 and earlier fall to
  // kOsOther.
  if (system.major == 3 && system.minor > 50) return kOsNt351;
  return kOsOther;
}
