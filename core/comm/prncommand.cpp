/*
 * Builds printer commands byte by byte into a fixed CommandBuffer. RawJobReset lays out the job
 * reset once: the local builder copies it as it stands, while the two network builders escape it
 * and wrap it in an SNMP GetRequest, through MakeSnmpPacket or with their own framing under the
 * older prefix. Writer does every framed write, zero-filling the buffer first and reporting size 0
 * if any write would pass the end.
 */
#include "core/comm/prncommand.h"

#include <cstring>

namespace prncmd {
namespace {

constexpr uint8_t kCommunity[] = {'p', 'u', 'b', 'l', 'i', 'c'};
// 1.3.6.1.4.1 as BER content bytes; E follows.
constexpr uint8_t kEnterprisesArc[] = {0x2B, 0x06, 0x01, 0x04, 0x01};
// After E: .1.2.2.44.1.1.2.1 (commands) and .1.2.2.40.1.1.2 (older job reset).
constexpr uint8_t kCommandArcs[] = {0x01, 0x02, 0x02, 0x2C, 0x01, 0x01, 0x02, 0x01};
constexpr uint8_t kJobResetArcs[] = {0x01, 0x02, 0x02, 0x28, 0x01, 0x01, 0x02};
// Five bytes for 1.3.6.1.4.1, two for E, then the arcs: 5 + 2 + 8 = 15 for commands and 5 + 2 + 7
// = 14 for the job reset.
constexpr size_t kCommandPrefixLength = sizeof(kEnterprisesArc) + 2 + sizeof(kCommandArcs);    // 15
constexpr size_t kJobResetPrefixLength = sizeof(kEnterprisesArc) + 2 + sizeof(kJobResetArcs);  // 14

// Escaped raw job reset: at most 10 + 32 bytes, each doubled at worst.
constexpr size_t kMaxEscapedJobReset = 2 * (10 + kMaxJobNameTable);

// Sequential writer into the output buffer; the callers size every packet
// before writing, so an overflow here is a logic error and stops writing.
class Writer {
 public:
  // Zero-filling here, before any check the builder makes, is what leaves the buffer cleared when
  // a builder returns 0 early.
  explicit Writer(CommandBuffer& out) : m_out(out) { m_out.fill(0); }
  void Byte(size_t value) { Put(static_cast<uint8_t>(value)); }
  void Bytes(const uint8_t* data, size_t count) {
    for (size_t i = 0; i < count; ++i) Put(data[i]);
  }
  void Prefix(const SnmpEnterprise& e, const uint8_t* arcs, size_t count) {
    Bytes(kEnterprisesArc, sizeof(kEnterprisesArc));
    Put(e.high);
    Put(e.low);
    Bytes(arcs, count);
  }
  // "30 L 02 01 00 04 06 public A0 L' 02 01 01 02 01 00 02 01 00": the message
  // and PDU headers up to the variable-binding list.
  void GetRequestHead(size_t messageLength, size_t pduLength) {
    Byte(0x30), Byte(messageLength);
    Byte(0x02), Byte(0x01), Byte(0x00);
    Byte(0x04), Byte(sizeof(kCommunity)), Bytes(kCommunity, sizeof(kCommunity));
    Byte(0xA0), Byte(pduLength);
    Byte(0x02), Byte(0x01), Byte(0x01);
    Byte(0x02), Byte(0x01), Byte(0x00);
    Byte(0x02), Byte(0x01), Byte(0x00);
  }
  // Any write refused by Put turns the whole result into 0, so a truncated packet is never
  // reported as valid.
  size_t Size() const { return m_ok ? m_size : 0; }

