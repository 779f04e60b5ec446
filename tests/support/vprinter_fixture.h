// Scoped helpers that point the virtual printer (kit/vprinter) at a test's
// own scenario, journal and call log through the process environment. Child
// processes started afterwards inherit the same settings.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace stmtest {

// A fresh, empty temporary file named by an environment variable for the
// lifetime of the object; the previous value is restored and the file
// deleted on destruction.
class ScopedEnvFile {
 public:
  ScopedEnvFile(const wchar_t* variable, const wchar_t* prefix);
  ~ScopedEnvFile();
  ScopedEnvFile(const ScopedEnvFile&) = delete;
  ScopedEnvFile& operator=(const ScopedEnvFile&) = delete;

  // Windows path of the file.
  const std::wstring& Path() const { return m_path; }
  // Lines of the file without their line ends; empty when the file is missing.
  std::vector<std::string> Lines() const;
  // Empties the file.
  void Clear() const;
  // Waits until a line satisfies the test (the file is looked at every 10
  // ms), at most limitMs; true when one did.
  bool WaitForLine(const std::function<bool(const std::string&)>& test, DWORD limitMs = 20000) const;
  // Waits until the file holds at least count lines.
  bool WaitForLines(size_t count, DWORD limitMs = 20000) const;
  // Replaces the text whole for a peer that watches the file: written beside
  // and renamed over (never half a file), its write time moved on so even a
  // same-size change within the same second is seen.
  void Replace(std::string_view text) const;

 private:
  std::wstring m_variable;
  std::wstring m_path;
  std::wstring m_previous;
  bool m_hadPrevious = false;
};

// An environment variable set to a value for the lifetime of the object
// (child processes started meanwhile inherit it); the previous value is
// restored on destruction.
class ScopedEnvVar {
 public:
  ScopedEnvVar(const wchar_t* variable, const wchar_t* value);
  ~ScopedEnvVar();
  ScopedEnvVar(const ScopedEnvVar&) = delete;
  ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

 private:
  std::wstring m_variable;
  std::wstring m_previous;
  bool m_hadPrevious = false;
};

// VPRINTER_SCENARIO -> a temporary file holding the given INI text (bytes
// in the ANSI code page, as the library compares names).
class ScopedScenario : public ScopedEnvFile {
 public:
  explicit ScopedScenario(std::string_view ini);
  // Replaces the text; the library sees the change on its next call, even
  // within the same second and at the same size.
  void Update(std::string_view ini);
};

// VPRINTER_JOURNAL: one line per QvSend, "%X HEX".
class ScopedJournal : public ScopedEnvFile {
 public:
  ScopedJournal() : ScopedEnvFile(L"VPRINTER_JOURNAL", L"vpj") {}
};

// VPRINTER_CALLS: one line per entry-point call, "QVAPI.DLL QvInitialize => 0".
class ScopedCallLog : public ScopedEnvFile {
 public:
  ScopedCallLog() : ScopedEnvFile(L"VPRINTER_CALLS", L"vpc") {}
};

// UTF-16 text in the ANSI code page, for printer names in scenario text.
std::string ToAnsi(std::wstring_view text);

}  // namespace stmtest
