/*
 * Keeps one process-wide binding to the bidirectional library. A user count guarded by m_lifeLock
 * decides its life: the first user loads the file, binds every entry point and calls QvInitialize,
 * and DestroyLocked releases and unloads only once the count is 0. The channel list and the device
 * ID are fetched with the library's size-then-fill pairs, capped in size, and cached each under
 * its own lock until the binding is destroyed. Every library call passes through QvGuardedCall.
 */
#include "core/comm/qvapibase.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "core/comm/qvguard.h"
#include "foundation/safeload.h"
#include "foundation/baseinfo.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"

namespace {

// Fallback file name, loaded when the driver names no library or that one fails to load.
const wchar_t kDefaultLibrary[] = L"QVAPI.DLL";

// Sizes the library may ask for in a size-then-fill pair. A device ID is at
// most 65535 bytes by its own length field; a channel list of more than a
// megabyte (131072 entries) is not a list, and allocating what a broken
// library asks for could take the host process down with it.
constexpr int kMaxDeviceIdBytes = 0xFFFF;
constexpr int kMaxChannelListBytes = 1024 * 1024;

// Holds m_lifeLock exclusively for a scope, so early returns still release it.
class CLifeLock {
 public:
  explicit CLifeLock(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
  ~CLifeLock() { ReleaseSRWLockExclusive(&m_lock); }
  CLifeLock(const CLifeLock&) = delete;
  CLifeLock& operator=(const CLifeLock&) = delete;

 private:
  SRWLOCK& m_lock;
};

}  // namespace

CQvApiBase* CQvApiBase::Instance() {
  // Built on first use rather than while the module loads: its constructor
  // writes to the trace log, which has no place under the loader lock.
  static CQvApiBase base;
  return &base;
}

CQvApiBase::CQvApiBase() {
  // Only logs: a lock that failed to set up makes InitializeLocked refuse later instead.
  if (!m_CsQvGetAvailableChannel.IsInitialized() || !m_CsQvGetDeviceID.IsInitialized()) {
    CTraceScope trace(L"CQvApiBase::CQvApiBase");
    if (!m_CsQvGetAvailableChannel.IsInitialized()) trace.Write(L"m_CsQvGetAvailableChannel failed\n");
    if (!m_CsQvGetDeviceID.IsInitialized()) trace.Write(L"m_CsQvGetDeviceID failed\n");
  }
}

CQvApiBase::~CQvApiBase() {
  // Runs while the process or monicore is being unloaded, under the loader
  // lock: calling into the library or unloading it there may deadlock, so a
  // library still held at that point is left to the system.
}

int CQvApiBase::Initialize() {
  CTraceScope trace(L"CQvApiBase::Initialize");
  CLifeLock life(m_lifeLock);
  return InitializeLocked();
}

int CQvApiBase::InitializeLocked() {
  CTraceScope trace(L"CQvApiBase::InitializeLocked");
  if (!m_CsQvGetAvailableChannel.IsInitialized() || !m_CsQvGetDeviceID.IsInitialized()) {
    trace.Write(L"Error : locks not set up\n");
    return 0;
  }
  if (m_hModule == nullptr) m_hModule = LoadLibraryFile();
  // m_nInitResult below 0 means not yet initialised. A negative QvInitialize result leaves it so
  // and the next call tries again; a positive one stops further tries without enabling.
  if (m_nInitResult.load() < 0 && m_hModule != nullptr && BindEntryPoints()) {
    int result = QvGuardedCall(trace, L"QvInitialize", [&] { return m_pfnQvInitialize(); });
    m_nInitResult = result;
    if (result == 0) m_bEnabled = 1;
  }
  trace.Write(L"Enabled : %d\n", m_bEnabled.load());
  return m_bEnabled.load();
}

HMODULE CQvApiBase::LoadLibraryFile() {
  CTraceScope trace(L"CQvApiBase::LoadLibraryFile");
  const CBaseInfo& info = BaseInfo();
  std::wstring driver = info.m_szDriverName;
  std::wstring printer = info.m_szPrinterName;
  HMODULE hModule = nullptr;
  // The driver's own setting names the file first; a relative name is joined to the install
  // directory.
  std::wstring file = GetDriverString(L"QVAPI32", driver, printer);
  if (!file.empty()) {
    std::wstring dir = GetInstallDirectory(driver, printer);  // ends in a backslash when known
    std::wstring path = dir.empty() ? file : dir + file;
    hModule = LoadModuleSafely(path);
    trace.Write(L"LoadLibrary %ls : %ls\n", path.c_str(), hModule != nullptr ? L"OK" : L"failed");
  }
  if (hModule == nullptr) {
    hModule = LoadModuleSafely(kDefaultLibrary);
    trace.Write(L"LoadLibrary %ls : %ls\n", kDefaultLibrary, hModule != nullptr ? L"OK" : L"failed");
  }
  return hModule;
}

bool CQvApiBase::BindEntryPoints() {
  // A non-null first entry point means the whole set is bound, since a partial bind is cleared
  // below and unloading clears it too.
  if (m_pfnQvInitialize != nullptr) return true;  // bound once per load
  CTraceScope trace(L"CQvApiBase::BindEntryPoints");
  bool all = true;
  auto bind = [&](auto& slot, const char* name) {
    // Casting to the slot's own type lets one lambda fill pointers of every signature.
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(GetProcAddress(m_hModule, name));
    if (slot == nullptr) {
      trace.Write(L"Error : GetProcAddress %hs\n", name);
      all = false;
    }
  };
  bind(m_pfnQvInitialize, "QvInitialize");
  bind(m_pfnQvRelease, "QvRelease");
  bind(m_pfnQvGetDeviceID, "QvGetDeviceID");
  bind(m_pfnQvGetAvailableChannel, "QvGetAvailableChannel");
  bind(m_pfnQvOpenChannel, "QvOpenChannel");
  bind(m_pfnQvCloseChannel, "QvCloseChannel");
  bind(m_pfnQvSetOption, "QvSetOption");
  bind(m_pfnQvGetOption, "QvGetOption");
  bind(m_pfnQvReceiveCancel, "QvReceiveCancel");
  bind(m_pfnQvGetStatus, "QvGetStatus");
  bind(m_pfnQvReceive, "QvReceive");
  bind(m_pfnQvSend, "QvSend");
  // All or nothing: no caller can see a half-bound set.
  if (!all) ForgetEntryPoints();
  return all;
}

void CQvApiBase::ForgetEntryPoints() {
  m_pfnQvInitialize = nullptr;
  m_pfnQvRelease = nullptr;
  m_pfnQvGetDeviceID = nullptr;
  m_pfnQvGetAvailableChannel = nullptr;
  m_pfnQvOpenChannel = nullptr;
  m_pfnQvCloseChannel = nullptr;
  m_pfnQvSetOption = nullptr;
  m_pfnQvGetOption = nullptr;
  m_pfnQvReceiveCancel = nullptr;
  m_pfnQvGetStatus = nullptr;
  m_pfnQvReceive = nullptr;
  m_pfnQvSend = nullptr;
}

void CQvApiBase::AddUserLocked() { m_nUserCount.fetch_add(1); }

void CQvApiBase::RemoveUserLocked() {
  // The count never drops below 0; every caller shown holds m_lifeLock, so the check and the
  // decrement do not race each other.
  if (m_nUserCount.load() > 0) m_nUserCount.fetch_sub(1);
}

// A hold counts as a user exactly like a CQvApi handle, keeping the library loaded between
// handles; each AddHold needs one ReleaseHold.
int CQvApiBase::AddHold() {
  CTraceScope trace(L"CQvApiBase::AddHold");
  CLifeLock life(m_lifeLock);
  AddUserLocked();
  if (!IsEnabled()) InitializeLocked();
  return m_bEnabled.load();
}

void CQvApiBase::ReleaseHold() {
  CTraceScope trace(L"CQvApiBase::ReleaseHold");
  CLifeLock life(m_lifeLock);
  RemoveUserLocked();
  DestroyLocked();
}

void CQvApiBase::Destroy() {
  CTraceScope trace(L"CQvApiBase::Destroy");
  CLifeLock life(m_lifeLock);
  DestroyLocked();
}

void CQvApiBase::DestroyLocked() {
  // Any remaining user keeps everything: caches, initialisation and the loaded module.
  if (m_nUserCount.load() > 0) return;
  CTraceScope trace(L"CQvApiBase::DestroyLocked");
  if (m_CsQvGetAvailableChannel.IsInitialized()) {
    CLockHolder hold(m_CsQvGetAvailableChannel);
    m_channelList.clear();
    m_channelList.shrink_to_fit();
    m_nChannelCount = -1;
  }
  // The device ID belongs to the binding too: a process that monitors
  // another printer after the last user went must not see the old one.
  if (m_CsQvGetDeviceID.IsInitialized()) {
    CLockHolder hold(m_CsQvGetDeviceID);
    m_deviceId.clear();
    m_nDeviceIdResult = 0;
  }
  // QvRelease runs only after a QvInitialize that did not fail; if QvRelease itself fails,
  // unloading below still resets the state.
  if (m_nInitResult.load() >= 0 && m_pfnQvRelease != nullptr) {
    int result = QvGuardedCall(trace, L"QvRelease", [&] { return m_pfnQvRelease(); });
    if (result >= 0) {
      m_nInitResult = -1;
      m_bEnabled = 0;
    }
  }
  if (m_hModule != nullptr) {
    FreeLibrary(m_hModule);
    m_hModule = nullptr;
    // Nothing of the unloaded module may be called again: the next user
    // loads, binds and initialises afresh.
    ForgetEntryPoints();
    m_nInitResult = -1;
    m_bEnabled = 0;
    trace.Write(L"Library unloaded\n");
  }
}

int CQvApiBase::QvGetAvailableChannel(int nameKind, const wchar_t* name, const BYTE** entries) {
  CTraceScope trace(L"CQvApiBase::QvGetAvailableChannel");
  // Cleared first so that every early return leaves the caller without a pointer.
  if (entries != nullptr) *entries = nullptr;
  if (!IsEnabled() || name == nullptr) return -1;
  CLockHolder hold(m_CsQvGetAvailableChannel);
  // The cached list is reused until DestroyLocked clears it; only an empty or failed list is asked
  // for again.
  if (m_nChannelCount <= 0 || m_channelList.empty()) {
    std::string ansiName;
    if (!QvNameToAnsi(name, ansiName)) return -1;
    m_channelList.clear();
    m_nChannelCount = -1;
    int size = 0;
    int result = QvGuardedCall(trace, L"QvGetAvailableChannel(1st)", [&] {
      return m_pfnQvGetAvailableChannel(nameKind, ansiName.c_str(), nullptr, &size);
    });
    trace.Write(L"Size : %d\n", size);
    // Any first answer other than kNeedBuffer with a positive size leaves the count at -1, which
    // is returned.
    if (result == qvapi::kNeedBuffer && size > 0) {
      if (size > kMaxChannelListBytes) {
        trace.Write(L"Error : channel list of %d bytes refused\n", size);
        return -1;
      }
      try {
        // One spare zero byte beyond what the library asked for.
        m_channelList.assign(static_cast<size_t>(size) + 1, 0);
      } catch (const std::bad_alloc&) {
        trace.Write(L"Error : no memory for %d bytes\n", size);
        return -1;
      }
      // filled is a copy, so the library cannot change size, which alone bounds the entries
      // counted below.
      int filled = size;
      result = QvGuardedCall(trace, L"QvGetAvailableChannel(2nd)", [&] {
        return m_pfnQvGetAvailableChannel(nameKind, ansiName.c_str(), m_channelList.data(), &filled);
      });
      // Only entries that lie wholly inside the buffer count, whatever the
      // library reports.
      int count = std::min(result, size / static_cast<int>(sizeof(qvapi::ChannelEntry)));
      // E.g. a 20-byte buffer with a claimed 5 entries counts 2; a negative result also lands here
      // and empties the cache.
      if (count <= 0) {
        m_channelList.clear();
        m_nChannelCount = -1;
      } else {
        m_nChannelCount = count;
        for (int i = 0; i < count; ++i) {
          qvapi::ChannelEntry entry;
          // Copied out rather than cast, as the byte buffer carries no alignment for the entry
          // type.
          memcpy(&entry, m_channelList.data() + i * sizeof(entry), sizeof(entry));
          trace.Write(L"Channel[%d] : 0x%08X mode 0x%04X\n", i, static_cast<unsigned>(entry.number),
                      static_cast<unsigned>(entry.mode));
        }
      }
    }
  }
  // The pointer into m_channelList stays valid only until the list is fetched again or
  // DestroyLocked clears it.
  if (entries != nullptr && m_nChannelCount > 0) *entries = m_channelList.data();
  return m_nChannelCount;
}

std::wstring CQvApiBase::QvGetDeviceID(int nameKind, const wchar_t* name) {
  CTraceScope trace(L"CQvApiBase::QvGetDeviceID");
  if (!IsEnabled() || name == nullptr) return std::wstring();
  CLockHolder hold(m_CsQvGetDeviceID);
  // Only a non-empty device ID is cached; after any failure each call asks the library again. A
  // copy is returned because the cache may be cleared once the lock is released.
  if (!m_deviceId.empty()) return m_deviceId;

  std::string ansiName;
  if (!QvNameToAnsi(name, ansiName)) return std::wstring();
  int size = 0;
  int result = QvGuardedCall(trace, L"QvGetDeviceID(1st)",
                             [&] { return m_pfnQvGetDeviceID(nameKind, ansiName.c_str(), nullptr, &size); });
  // The last library result is kept for GetDeviceIDResult, failed or not.
  m_nDeviceIdResult = result;
  trace.Write(L"Size : %d\n", size);
  if (result != qvapi::kNeedBuffer || size <= 0) return m_deviceId;
  if (size > kMaxDeviceIdBytes) {
    trace.Write(L"Error : device ID of %d bytes refused\n", size);
    return m_deviceId;
  }
  std::vector<char> buffer;
  try {
    // One byte beyond size so the terminator written below always lies inside the buffer.
    buffer.assign(static_cast<size_t>(size) + 1, '\0');
  } catch (const std::bad_alloc&) {
    trace.Write(L"Error : no memory for %d bytes\n", size);
    return m_deviceId;
  }
  int filled = size;
  result = QvGuardedCall(trace, L"QvGetDeviceID(2nd)",
                         [&] { return m_pfnQvGetDeviceID(nameKind, ansiName.c_str(), buffer.data(), &filled); });
  m_nDeviceIdResult = result;
  // A failed fill (an exception half-way, say) leaves nothing worth caching
  // for the rest of the binding's life.
  if (result != 0) return m_deviceId;
  buffer[static_cast<size_t>(size)] = '\0';  // never read past what was allocated
  // With -1 the length includes the terminator, so greater than 1 means at least one character; an
  // empty string leaves the cache empty.
  int wideLength = MultiByteToWideChar(CP_ACP, 0, buffer.data(), -1, nullptr, 0);
  if (wideLength > 1) {
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, buffer.data(), -1, wide.data(), wideLength);
    // Drops the converted terminator and anything after an embedded zero byte.
    wide.resize(wcslen(wide.c_str()));
    m_deviceId = wide;
  }
  trace.Write(L"DeviceID : %ls\n", m_deviceId.c_str());
  return m_deviceId;
}