 private:
  void Put(uint8_t value) {
    if (m_size >= m_out.size()) {
      m_ok = false;
      return;
    }
    m_out[m_size++] = value;
  }
  CommandBuffer& m_out;
  size_t m_size = 0;
  bool m_ok = true;
};

// The raw job reset into raw[], returning its length (n + 10) or 0.
size_t RawJobReset(uint32_t jobId, uint8_t nameType, const uint8_t* table, size_t n,
                   uint8_t (&raw)[10 + kMaxJobNameTable]) {
  if (n > kMaxJobNameTable || (n > 0 && table == nullptr)) return 0;
  raw[0] = 'r';
  raw[1] = 'j';
  // Parameter length, low byte then high byte; n + 6 is at most 38, so the high byte is always 0.
  raw[2] = static_cast<uint8_t>(n + 6);
  raw[3] = 0;
  raw[4] = 0;
  raw[5] = nameType;
  // Job ID little-endian: 0x01020304 becomes 04 03 02 01 in raw[6..9].
  for (int i = 0; i < 4; ++i) raw[6 + i] = static_cast<uint8_t>(jobId >> (8 * i));
  if (n > 0) std::memcpy(raw + 10, table, n);
  return n + 10;
}

}  // namespace

std::optional<SnmpEnterprise> EncodeEnterprise(uint32_t number) {
  // E.g. 300 gives 0x80 | 2 = 0x82 and 300 & 0x7F = 0x2C; 127 and 16384 are refused.
  if (number < 0x80 || number > 0x3FFF) return std::nullopt;
  return SnmpEnterprise{static_cast<uint8_t>(0x80 | (number >> 7)), static_cast<uint8_t>(number & 0x7F)};
}

size_t EscapeSubIdentifiers(const uint8_t* in, size_t count, uint8_t* out, size_t capacity) {
  if (count > 0 && (in == nullptr || out == nullptr)) return 0;
  size_t needed = 0;
  for (size_t i = 0; i < count; ++i) needed += in[i] < 0x80 ? 1 : 2;
  if (needed > capacity) return 0;
  size_t k = 0;
  for (size_t i = 0; i < count; ++i) {
    if (in[i] < 0x80) {
      out[k++] = in[i];
    } else {
      // 0xC8 becomes 0x81 0x48, the two-byte sub-identifier 1 * 128 + 0x48 = 200.
      out[k++] = 0x81;
      out[k++] = static_cast<uint8_t>(in[i] - 0x80);
    }
  }
  return k;
}

size_t MakeSnmpPacket(const SnmpEnterprise& enterprise, const uint8_t* command, size_t m, CommandBuffer& out) {
  Writer w(out);
  if (command == nullptr || m == 0 || m > kMaxSnmpCommand) return 0;
  // Lengths follow the layout below: binding m + 19 (OID header 2, OID m + 15, NULL 2), list m +
  // 21, PDU m + 32 with its three integers, message m + 45; the five-byte status request gives a
  // 52-byte packet.
  w.GetRequestHead(m + 45, m + 32);
  w.Byte(0x30), w.Byte(m + 21);  // variable-binding list
  w.Byte(0x30), w.Byte(m + 19);  // the one binding
  w.Byte(0x06), w.Byte(m + kCommandPrefixLength);
  w.Prefix(enterprise, kCommandArcs, sizeof(kCommandArcs));
  w.Bytes(command, m);
  w.Byte(0x05), w.Byte(0x00);
  return w.Size();
}

size_t BuildLocalRJcommand(uint32_t jobId, uint8_t nameType, const uint8_t* table, size_t n, CommandBuffer& out) {
  out.fill(0);
  uint8_t raw[10 + kMaxJobNameTable];
  const size_t length = RawJobReset(jobId, nameType, table, n, raw);
  if (length == 0) return 0;
  std::memcpy(out.data(), raw, length);
  return length;
}

size_t BuildNetWkRJcommandMibD4(const SnmpEnterprise& enterprise, uint32_t jobId, uint8_t nameType,
                                const uint8_t* table, size_t n, CommandBuffer& out) {
  out.fill(0);
  uint8_t raw[10 + kMaxJobNameTable];
  uint8_t escaped[kMaxEscapedJobReset];
  const size_t length = RawJobReset(jobId, nameType, table, n, raw);
  if (length == 0) return 0;
  // The header bytes are below 0x80 except possibly the name type, which is
  // escaped like the rest so the identifier stays well-formed.
  const size_t k = EscapeSubIdentifiers(raw, length, escaped, sizeof(escaped));
  if (k == 0) return 0;
  return MakeSnmpPacket(enterprise, escaped, k, out);
}

size_t BuildNetWkRJcommand(const SnmpEnterprise& enterprise, uint32_t jobId, uint8_t nameType,
                           const uint8_t* table, size_t n, CommandBuffer& out) {
  uint8_t raw[10 + kMaxJobNameTable];
  uint8_t escaped[kMaxEscapedJobReset];
  Writer w(out);
  const size_t length = RawJobReset(jobId, nameType, table, n, raw);
  if (length == 0) return 0;
  const size_t k = EscapeSubIdentifiers(raw, length, escaped, sizeof(escaped));
  // k + 48 is the message length; above 127 it would need a long-form BER length, which this
  // framing does not write, so k is held to at most 79.
  if (k == 0 || k + 48 > 0x7F) return 0;
  w.GetRequestHead(k + 48, k + 35);
  w.Byte(0x30), w.Byte(k + 24);
  w.Byte(0x30), w.Byte(k + 22);
  // The OID holds the 14-byte prefix, the 4 bytes written next and the k escaped bytes.
  w.Byte(0x06), w.Byte(k + kJobResetPrefixLength + 4);
  w.Prefix(enterprise, kJobResetArcs, sizeof(kJobResetArcs));
  // These four bytes are taken as sub-identifiers too; with n at most 32, L + 3 is at most 45,
  // below 0x80.
  w.Byte(length + 3), w.Byte(0x08), w.Byte(0x00), w.Byte(length);
  w.Bytes(escaped, k);
  w.Byte(0x05), w.Byte(0x00);
  return w.Size();
}

}  // namespace prncmd
