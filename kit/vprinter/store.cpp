/*
 * Keeps the current scenario loaded from a file and appends call-log and journal lines to files
 * named by environment variables. ScenarioStore::Get queries the file's attributes on every call,
 * then, under its mutex, returns the cached scenario unless the path, existence, size or write
 * time differ, in which case it reads, parses, records the new state and publishes the result.
 * Parse warnings go to the debugger output and the call log. Both log writers build a whole line
 * first and pass it to AppendToFile, which orders writers inside the process with a static mutex
 * and across processes with a named mutex.
 */
#include "store.h"

#include <cstdio>
#include <vector>

// Linker-provided symbol at the start of this module's own image; its address is this library's
// HMODULE rather than the host executable's.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace vprinter {
namespace {

// Lets other openers read, write, rename or delete the file while a handle is open, so the
// scenario can be replaced and logs appended to concurrently.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Closes the handle on every exit path, including the early returns in the read loop;
// INVALID_HANDLE_VALUE, which CreateFileW returns on failure, is never closed, and copying is
// deleted so each handle is closed once.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE h) : m_h(h) {}
  ~ScopedHandle() {
    if (m_h != INVALID_HANDLE_VALUE) CloseHandle(m_h);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  HANDLE get() const { return m_h; }
  bool ok() const { return m_h != INVALID_HANDLE_VALUE; }

 private:
  HANDLE m_h;
};

// GetModuleFileNameW returns the buffer size when it truncates, so only n below the size is a full
// path; the buffer doubles 260, 520, … 33280, and a path still truncated at 33280 gives empty. The
// result keeps its trailing separator.
std::wstring ModuleDirectory() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(reinterpret_cast<HMODULE>(&__ImageBase), buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::wstring();
    if (n < buf.size()) {
      std::wstring path(buf.data(), n);
      size_t slash = path.find_last_of(L"\\/");
      return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    }
    if (buf.size() >= 32768) return std::wstring();
    buf.resize(buf.size() * 2);
  }
}

// Reads at most limit + 1 bytes so the parser can tell an oversized file.
bool ReadFileBytes(const std::wstring& path, std::string& out) {
  ScopedHandle f(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr));
  if (!f.ok()) return false;
  out.clear();
  char chunk[65536];
  // Stops at end of file or once the text exceeds kMaxScenarioBytes; because whole chunks are
  // appended, the text can pass the limit by up to one chunk.
  while (out.size() <= kMaxScenarioBytes) {
    DWORD got = 0;
    if (!ReadFile(f.get(), chunk, sizeof chunk, &got, nullptr)) return false;
    if (got == 0) break;
    out.append(chunk, got);
  }
  return true;
}

