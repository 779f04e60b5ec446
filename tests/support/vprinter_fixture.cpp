/*
 * Implements the environment-scoped files and variables that steer the virtual printer.
 * ScopedEnvFile creates a temporary file, points a variable at it, and on destruction restores the
 * old value and deletes the file. Lines re-reads the whole file each time, and WaitForLine and
 * WaitForLines poll it through WaitUntil. Replace swaps in new text by writing a sibling file and
 * renaming it over the old one, and ScopedScenario's constructor and Update go through Replace.
 */
#include "vprinter_fixture.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "log_lines.h"
#include "wait_until.h"

namespace stmtest {
namespace {

// Full sharing lets a test read or rewrite the file while the printer library or a child process
// still has it open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring TempFile(const wchar_t* prefix) {
  wchar_t dir[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  // A return larger than MAX_PATH is the buffer size needed, not a path, so it is treated as
  // failure.
  DWORD n = GetTempPathW(MAX_PATH + 1, dir);
  // With a unique value of 0, GetTempFileNameW creates the empty file, so it exists from
  // construction on.
  if (n == 0 || n > MAX_PATH || GetTempFileNameW(dir, prefix, 0, path) == 0)
    throw std::runtime_error("cannot create a temporary file");
  return path;
}

void WriteAll(const std::wstring& path, std::string_view bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write a temporary file");
  DWORD written = 0;
  BOOL ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  // The handle is closed before the result is checked, so throwing does not leak it.
  CloseHandle(f);
  if (!ok || written != bytes.size()) throw std::runtime_error("short write to a temporary file");
}

bool LastWrite(const std::wstring& path, FILETIME& time) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info)) return false;
  time = info.ftLastWriteTime;
  return true;
}

// The variable's value, when it is set.
bool EnvValue(const wchar_t* variable, std::wstring& value) {
  DWORD n = GetEnvironmentVariableW(variable, nullptr, 0);
  if (n == 0) return false;
  value.resize(n);
  // The first call counts the terminator and the second does not, so the final resize drops it.
  n = GetEnvironmentVariableW(variable, value.data(), n);
  value.resize(n);
  return true;
}

}  // namespace

ScopedEnvVar::ScopedEnvVar(const wchar_t* variable, const wchar_t* value) : m_variable(variable) {
  m_hadPrevious = EnvValue(variable, m_previous);
  SetEnvironmentVariableW(variable, value);
}

ScopedEnvVar::~ScopedEnvVar() {
  // When the variable was unset before, passing null removes it again.
  SetEnvironmentVariableW(m_variable.c_str(), m_hadPrevious ? m_previous.c_str() : nullptr);
}

ScopedEnvFile::ScopedEnvFile(const wchar_t* variable, const wchar_t* prefix)
    : m_variable(variable), m_path(TempFile(prefix)) {
  m_hadPrevious = EnvValue(variable, m_previous);
  SetEnvironmentVariableW(variable, m_path.c_str());
}

ScopedEnvFile::~ScopedEnvFile() {
  SetEnvironmentVariableW(m_variable.c_str(), m_hadPrevious ? m_previous.c_str() : nullptr);
  DeleteFileW(m_path.c_str());
}

bool ScopedEnvFile::WaitForLine(const std::function<bool(const std::string&)>& test, DWORD limitMs) const {
  return WaitUntil(
      [&] {
        const std::vector<std::string> lines = Lines();
        // The file is re-read in full on every poll and each line is tested afresh.
        return std::any_of(lines.begin(), lines.end(), test);
      },
      limitMs);
}

bool ScopedEnvFile::WaitForLines(size_t count, DWORD limitMs) const {
  return WaitUntil([&] { return Lines().size() >= count; }, limitMs);
}

std::vector<std::string> ScopedEnvFile::Lines() const {
  HANDLE f = CreateFileW(m_path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(f, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
  CloseHandle(f);
  return SplitLines(text);
}

// CREATE_ALWAYS truncates the file to zero bytes.
void ScopedEnvFile::Clear() const { WriteAll(m_path, {}); }

ScopedScenario::ScopedScenario(std::string_view ini) : ScopedEnvFile(L"VPRINTER_SCENARIO", L"vps") { Update(ini); }

void ScopedEnvFile::Replace(std::string_view text) const {
  FILETIME before{};
  const bool existed = LastWrite(Path(), before);
  const std::wstring next = Path() + L".new";
  WriteAll(next, text);
  FILETIME after{};
  // This runs only if an old file existed and the new write time is not later than its write time.
  if (existed && LastWrite(next, after) && CompareFileTime(&after, &before) <= 0) {
    // Same clock tick as the previous text: move the time on by a second.
    ULARGE_INTEGER t{{before.dwLowDateTime, before.dwHighDateTime}};
    // FILETIME counts 100 ns units, so 10,000,000 is one second. An old time of 12:00:00.000 thus
    // stamps the new file 12:00:01.000.
    t.QuadPart += 10'000'000;
    after = {t.LowPart, t.HighPart};
    HANDLE f = CreateFileW(next.c_str(), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      SetFileTime(f, nullptr, nullptr, &after);
      CloseHandle(f);
    }
  }
  // On a failed rename the sibling .new file is removed before throwing, so no stray copy is left
  // behind.
  if (!MoveFileExW(next.c_str(), Path().c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(next.c_str());
    throw std::runtime_error("cannot replace the file");
  }
}

void ScopedScenario::Update(std::string_view ini) { Replace(ini); }

std::string ToAnsi(std::wstring_view text) {
  if (text.empty()) return std::string();
  // The first call only measures the converted length; the second call fills a string of exactly
  // that size.
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace stmtest
