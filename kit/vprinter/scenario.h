// The virtual printer's scenario: what each printer (or port) answers and
// which faults it injects, parsed from INI text. Platform-neutral so it can
// be fed arbitrary text natively; the library re-parses it whenever the
// file changes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vprinter {

using Bytes = std::vector<uint8_t>;

// Section holding library-wide keys (QvInitialize result, faults that
// apply to every printer).
inline constexpr std::string_view kLibrarySection = "Library";

// Upper bound on the scenario text we parse; larger files are cut here.
inline constexpr size_t kMaxScenarioBytes = 4u << 20;

struct Channel {
  uint32_t number = 0;
  uint16_t mode = 0;
};

struct Fault {
  enum Kind { kNone, kRaise, kHang, kResult } kind = kNone;
  int32_t result = 0;
};

// How an SNMP printer shapes its answer to a command that has a reply, so the
// monitor's reply parser can be shown the forms it must refuse or accept.
enum class SnmpAnswer {
  kNormal,       // one binding, value 00 + reply
  kTwoBindings,  // the same binding twice
  kOneByte,      // one binding whose value is the leading 00 alone
  kError,        // the normal binding, but error-status 5 (genErr), error-index 1
  kLongForm,     // the normal answer with every length in long form, even short ones
};

// Replies that a printer gives to the first sends of a command before its
// usual reply (a printer that is busy for a while, say).
struct FirstReply {
  Bytes prefix;
  Bytes reply;
  uint32_t count = 1;  // that many sends get `reply`
};

struct Printer {
  std::string name;
  std::optional<int> nameKind;          // 1 printer name, 0 port name; unset = either
  std::string port;                      // also answers to this port name (kind 0)
  std::string deviceId;                  // missing key: empty device ID
  std::vector<Channel> channels;
  Bytes status;                          // empty: no status yet
  std::map<uint32_t, Bytes> channelStatus;  // Status.<channel> overrides
  uint32_t generations = 0x1E;           // bit g set: visible to generation g (1..4)
  std::vector<std::pair<Bytes, Bytes>> replies;  // command prefix -> reply
  std::vector<FirstReply> firstReplies;          // ReplyFirst.<prefix>, ReplyFirstCount.<prefix>
  uint32_t replyDelayMs = 0;
  bool snmp = false;                     // channel 4 speaks SNMP framing
  SnmpAnswer snmpAnswer = SnmpAnswer::kNormal;
  // Keys are lower case: "qvgetstatus", "qvgetstatus.1st", "qvgetstatus.2nd".
  std::map<std::string, Fault> faults;
  std::map<std::string, int32_t> sizes;  // lower-case entry point name
  std::optional<int32_t> initialize;     // Library section only
};

struct Scenario {
  // Keyed by lower-case section name (names are compared without case,
  // as Windows compares printer names).
  std::map<std::string, Printer> printers;
  std::map<std::string, std::string> ports;  // lower-case port name -> section key
  std::vector<std::string> warnings;  // "line N: ..." for bad or unknown keys

  const Printer* Find(std::string_view name) const;
  // The section a name reaches with a name kind: its own section (when its
  // NameKind allows), else, for port names, the section naming it as Port.
  const Printer* Lookup(std::string_view name, int kind) const;
  const Printer* Library() const { return Find(kLibrarySection); }
};

// Parses INI text. Never fails: anything it cannot use becomes a warning.
Scenario ParseScenario(std::string_view text);

// "40 42 44" / "404244" / "\"@BDC ST2\" 0D 0A": hex pairs, blanks allowed,
// double-quoted runs taken as raw bytes. nullopt on malformed input.
std::optional<Bytes> ParseBytes(std::string_view text);

// Decimal (optional sign) or 0x-prefixed hex, within 32 bits.
std::optional<int64_t> ParseNumber(std::string_view text);

// True when name is one of the 13 entry points (case-insensitive).
bool IsEntryPoint(std::string_view name);

std::string Lower(std::string_view s);

// Reply for data sent on a channel: the longest matching prefix wins.
const Bytes* FindReply(const Printer& p, const uint8_t* data, size_t length);

// The same, counting first replies: `sent` holds, per prefix, how many sends
// have matched it so far (the caller keeps it); a matching send is counted.
// The longest prefix of either kind wins (a Reply key on a tie); while fewer
// sends than its count have matched a first-reply prefix, it gives its first
// reply, afterwards the Reply keys answer as FindReply does.
const Bytes* ChooseReply(const Printer& p, const uint8_t* data, size_t length, std::map<Bytes, uint32_t>& sent);

}  // namespace vprinter