// Appends with the log lock held: append-only access alone is not enough
// under Wine, where two processes appending at once can lose a line.
void AppendToFile(const std::wstring& path, std::string_view text) {
  // The process mutex orders threads here; the named mutex orders processes. A missing named mutex
  // or a five-second timeout still writes the line, unlocked; an abandoned mutex counts as
  // acquired, since only WAIT_TIMEOUT is refused.
  static std::mutex mu;
  static HANDLE lock = CreateMutexW(nullptr, FALSE, L"Local\\VPrinterLogLock");
  std::lock_guard<std::mutex> inProcess(mu);
  const bool locked = lock && WaitForSingleObject(lock, 5000) != WAIT_TIMEOUT;
  // Up to 50 attempts, 10 ms apart, retried only on a sharing violation; success or any other
  // error ends the loop. OPEN_ALWAYS creates the file on first use, and FILE_APPEND_DATA puts each
  // write at the end.
  for (int attempt = 0; attempt < 50; ++attempt) {
    ScopedHandle f(CreateFileW(path.c_str(), FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
    if (f.ok()) {
      DWORD written = 0;
      WriteFile(f.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
      break;
    }
    if (GetLastError() != ERROR_SHARING_VIOLATION) break;
    Sleep(10);
  }
  if (locked) ReleaseMutex(lock);
}

}  // namespace

// The first call returns the length without terminator when it fits, otherwise the needed size
// with terminator: a 600-character value returns 601, then 600 into the 601-slot buffer. Unset,
// empty, or a value that grows in between all give empty.
std::wstring EnvVar(const wchar_t* name) {
  wchar_t small[512];
  DWORD n = GetEnvironmentVariableW(name, small, 512);
  if (n == 0) return std::wstring();
  if (n < 512) return std::wstring(small, n);
  std::vector<wchar_t> big(n);
  DWORD m = GetEnvironmentVariableW(name, big.data(), n);
  return m > 0 && m < n ? std::wstring(big.data(), m) : std::wstring();
}

// A set, non-empty VPRINTER_SCENARIO wins; the fallback beside the module is computed once per
// process.
std::wstring ScenarioStore::ScenarioPath() const {
  std::wstring path = EnvVar(L"VPRINTER_SCENARIO");
  if (!path.empty()) return path;
  static const std::wstring beside = ModuleDirectory() + L"vprinter.ini";
  return beside;
}

std::shared_ptr<const Scenario> ScenarioStore::Get() {
  const std::wstring path = ScenarioPath();
  WIN32_FILE_ATTRIBUTE_DATA info{};
  // On a failed query info stays zeroed, so a missing file has size 0 and a zero write time.
  const bool exists = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info) != 0;
  const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;

  std::lock_guard<std::mutex> lock(m_mu);
  // A file that stays missing keeps the empty scenario without touching the disk again.
  if (m_loaded && path == m_path && exists == m_exists &&
      (!exists || (size == m_size && CompareFileTime(&info.ftLastWriteTime, &m_time) == 0)))
    return m_current;

  std::shared_ptr<Scenario> next;
  if (exists) {
    std::string text;
    // A file that cannot be read right now (being replaced) is tried again
    // on the next call; until then the previous scenario stays.
    if (!ReadFileBytes(path, text)) return m_current;
    next = std::make_shared<Scenario>(ParseScenario(text));
  } else {
    // A file that disappears replaces any earlier scenario with a default one.
    next = std::make_shared<Scenario>();
  }
  // State is recorded only after a successful read, so a failed read leaves the cache key as it
  // was and the next call tries again.
  m_loaded = true;
  m_path = path;
  m_exists = exists;
  m_size = size;
  m_time = info.ftLastWriteTime;
  m_current = next;

  // Warnings are reported only when a scenario is rebuilt, so each change to the file logs them
  // once; a failed conversion of the path leaves the location empty.
  if (!next->warnings.empty()) {
    std::string where;
    int n = WideCharToMultiByte(CP_ACP, 0, path.c_str(), static_cast<int>(path.size()), nullptr, 0, nullptr, nullptr);
    if (n > 0) {
      where.resize(n);
      WideCharToMultiByte(CP_ACP, 0, path.c_str(), static_cast<int>(path.size()), where.data(), n, nullptr, nullptr);
    }
    for (const auto& w : next->warnings) {
      std::string line = "scenario " + where + " " + w;
      OutputDebugStringA((line + "\n").c_str());
      CallLog(line);
    }
  }
  return m_current;
}

// VPRINTER_CALLS is looked up on every call, so the log can be switched on or moved while running.
void CallLog(std::string_view line) {
  std::wstring path = EnvVar(L"VPRINTER_CALLS");
  if (path.empty()) return;
  std::string text = DllName();
  text += ' ';
  text.append(line);
  text += '\n';
  AppendToFile(path, text);
}

// Channel in uppercase hex, then two uppercase digits per byte: channel 10 with bytes 1B 40 gives
// "A 1B40\n"; an empty send gives "A \n".
void Journal(uint32_t channel, const uint8_t* data, size_t length) {
  std::wstring path = EnvVar(L"VPRINTER_JOURNAL");
  if (path.empty()) return;
  static const char kHex[] = "0123456789ABCDEF";
  char number[16];
  snprintf(number, sizeof number, "%X ", static_cast<unsigned>(channel));
  std::string text = number;
  text.reserve(text.size() + length * 2 + 1);
  for (size_t i = 0; i < length; ++i) {
    text += kHex[data[i] >> 4];
    text += kHex[data[i] & 15];
  }
  text += '\n';
  AppendToFile(path, text);
}

}  // namespace vprinter
