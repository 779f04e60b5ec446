// Printer commands: the bytes the monitor sends to a printer, and their
// framing for network printers that take commands inside an SNMPv1
// GetRequest (the command bytes ride in the object identifier).
//
// Every command is two ASCII letters, a 16-bit little-endian parameter
// length, then the parameters. The printer answers with text that starts
// with the same letters and a colon ("pe:01:", "rj:OK;", "rj:BUSY;").
//
// Platform-neutral (no windows.h): plain byte building into fixed 256-byte
// buffers. A builder that cannot produce a well-formed command returns 0 and
// leaves the buffer zero-filled; nothing is ever written past the buffer.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace prncmd {

// Output buffer of every builder; zero-filled before it is written.
using CommandBuffer = std::array<uint8_t, 256>;

// Fixed commands.
inline constexpr uint8_t kStatusRequest[] = {'s', 't', 0x01, 0x00, 0x01};
inline constexpr uint8_t kDischargePaper[] = {'p', 'j', 0x01, 0x00, 0x01};
inline constexpr uint8_t kInkReturn[] = {'p', 'e', 0x01, 0x00, 0x01};
inline constexpr uint8_t kStopReset[] = {'r', 's', 0x01, 0x00, 0x01};
inline constexpr uint8_t kCartridgeInfo0[] = {'i', 'i', 0x02, 0x00, 0x01, 0x01};
inline constexpr uint8_t kCartridgeInfo1[] = {'i', 'i', 0x02, 0x00, 0x01, 0x10};
// The "continue" answer after the cartridge check.
inline constexpr uint8_t kCsicReplacementReset[] = {'e', 'x', 0x06, 0x00, 0x00, 0x00,
                                                    0x00, 0x00, 0x19, 0x00};

// A job reset carries at most this many job name bytes.
inline constexpr size_t kMaxJobNameTable = 32;
// Longest command MakeSnmpPacket frames: every length of the packet must stay
// a single-byte short-form BER length (m + 45 <= 127).
inline constexpr size_t kMaxSnmpCommand = 82;
// Packet size MakeSnmpPacket adds to the command bytes.
inline constexpr size_t kSnmpOverhead = 47;

// The maker's private enterprise number E (under 1.3.6.1.4.1) as the two
// bytes of its BER sub-identifier: 0x80 | (E >> 7), E & 0x7F.
struct SnmpEnterprise {
  uint8_t high = 0;
  uint8_t low = 0;
};

// Encodes E when its sub-identifier takes exactly two bytes, i.e.
// 128 <= E <= 16383. Smaller numbers take one byte and larger ones three,
// and the object identifier prefixes have room for exactly two.
std::optional<SnmpEnterprise> EncodeEnterprise(uint32_t number);

// SNMP escaping, to place arbitrary bytes in an object identifier: 0x00..0x7F
// stay one byte; 0x80..0xFF become 0x81, byte - 0x80 (the BER sub-identifier
// of that value). Returns the bytes written, or 0 when they do not fit in
// capacity (then nothing is written).
size_t EscapeSubIdentifiers(const uint8_t* in, size_t count, uint8_t* out, size_t capacity);

// SNMPv1 GetRequest, community "public", request-id 1, one variable binding
// whose name is the command prefix 1.3.6.1.4.1.E.1.2.2.44.1.1.2.1 followed
// by the m command bytes as they stand (they must already be sub-identifier
// bytes: plain commands are, escaped ones too), and a NULL value.
// Returns m + 47, or 0 when m is 0, above kMaxSnmpCommand or command is null.
size_t MakeSnmpPacket(const SnmpEnterprise& enterprise, const uint8_t* command, size_t m,
                      CommandBuffer& out);

// Job reset, raw form: "rj", n + 6 (LE), 0, T, J (LE), the n table bytes.
// Returns n + 10, or 0 when n > kMaxJobNameTable or the table is null with n > 0.
size_t BuildLocalRJcommand(uint32_t jobId, uint8_t nameType, const uint8_t* table, size_t n,
                           CommandBuffer& out);

// Job reset for network printers that take SNMP-framed commands: the raw
// command escaped byte by byte and framed by MakeSnmpPacket. Returns k + 47
// with k the escaped count, or 0 as BuildLocalRJcommand.
size_t BuildNetWkRJcommandMibD4(const SnmpEnterprise& enterprise, uint32_t jobId, uint8_t nameType,
                                const uint8_t* table, size_t n, CommandBuffer& out);

// Job reset for network printers of the older form: a GetRequest under the
// job-reset prefix 1.3.6.1.4.1.E.1.2.2.40.1.1.2, then L + 3, 8, 0, L
// (L = n + 10, the raw length) and the escaped raw command. Returns k + 50,
// or 0 as BuildLocalRJcommand.
size_t BuildNetWkRJcommand(const SnmpEnterprise& enterprise, uint32_t jobId, uint8_t nameType,
                           const uint8_t* table, size_t n, CommandBuffer& out);

}  // namespace prncmd