int CQvApiBase::GetDeviceIDResult() {
  CTraceScope trace(L"CQvApiBase::GetDeviceIDResult");
  // Without its lock the value is read unguarded, as no path that writes it can have run without
  // the lock.
  if (!m_CsQvGetDeviceID.IsInitialized()) return m_nDeviceIdResult;
  CLockHolder hold(m_CsQvGetDeviceID);
  return m_nDeviceIdResult;
}

int CQvApiBase::QvOpenChannel(int nameKind, const wchar_t* name, DWORD channel) {
  CTraceScope trace(L"CQvApiBase::QvOpenChannel");
  if (!IsEnabled() || name == nullptr) return -1;
  std::string ansiName;
  if (!QvNameToAnsi(name, ansiName)) return -1;
  // Not cached: each call opens a fresh handle, and whatever the library returns, including a
  // negative result, is passed on.
  int handle = QvGuardedCall(trace, L"QvOpenChannel",
                             [&] { return m_pfnQvOpenChannel(nameKind, ansiName.c_str(), channel); });
  trace.Write(L"Handle %d for channel 0x%08X\n", handle, static_cast<unsigned>(channel));
  return handle;
}

int CQvApiBase::CallQvGetStatus(int handle, BYTE* buffer, int* size) {
  CTraceScope trace(L"CQvApiBase::QvGetStatus");
  // Reads the binding's current pointer, so after an unload clears it this returns kQvNotBound
  // instead of calling into the freed module.
  if (m_pfnQvGetStatus == nullptr) return kQvNotBound;
  return QvGuardedCall(trace, buffer == nullptr ? L"QvGetStatus(1st)" : L"QvGetStatus(2nd)",
                       [&] { return m_pfnQvGetStatus(handle, buffer, size); });
}
