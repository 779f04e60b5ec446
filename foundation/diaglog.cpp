/*
 * Writes a per-process diagnostic trace log to a UTF-16 file, one open-write-close per line.
 * Logging is gated by a switch read once from the registry and cached in an atomic. The log path
 * is computed once and cached under a slim reader/writer lock. CTraceScope captures the process
 * and thread ids, writes a header and raises a process-wide depth counter that indents every later
 * line. WriteTraceLine builds each line and appends it at the end of the file. The diaglog_testing
 * hooks overwrite the same cached switch, path and clock that the product code reads.
 */
#include "diaglog.h"

#include <atomic>
#include <cstdint>
#include <cwchar>
#include <new>
#include <string>

#include "logshared.h"
#include "scopedwin.h"
#include "settings.h"

namespace {

constexpr wchar_t kSwitchValue[] = L"log";
constexpr wchar_t kFileName[] = L"TESK_V5_BS.LOG";

// Three-valued so that "not read yet" is distinct from a registry answer of off.
enum : int { kSwitchUnread = -1, kSwitchOff = 0, kSwitchOn = 1 };

// Process-wide state. The switch is read lazily (never from DllMain, where
// registry calls are unsafe) and then kept for the life of the process.
std::atomic<int> g_switch{kSwitchUnread};
// Shared by all threads, so scopes open on any thread indent every thread's lines.
std::atomic<unsigned> g_depth{0};

SRWLOCK g_pathLock = SRWLOCK_INIT;
bool g_pathReady = false;  // guarded by g_pathLock
wchar_t g_path[MAX_PATH];  // guarded by g_pathLock

bool TraceOn() {
  int state = g_switch.load();
  if (state == kSwitchUnread) {
    // Two threads racing here read the same value; either store is fine.
    state = logshared::ReadSwitch(kLogSwitchKey, kSwitchValue) ? kSwitchOn : kSwitchOff;
    int expected = kSwitchUnread;
    // If another thread or SetTraceSwitch stored first, that stored value wins over the one just
    // read.
    if (!g_switch.compare_exchange_strong(expected, state)) state = expected;
  }
  return state == kSwitchOn;
}

// Double-checked: a shared lock serves the common case, and the default path is looked up with no
// lock held.
void CopyPath(wchar_t (&out)[MAX_PATH]) {
  AcquireSRWLockShared(&g_pathLock);
  bool ready = g_pathReady;
  if (ready) wmemcpy(out, g_path, MAX_PATH);
  ReleaseSRWLockShared(&g_pathLock);
  if (ready) return;

  wchar_t path[MAX_PATH];
  DefaultTraceLogPath(path);
  AcquireSRWLockExclusive(&g_pathLock);
  // Another thread or SetTracePath may have filled the path meanwhile; that value is kept and
  // copied out.
  if (!g_pathReady) {
    wmemcpy(g_path, path, MAX_PATH);
    g_pathReady = true;
  }
  wmemcpy(out, g_path, MAX_PATH);
  ReleaseSRWLockExclusive(&g_pathLock);
}

bool WriteAll(HANDLE file, const void* data, size_t bytes) {
  const BYTE* p = static_cast<const BYTE*>(data);
  while (bytes > 0) {
    // WriteFile takes a DWORD count, so writes go in chunks of at most 0x40000000 bytes; 3 GiB
    // takes three calls.
    DWORD chunk = bytes > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes);
    DWORD written = 0;
    // A zero-byte write is taken as failure so the loop cannot spin forever.
    if (!WriteFile(file, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    bytes -= written;
  }
  return true;
}

// One trace line: prefix, indentation, message; one open-write-close.
// A file held by another writer (share mode "read" excludes a second writer)
// or a missing folder simply loses the line.
void WriteTraceLine(DWORD processId, DWORD threadId, const wchar_t* message, size_t messageLength) {
  wchar_t prefix[64];
  int n = _snwprintf(prefix, 64, L"%04X;%04X;", static_cast<unsigned>(processId), static_cast<unsigned>(threadId));
  // _snwprintf returns a negative count on truncation and leaves no zero when n is 64, so both
  // cases drop the line.
  if (n < 0 || n >= 64) return;
  n += logshared::FormatTime(logshared::Tick(), prefix + n, 64 - n);

  std::wstring line;
  try {
    // Two spaces per level: at depth 3 the message follows six spaces.
    size_t indent = static_cast<size_t>(g_depth.load()) * 2;
    line.reserve(static_cast<size_t>(n) + indent + messageLength);
    line.append(prefix, static_cast<size_t>(n));
    line.append(indent, L' ');
    line.append(message, messageLength);
  } catch (const std::exception&) {
    return;
  }

  wchar_t path[MAX_PATH];
  CopyPath(path);
  CScopedFile file(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file.Get(), &size) != FALSE;
  // The byte-order mark goes only into an empty file, which OPEN_ALWAYS may just have created.
  if (ok && size.QuadPart == 0) {
    static const BYTE kBom[2] = {0xFF, 0xFE};
    ok = WriteAll(file.Get(), kBom, sizeof(kBom));
  }
  LARGE_INTEGER zero{};
  // Seeking to the end appends after the mark or any earlier lines.
  if (ok && SetFilePointerEx(file.Get(), zero, nullptr, FILE_END))
    WriteAll(file.Get(), line.data(), line.size() * sizeof(wchar_t));
}

}  // namespace

void DefaultTraceLogPath(wchar_t (&out)[MAX_PATH]) { logshared::DefaultLogPath(kFileName, out); }

CTraceScope::CTraceScope(const wchar_t* scopeName) {
  if (!TraceOn()) return;
  m_processId = GetCurrentProcessId();
  m_threadId = GetCurrentThreadId();
  // Set before the header is written, because Write goes through WriteV, which writes nothing
  // while inactive.
  m_active = true;
  WriteText(L"\n");
  WriteText(L"---\n");
  Write(L"%ls\n", scopeName ? scopeName : L"");
  // Raised after the header, so the header lines keep the caller's indentation and only this
  // scope's own lines are indented.
  g_depth.fetch_add(1);
}

CTraceScope::~CTraceScope() {
  // Only scopes that raised the depth lower it, even if the switch has changed since the
  // constructor ran.
  if (m_active) g_depth.fetch_sub(1);
}

void CTraceScope::Write(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  WriteV(format, args);
  va_end(args);
}

void CTraceScope::WriteV(const wchar_t* format, va_list args) {
  if (!m_active || !format) return;
  va_list counting;
  // _vscwprintf consumes its list, so it counts on a copy and the original args are left for the
  // real formatting.
  va_copy(counting, args);
  int length = _vscwprintf(format, counting);
  va_end(counting);
  if (length < 0) return;
  std::wstring message;
  try {
    // One extra element holds the terminating zero that _vsnwprintf writes.
    message.resize(static_cast<size_t>(length) + 1);
  } catch (const std::exception&) {
    return;
  }
  int written = _vsnwprintf(message.data(), message.size(), format, args);
  // A count different from the measured length drops the message rather than writing part of it.
  if (written != length) return;
  // The length, not the buffer size, is passed, so the terminating zero never reaches the file.
  WriteTraceLine(m_processId, m_threadId, message.data(), static_cast<size_t>(length));
}

void CTraceScope::WriteText(const wchar_t* message) {
  WriteTraceLine(m_processId, m_threadId, message, wcslen(message));
}

void CTraceScope::Dump(const void* data, int length, const wchar_t* label) {
  if (!m_active || !data || length <= 0 || !label || !*label) return;
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  size_t labelLength = wcslen(label);
  size_t count = static_cast<size_t>(length);
  // Three characters per byte; refuse sizes whose text length would overflow.
  if (count > (SIZE_MAX / sizeof(wchar_t) - labelLength - 64) / 3) return;
  std::wstring text;
  try {
    text.reserve(labelLength + count * 3);
    text.append(label, labelLength);
    const BYTE* bytes = static_cast<const BYTE*>(data);
    for (size_t i = 0; i < count; ++i) {
      text.push_back(kHex[bytes[i] >> 4]);
      text.push_back(kHex[bytes[i] & 0x0F]);
      // Label "Data:" and bytes 01 AB FF give "Data:01 AB FF\n", which is 5 + 3 * 3 characters.
      text.push_back(i + 1 < count ? L' ' : L'\n');
    }
  } catch (const std::exception&) {
    return;
  }
  WriteTraceLine(m_processId, m_threadId, text.data(), text.size());
}

namespace diaglog_testing {

void SetTraceSwitch(bool on) { g_switch.store(on ? kSwitchOn : kSwitchOff); }

void SetTracePath(const wchar_t* path) {
  AcquireSRWLockExclusive(&g_pathLock);
  // A null or too-long path clears the cache, so the next line looks up the default path again.
  if (path && wcslen(path) < MAX_PATH) {
    wcscpy(g_path, path);
    g_pathReady = true;
  } else {
    g_pathReady = false;
  }
  ReleaseSRWLockExclusive(&g_pathLock);
}

void SetTickSource(TickSource tick) { logshared::SetTickSource(tick); }

void ResetTraceSettings() {
  g_switch.store(kSwitchUnread);
  SetTracePath(nullptr);
  logshared::SetTickSource(nullptr);
}

unsigned TraceDepth() { return g_depth.load(); }

}  // namespace diaglog_testing

// Every failure is swallowed, including one from the scope's own construction, to keep the
// noexcept promise.
void LogEscapedException(const wchar_t* where, const char* what) noexcept {
  // Logging may itself run out of memory; the caller's answer matters more.
  try {
    CTraceScope trace(L"LogEscapedException");
    if (what != nullptr)
      trace.Write(L"Error : %ls : exception \"%hs\"\n", where, what);
    else
      trace.Write(L"Error : %ls : exception\n", where);
  } catch (...) {
  }
}
