// Install script of a printer driver: the "Install" section of the driver's
// install data file, whose REGPATH and REGENTER lines define the machine-wide
// driver settings. The script is evaluated for the running system and answers
// value lookups, so the settings are found even where no installer wrote them.
//
// Platform-neutral: the text comes in as bytes (one byte is one character; the
// format is ASCII), the facts of the running system come in as a plain struct.
//
//   [Install]
//   REGPATH  = DRV, HKEY_LOCAL_MACHINE\Software\VELMO\Tesk\Driver\Model 100
//   REGENTER = DRV, "Install Path", DRIVERDIR          ; string
//   REGENTER = DRV, QVAPI_VERSION, 0x3, WINNT          ; number, NT family only
//   REGENTER = DRV, Help, DRIVERDIR+"\model100.hlp"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace installscript {

// What the conditions and the DRIVERDIR / SYSTEMDIR forms depend on.
struct SystemFacts {
  bool ntFamily = true;    // false: the Windows 95 family
  unsigned major = 0;      // system version
  unsigned minor = 0;
  unsigned build = 0;      // build number (its low word on the Windows 95 family)
  bool build64 = false;    // the running program is a 64-bit build
  std::wstring driverDir;  // without a trailing backslash
  std::wstring systemDir;
};

// Registry type codes of a value entry.
inline constexpr uint32_t kTypeString = 1;
inline constexpr uint32_t kTypeNumber = 4;

struct PathEntry {
  std::wstring alias;
  std::wstring keyPath;  // what follows "HKEY_LOCAL_MACHINE\"
};

struct ValueEntry {
  std::wstring alias;
  std::wstring name;
  uint32_t type = kTypeString;
  std::wstring text;     // kTypeString
  uint32_t number = 0;   // kTypeNumber
};

// Every REGPATH line of the first "Install" section, in order; lines without
// an alias or a key path below HKEY_LOCAL_MACHINE are left out.
std::vector<PathEntry> ParsePathEntries(std::string_view script);

// Every REGENTER line of the first "Install" section that yields data and
// applies to the system, in order. A line for the same alias and value name as
// the entry kept right before it replaces that entry.
std::vector<ValueEntry> ParseValueEntries(std::string_view script, const SystemFacts& facts);

// Whether one condition field of a REGENTER line holds on the system.
bool ConditionHolds(std::wstring_view condition, const SystemFacts& facts);

// The first value entry of the first path entry whose key path matches
// (without regard to ASCII case); null when there is none.
const ValueEntry* FindValue(const std::vector<PathEntry>& paths,
                            const std::vector<ValueEntry>& values, std::wstring_view keyPath,
                            std::wstring_view valueName);

// Splits the value of a key line into fields: a field that begins with a
// double quote runs to the first comma after the next double quote (commas
// between the two do not split; a doubled quote counts as that next quote,
// so "a ""b"", c" splits into "a ""b"" and c"). Fields come back trimmed,
// raw.
std::vector<std::string_view> SplitFields(std::string_view value);

// A field without its surrounding quotes, doubled quotes made single.
std::wstring Unquote(std::string_view field);

// Bytes to characters, one to one.
std::wstring Widen(std::string_view bytes);

// Comparison without regard to ASCII case.
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);

}  // namespace installscript
