// The simulated print-job host's scenario: the jobs it has and how it
// misbehaves, parsed from INI text. Platform-neutral and bounded; the host
// re-parses it whenever the file changes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pmhost {

using Bytes = std::vector<uint8_t>;

inline constexpr std::string_view kHostSection = "Host";
inline constexpr size_t kMaxScenarioBytes = 1u << 20;  // larger files are cut here
inline constexpr size_t kMaxJobs = 256;

struct Job {
  std::string section;                  // name of the section, as written
  uint32_t winJobId = 0;                // info 3; 0 = not set (the job is ignored)
  std::string printer;                  // empty: any printer
  std::optional<std::string> document;  // infos 23..26, UTF-8 text
  std::optional<std::string> paperSource;
  std::optional<std::string> mediaType;
  std::optional<std::string> paperSize;
  std::optional<std::array<uint16_t, 3>> paperCodes;  // info 21
  std::optional<uint32_t> status;                     // info 101
  std::optional<std::pair<uint32_t, uint32_t>> sheets;  // info 102
  std::optional<std::pair<uint32_t, uint32_t>> pages;   // info 103
  std::optional<uint32_t> remaining;                  // info 104
  std::optional<Bytes> hostInfo;                      // info 4, up to 34 bytes
  uint32_t wait = 0;                                  // info 203
  bool done = false;                                  // the job has ended
  std::set<uint32_t> failing;                         // info IDs whose reads fail
};

struct Scenario {
  std::vector<Job> jobs;  // in file order: the host's queue
  bool logReads = false;  // log polling calls (test, current job, reads) too
  // Lower-case operation name ("vema_open") -> forced result.
  std::map<std::string, int64_t> faults;
  std::optional<uint32_t> reportedSize;  // size every read reports, whatever it wrote
  std::vector<std::string> warnings;     // "line N: ..." for keys that were skipped
};

Scenario ParseScenario(std::string_view text);

// Decimal or 0x-prefixed hexadecimal, 0 to 0xFFFFFFFF.
std::optional<uint32_t> ParseNumber(std::string_view text);
// Hex pairs with blanks allowed, and "quoted text" for its raw bytes.
std::optional<Bytes> ParseBytes(std::string_view text);

}  // namespace pmhost
