/*
 * Writes one-line log entries to a file, but only when a per-process switch is on. SimpleLogInit
 * reads the switch once and settles the path. Each write goes through WriteLine, which adds a
 * process id and time prefix, and then AppendLine, which converts the line to the ANSI code page
 * and appends it to the file. The path sits behind a reader-writer lock so the testing hooks can
 * replace it while writes run, and g_on gates every write.
 */
#include "simplelog.h"

#include <atomic>
#include <cwchar>
#include <string>

#include "logshared.h"
#include "scopedwin.h"
#include "settings.h"

namespace {

constexpr wchar_t kSwitchValue[] = L"V_SIC";
constexpr wchar_t kFileName[] = L"V_S40IC.LOG";

std::atomic<bool> g_initialised{false};
std::atomic<bool> g_on{false};
SRWLOCK g_pathLock = SRWLOCK_INIT;
wchar_t g_path[MAX_PATH];  // guarded by g_pathLock

void SetPath(const wchar_t* path) {
  wchar_t fresh[MAX_PATH];
  // A null path, or one of MAX_PATH characters or more, falls back to the default, so the copy
  // always fits with its terminator.
  if (path && wcslen(path) < MAX_PATH) {
    wcscpy(fresh, path);
  } else {
    logshared::DefaultLogPath(kFileName, fresh);
  }
  AcquireSRWLockExclusive(&g_pathLock);
  // The whole buffer is copied under the exclusive lock, so a reader never sees half of an old
  // path and half of a new one.
  wmemcpy(g_path, fresh, MAX_PATH);
  ReleaseSRWLockExclusive(&g_pathLock);
}

// Converts to the ANSI code page and turns every LF into CR LF, as a
// text-mode stream would, then appends the bytes in one write.
void AppendLine(const std::wstring& line) {
  if (!g_on.load()) return;
  int bytes = WideCharToMultiByte(CP_ACP, 0, line.data(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
  // Zero means the conversion failed or the line was empty, and either way nothing is written.
  if (bytes <= 0) return;
  std::string narrow(static_cast<size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_ACP, 0, line.data(), static_cast<int>(line.size()), narrow.data(), bytes, nullptr,
                          nullptr) != bytes)
    return;
  std::string text;
  text.reserve(narrow.size() + 8);
  for (char c : narrow) {
    if (c == '\n') text.push_back('\r');
    text.push_back(c);
  }

  wchar_t path[MAX_PATH];
  AcquireSRWLockShared(&g_pathLock);
  // The path is copied under the shared lock, so the file is opened without holding the lock.
  wmemcpy(path, g_path, MAX_PATH);
  ReleaseSRWLockShared(&g_pathLock);
  // FILE_APPEND_DATA makes every write land at the current end, even when
  // another process appends at the same time.
  CScopedFile file(CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  DWORD written = 0;
  WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Builds "%04X;%5u:%02u.%03u; " + body and appends it; any failure drops it.
void WriteLine(const wchar_t* first, const wchar_t* separator, const wchar_t* second) {
  if (!g_on.load()) return;
  wchar_t prefix[64];
  int n = _snwprintf(prefix, 64, L"%04X;", static_cast<unsigned>(GetCurrentProcessId()));
  // A negative or truncated result drops the line; for example, process 0x1A4 gives "01A4;" with n
  // = 5.
  if (n < 0 || n >= 64) return;
  n += logshared::FormatTime(logshared::Tick(), prefix + n, 64 - n);
  // An allocation failure while building the line is caught here, and the line is dropped.
  try {
    std::wstring line(prefix, static_cast<size_t>(n));
    line += first;
    if (separator) {
      line += separator;
      line += second;
    }
    line += L'\n';
    // WideCharToMultiByte and WriteFile take int/DWORD lengths.
    if (line.size() > 0x10000000) return;
    AppendLine(line);
  } catch (const std::exception&) {
  }
}

}  // namespace

void SimpleLogInit() {
  bool expected = false;
  // Only the first call goes on, so a later call never rereads the switch, even when it was off.
  if (!g_initialised.compare_exchange_strong(expected, true)) return;
  if (!logshared::ReadSwitch(kSimpleLogSwitchKey, kSwitchValue)) return;
  SetPath(nullptr);
  g_on.store(true);
}

bool SimpleLogEnabled() { return g_on.load(); }

void SimpleLogWrite(const wchar_t* text) {
  if (!text) return;
  WriteLine(text, nullptr, nullptr);
}

void SimpleLogWriteText(const wchar_t* label, const wchar_t* text) {
  if (!label || !text) return;
  WriteLine(label, L" : ", text);
}

void SimpleLogWriteNumber(const wchar_t* label, int number) {
  if (!label) return;
  wchar_t digits[16];
  _snwprintf(digits, 16, L"%d", number);
  // This forces a terminator in case the formatted text was truncated; "-2147483648" needs only 12
  // of the 16 characters.
  digits[15] = L'\0';
  WriteLine(label, L" : ", digits);
}

namespace simplelog_testing {

void SetSimpleLog(bool on, const wchar_t* path) {
  // Setting this flag makes a later SimpleLogInit return at once, so it cannot override the forced
  // state.
  g_initialised.store(true);
  SetPath(path);
  g_on.store(on);
}

void ResetSimpleLog() {
  g_on.store(false);
  g_initialised.store(false);
  SetPath(nullptr);
}

}  // namespace simplelog_testing
