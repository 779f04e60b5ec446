/*
 * Acts as the simulated job host: the job calls from Open through GetJobInfo take the recursive
 * lock and fetch the scenario through Current, which re-parses the file only when its path, size
 * or write time changes. They then answer from the scenario job and its in-memory JobState, and
 * log a line. Jobs are addressed by host ids that HostJobId hands out per section name, and
 * callers by handles that Open hands out per printer. SetJobInfo changes only JobState, which
 * State resets when the scenario's own value for that field changes. Processes share the log file
 * through a named mutex.
 */
#include "pmhost.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pmhost {
namespace {

// Info ids as the VEMA_GetJobInfo and VEMA_SetJobInfo callers pass them; GetJobInfo answers only
// the read ids and SetJobInfo accepts only 201 to 203.
constexpr DWORD kInfoWinJobId = 3, kInfoHostInfo = 4, kInfoPaperCodes = 21, kInfoDocument = 23,
                kInfoPaperSource = 24, kInfoMediaType = 25, kInfoPaperSize = 26, kInfoStatus = 101,
                kInfoSheets = 102, kInfoProgress = 103, kInfoRemaining = 104, kInfoCommand = 201,
                kInfoDelReason = 202, kInfoWait = 203;
// Byte cap for a UTF-16 text, terminator included: 65 wide characters.
constexpr DWORD kTextMax = 130;
// Status bit that pause (command 1) sets and resume (command 2) clears.
constexpr DWORD kStatusPaused = 0x10;
// The log stops growing here, whatever a test leaves running.
constexpr LONGLONG kMaxLogBytes = 1 << 20;

// A value of 1024 characters or more comes back empty, the same as an unset variable.
std::wstring EnvVar(const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
  return n > 0 && n < 1024 ? std::wstring(buffer, n) : std::wstring();
}

// Appends one line to the log under a machine-wide lock, so the library in
// one process and the server in another can share the file.
void AppendLine(const std::wstring& path, const std::string& line) {
  // Created once per process; if the wait times out after 5 seconds, the line is written anyway.
  static HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\pmhost-log-lock");
  if (mutex) WaitForSingleObject(mutex, 5000);
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER size{};
    // The size is checked before writing, so the last line may carry the file a little past 1 MiB;
    // after that, every line is dropped without error.
    if (GetFileSizeEx(file, &size) && size.QuadPart < kMaxLogBytes) {
      DWORD written = 0;
      WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
    CloseHandle(file);
  }
  if (mutex) ReleaseMutex(mutex);
}

// A missing file gives an empty text; reading stops once kMaxScenarioBytes is reached, which may
// overshoot by up to one 16 KiB chunk.
std::string ReadFileText(const std::wstring& path) {
  std::string text;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char chunk[16384];
  DWORD got = 0;
  while (text.size() < kMaxScenarioBytes && ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
    text.append(chunk, got);
  CloseHandle(file);
  return text;
}

// Copies a value into the caller's buffer; the read fails when it does not fit.
ReadResult Deliver(const void* value, DWORD size, void* buffer, DWORD capacity) {
  ReadResult r;
  r.reported = size;
  // reported still carries the full size, so a caller with a null or short buffer learns how much
  // to offer next time.
  if (!buffer || capacity < size) return r;
  memcpy(buffer, value, size);
  r.ok = true;
  r.written = size;
  return r;
}

// Texts go out as UTF-16 with their terminating zero, cut at 130 bytes (a
// text that long has no terminator) and at the caller's buffer.
ReadResult DeliverText(const std::string& utf8, void* buffer, DWORD capacity) {
  std::wstring text = Wide(utf8);
  // Example: "A4" is 3 wide characters, 6 bytes; a 70-character name gives 142, cut to 130 bytes
  // with no terminator.
  DWORD size = static_cast<DWORD>(std::min<size_t>((text.size() + 1) * sizeof(wchar_t), kTextMax));
  ReadResult r;
  r.reported = size;
  // Unlike Deliver, a short buffer still succeeds with a truncated copy, e.g. capacity 4 for "A4"
  // gets 4 bytes and no terminator.
  if (!buffer || capacity == 0) return r;
  r.written = std::min(size, capacity);
  memcpy(buffer, text.c_str(), r.written);
  r.ok = true;
  return r;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace

// Two passes: the first call sizes the output, the second converts; a failed conversion yields an
// empty string.
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// Uppercase, high nibble first, bytes in memory order: the DWORD 1 gives "01000000".
std::string Hex(const void* data, size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

void CPMHost::Log(const std::string& text) {
  // The variable is read on every call, so a test can redirect or stop the log while the host
  // runs.
  std::wstring path = EnvVar(L"PMHOST_LOG");
  if (!path.empty()) AppendLine(path, m_source + " " + text + "\n");
}

std::shared_ptr<const Scenario> CPMHost::Current() {
  std::wstring path = EnvVar(L"PMHOST_SCENARIO");
  WIN32_FILE_ATTRIBUTE_DATA data{};
  bool exists = !path.empty() && GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
  // A missing file gets a size different from the initial m_size, so the first call still builds
  // an empty Scenario, and later calls while the file stays missing hit the cache.
  ULONGLONG size = exists ? (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32 | data.nFileSizeLow) : ~0ull - 1;
  if (path == m_path && size == m_size && CompareFileTime(&data.ftLastWriteTime, &m_time) == 0) return m_scenario;
  m_path = path;
  m_size = size;
  m_time = data.ftLastWriteTime;
  auto scenario = std::make_shared<Scenario>(exists ? ParseScenario(ReadFileText(path)) : Scenario());
  for (const std::string& w : scenario->warnings) Log("scenario " + w);
  m_scenario = scenario;
  return m_scenario;
}

DWORD CPMHost::HostJobId(const std::string& section) {
  auto it = m_jobIds.find(section);
  if (it != m_jobIds.end()) return it->second;
  // Ids count up from 0x101 in the order sections are first asked for: the first is 257, the next
  // 258, and each stays fixed for the life of the process.
  DWORD id = 0x101 + static_cast<DWORD>(m_jobIds.size());
  m_jobIds[section] = id;
  return id;
}

const Job* CPMHost::FindJob(const Scenario& s, DWORD hostJob) {
  // HostJobId is called for each job scanned, so scanning also assigns ids to the jobs before the
  // match.
  for (const Job& job : s.jobs)
    if (job.winJobId != 0 && HostJobId(job.section) == hostJob) return &job;
  return nullptr;
}

CPMHost::JobState& CPMHost::State(const Job& job) {
  JobState& state = m_states[job.section];
  uint32_t status = job.status.value_or(0);
  // A new status from the scenario drops the pause or resume override, and a new wait value brings
  // back every wait bit cleared so far.
  if (state.baseStatus != status) {
    state.baseStatus = status;
    state.status.reset();
  }
  if (state.baseWait != job.wait) {
    state.baseWait = job.wait;
    state.clearedWait = 0;
  }
  return state;
}

uint32_t CPMHost::Status(const Job& job) {
  JobState& state = State(job);
  return state.status.value_or(state.baseStatus);
}

uint32_t CPMHost::Wait(const Job& job) {
  JobState& state = State(job);
  // Example: a scenario wait of 0x6 with 0x2 cleared reads as 0x4.
  return state.baseWait & ~state.clearedWait;
}

bool CPMHost::IsLive(const Job& job) { return job.winJobId != 0 && !job.done && !State(job).deleted; }

bool CPMHost::ServesPrinter(const Job& job, const std::wstring& printer) const {
  // A job without a printer serves every printer; names compare ordinally, ignoring case.
  return job.printer.empty() || EqualNoCase(Wide(job.printer), printer);
}

std::optional<int64_t> CPMHost::Fault(const Scenario& s, const char* op) const {
  auto it = s.faults.find(op);
  if (it == s.faults.end()) return std::nullopt;
  return it->second;
}

ULONG CPMHost::Open(const std::wstring& printer, const std::wstring& port, DWORD level, DWORD* jobId) {
  std::lock_guard<std::recursive_mutex> lock(m_mu);
  auto s = Current();
  DWORD wanted = jobId ? *jobId : 0;
  ULONG handle = 0;
  if (auto forced = Fault(*s, "vema_open")) {
    // A forced handle is not put into m_handles, so later calls with it find no open handle.
    handle = static_cast<ULONG>(*forced);
  } else {
    for (const Job& job : s->jobs) {
      // IsLive requires a nonzero winJobId, so a null jobId (wanted 0) never opens a handle and
      // Open returns 0.
      if (job.winJobId == wanted && IsLive(job) && ServesPrinter(job, printer)) {
        handle = m_nextHandle++;
        m_handles[handle] = {printer};
        break;
      }
    }
  }
  Log("VEMA_Open \"" + Utf8(printer) + "\" \"" + Utf8(port) + "\" level=" + std::to_string(level) +
      " job=" + std::to_string(wanted) + " => " + std::to_string(handle));
  return handle;
}

void CPMHost::Close(ULONG handle) {
  std::lock_guard<std::recursive_mutex> lock(m_mu);
  m_handles.erase(handle);
  Log("VEMA_Close " + std::to_string(handle));
}

BOOL CPMHost::Test(ULONG handle) {
  std::lock_guard<std::recursive_mutex> lock(m_mu);
  auto s = Current();
  auto h = m_handles.find(handle);
  BOOL result = FALSE;
  if (h != m_handles.end()) {
    for (const Job& job : s->jobs)
      if (IsLive(job) && ServesPrinter(job, h->second.printer)) result = TRUE;
  }
  if (s->logReads) Log("VEMA_Test " + std::to_string(handle) + " => " + std::to_string(result));
  return result;
}

DWORD CPMHost::GetCurrentJob(ULONG handle) {
  std::lock_guard<std::recursive_mutex> lock(m_mu);
  auto s = Current();
  auto h = m_handles.find(handle);
  DWORD result = 0;
  if (h != m_handles.end()) {
    for (const Job& job : s->jobs) {
      // The first live job in scenario order wins; 0 means none.
      if (IsLive(job) && ServesPrinter(job, h->second.printer)) {
        result = HostJobId(job.section);
        break;
      }
    }
  }
  if (s->logReads) Log("VEMA_GetCurrentJob " + std::to_string(handle) + " => " + std::to_string(result));
  return result;
}

BOOL CPMHost::TestJob(ULONG handle, DWORD hostJob) {
  std::lock_guard<std::recursive_mutex> lock(m_mu);
  auto s = Current();
  const Job* job = m_handles.count(handle) ? FindJob(*s, hostJob) : nullptr;
  BOOL result = job && IsLive(*job);
  if (s->logReads) Log("VEMA_TestJob job=" + std::to_string(hostJob) + " => " + std::to_string(result));
  return result;
}

BOOL CPMHost::SetJobInfo(ULONG handle, DWORD hostJob, DWORD infoId, const void* value, const std::string& note) {
  std::lock_guard<std::recursive_mutex> lock(m_mu);
  auto s = Current();
  const Job* job = m_handles.count(handle) ? FindJob(*s, hostJob) : nullptr;
  DWORD v = 0;
  BOOL result = FALSE;
  // The value is read as one DWORD whatever its type; a delete reason (202) is accepted and logged
  // but changes no state.
  if (job && value && (infoId == kInfoCommand || infoId == kInfoDelReason || infoId == kInfoWait)) {
    memcpy(&v, value, sizeof v);
    JobState& state = State(*job);
    if (infoId == kInfoCommand) {
      if (v == 1) state.status = Status(*job) | kStatusPaused;
      if (v == 2) state.status = Status(*job) & ~kStatusPaused;
      if (v == 3) state.deleted = true;
    } else if (infoId == kInfoWait) {
      // Cleared bits accumulate; they go away only when the scenario's wait value changes.
      state.clearedWait |= v;
    }
    result = TRUE;
  }
  std::string line = "VEMA_SetJobInfo job=" + std::to_string(hostJob) + " info=" + std::to_string(infoId);
  if (job && value) line += " value=" + Hex(&v, sizeof v);
  // Writes are logged whatever logReads says, so every command shows in the log.
  Log(line + note + " => " + std::to_string(result));
  return result;
}

ReadResult CPMHost::GetJobInfo(ULONG handle, DWORD hostJob, DWORD infoId, void* buffer, DWORD size,
                               const std::string& note) {
  std::lock_guard<std::recursive_mutex> lock(m_mu);
  auto s = Current();
  const Job* job = m_handles.count(handle) ? FindJob(*s, hostJob) : nullptr;
  ReadResult r;
  // Listing an info id in the job's failing set makes that read fail while the job is otherwise
  // found.
  if (job && !job->failing.count(infoId)) {
    uint32_t pair[2];
    uint32_t number;
    switch (infoId) {
      case kInfoWinJobId:
        r = Deliver(&job->winJobId, 4, buffer, size);
        break;
      case kInfoHostInfo:
        if (job->hostInfo) {
          // The host info is padded with zeros to a fixed 34 bytes.
          uint8_t host[34] = {};
          memcpy(host, job->hostInfo->data(), job->hostInfo->size());
          r = Deliver(host, sizeof host, buffer, size);
        }
        break;
      case kInfoPaperCodes:
        if (job->paperCodes) r = Deliver(job->paperCodes->data(), 6, buffer, size);
        break;
      case kInfoDocument:
        if (job->document) r = DeliverText(*job->document, buffer, size);
        break;
      case kInfoPaperSource:
        if (job->paperSource) r = DeliverText(*job->paperSource, buffer, size);
        break;
      case kInfoMediaType:
        if (job->mediaType) r = DeliverText(*job->mediaType, buffer, size);
        break;
      case kInfoPaperSize:
        if (job->paperSize) r = DeliverText(*job->paperSize, buffer, size);
        break;
      case kInfoStatus:
        // Status is answered only when the scenario gives one, and then includes any pause
        // override.
        if (job->status) {
          number = Status(*job);
          r = Deliver(&number, 4, buffer, size);
        }
        break;
      case kInfoSheets:
      case kInfoProgress: {
        const auto& value = infoId == kInfoSheets ? job->sheets : job->pages;
        if (value) {
          pair[0] = value->first;
          pair[1] = value->second;
          // Two DWORDs in scenario order: 8 bytes.
          r = Deliver(pair, 8, buffer, size);
        }
        break;
      }
      case kInfoRemaining:
        if (job->remaining) r = Deliver(&*job->remaining, 4, buffer, size);
        break;
      case kInfoWait:
        // Unlike status, the wait reasons are always answered, 0 when the scenario has none.
        number = Wait(*job);
        r = Deliver(&number, 4, buffer, size);
        break;
      default:
        break;
    }
  }
  // The scenario's reported size overrides every read, failed ones and unknown jobs included.
  if (s->reportedSize) r.reported = *s->reportedSize;
  if (s->logReads)
    Log("VEMA_GetJobInfo job=" + std::to_string(hostJob) + " info=" + std::to_string(infoId) +
        " size=" + std::to_string(size) + note + " => " + std::to_string(r.ok ? 1 : 0));
  return r;
}

void CPMHost::StartProgress(ULONG handle, DWORD hostJob) {
  // Progress calls take no lock and check neither handle nor job; they only log.
  Log("VEMA_StartProgress job=" + std::to_string(hostJob));
}

void CPMHost::EndProgress(ULONG handle, DWORD hostJob) { Log("VEMA_EndProgress job=" + std::to_string(hostJob)); }

}  // namespace pmhost
