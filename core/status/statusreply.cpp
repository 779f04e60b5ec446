// Decoding of printer status replies into StatusBuff. Everything here reads
// bytes that came from outside: every read is checked against the received
// length and every write against the record's arrays.
#include <cstring>

#include "core/status/statusinfo.h"
#include "core/status/statustrace.h"

namespace {

constexpr uint8_t kBinaryHeader[10] = {'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n'};
constexpr uint8_t kAsciiHeader[9] = {'@', 'B', 'D', 'C', ' ', 'S', 'T', '\r', '\n'};
constexpr size_t kBinaryFieldsStart = 12;
constexpr size_t kAsciiRecordsStart = 9;
constexpr uint8_t kTaggedStatusItem = 0xFE;
constexpr uint8_t kTaggedEndItem = 0xFF;

// Binary field types.
enum : uint8_t {
  kFieldStatus = 0x01,
  kFieldError = 0x02,
  kFieldWarnings = 0x04,
  kField06 = 0x06,
  kFieldRcFlags = 0x0E,
  kFieldInk = 0x0F,
  kFieldCancel = 0x13,
  kFieldJob = 0x19,
  kFieldSerial = 0x1F,
  kFieldLogoFlags = 0x24,
};

// Remaining byte of a binary ink entry: letters name the special states,
// anything else above 100 reads as full.
uint8_t MapRemainingByte(uint8_t b) {
  switch (b) {
    case 'n': return kInkRemainNotAvailable;
    case 'r':
    case 'w': return kInkRemainReplace;
    case 'i': return kInkRemainCheck;
    case 'g': return kInkRemainNotGenuine;
    default: return b > 100 ? 100 : b;
  }
}

// Big-endian number of a field's bytes; with more than four, the last four
// count.
int32_t BigEndianTail(const uint8_t* data, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | data[i];
  return static_cast<int32_t>(v);
}

// Ink information: an entry size byte (3 or 4), then entries of that size.
// Returns false when the reply must be refused.
bool DecodeInkField(StatusBuff& rec, const uint8_t* data, size_t n) {
  if (n == 0) return true;
  const size_t entrySize = data[0];
  // Other sizes are not a layout we know; a size of 0 would never advance.
  if (entrySize != 3 && entrySize != 4) return false;
  // A trailing partial entry is not an entry: it would run past the field.
  for (size_t off = 1; off + entrySize <= n; off += entrySize) {
    const uint8_t* e = data + off;
    uint8_t inkCode = e[0];
    const uint8_t colourCode = e[1];
    const size_t slot = rec.inkCount;
    if (inkCode != 1 && inkCode != 3) {
      if (colourCode != 0) return false;
      inkCode = (slot == 1) ? 3 : 1;
    }
    if (slot >= kStatusInkSlots) return false;
    rec.inkIds[slot] = inkCode;
    rec.inkIds[kStatusInkSlots + slot] = colourCode;
    rec.inkRemaining[slot] = MapRemainingByte(e[2]);
    if (entrySize == 4) rec.inkExtra[slot] = e[3];
    rec.inkCount = static_cast<uint8_t>(slot + 1);
    rec.inkIdCount = static_cast<uint8_t>(rec.inkIdCount + 1);
  }
  return true;
}

// Job field: kind, then for kinds 0 to 3 the job ID (little-endian) and the
// job name. A field too short to hold the job ID says nothing about the job.
void DecodeJobField(StatusBuff& rec, const uint8_t* data, size_t n) {
  if (n < 5 || data[0] > 3) return;
  rec.jobId = static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2]) << 8 |
              static_cast<uint32_t>(data[3]) << 16 | static_cast<uint32_t>(data[4]) << 24;
  const size_t nameLength = n - 5 < kStatusJobName ? n - 5 : kStatusJobName;
  std::memset(rec.jobName, 0, sizeof(rec.jobName));
  std::memcpy(rec.jobName, data + 5, nameLength);
}

// --- Text form helpers. Each returns false on malformed data; `pos` moves
// past what was read.

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ReadHexByte(const uint8_t* p, size_t len, size_t& pos, uint8_t& value) {
  if (len - pos < 2) return false;
  const int hi = HexValue(p[pos]);
  const int lo = HexValue(p[pos + 1]);
  if (hi < 0 || lo < 0) return false;
  value = static_cast<uint8_t>(hi << 4 | lo);
  pos += 2;
  return true;
}

bool ReadSemicolon(const uint8_t* p, size_t len, size_t& pos) {
  if (pos >= len || p[pos] != ';') return false;
  ++pos;
  return true;
}

// "hh;"
bool ReadSingleByteRecord(const uint8_t* p, size_t len, size_t& pos, uint8_t& value) {
  return ReadHexByte(p, len, pos, value) && ReadSemicolon(p, len, pos);
}

bool AtSemicolon(const uint8_t* p, size_t len, size_t pos) { return pos < len && p[pos] == ';'; }

// "IQ:" 1 to 10 pairs without separators: a special pair or hh.
bool ReadInkLevels(StatusBuff& rec, const uint8_t* p, size_t len, size_t& pos) {
  size_t count = 0;
  while (!(count > 0 && AtSemicolon(p, len, pos))) {
    if (count == kStatusInkSlots || len - pos < 2) return false;
    const uint8_t a = p[pos], b = p[pos + 1];
    uint8_t value;
    if (a == 'N' && b == 'A') {
      value = kInkRemainNotAvailable;
      pos += 2;
    } else if ((a == 'R' || a == 'W') && b == 'E') {
      value = kInkRemainReplace;
      pos += 2;
    } else if (a == 'C' && b == 'I') {
      value = kInkRemainCheck;
      pos += 2;
    } else {
      if (!ReadHexByte(p, len, pos, value)) return false;
      if (value > 100) value = 100;
    }
    rec.inkRemaining[count++] = value;
  }
  rec.inkCount = static_cast<uint8_t>(count);
  ++pos;  // the ';'
  return true;
}

// "WR:" 1 to 30 hh, each optionally followed by ",".
constexpr size_t kAsciiWarningsMax = 30;
bool ReadWarnings(StatusBuff& rec, const uint8_t* p, size_t len, size_t& pos) {
  size_t count = 0;
  while (!(count > 0 && AtSemicolon(p, len, pos))) {
    uint8_t value;
    if (count == kAsciiWarningsMax || !ReadHexByte(p, len, pos, value)) return false;
    rec.warnings[count++] = value;
    if (pos < len && p[pos] == ',') ++pos;
  }
  rec.warningCount = static_cast<uint8_t>(count);
  ++pos;
  return true;
}

// "INK:" 1 to 20 groups of four hex digits, each optionally followed by ",".
bool ReadInkIds(StatusBuff& rec, const uint8_t* p, size_t len, size_t& pos) {
  size_t count = 0;
  while (!(count > 0 && AtSemicolon(p, len, pos))) {
    uint8_t hi, lo;
    if (count == kStatusInkIds || !ReadHexByte(p, len, pos, hi) || !ReadHexByte(p, len, pos, lo))
      return false;
    rec.inkIds[count++] = static_cast<uint16_t>(hi << 8 | lo);
    if (pos < len && p[pos] == ',') ++pos;
  }
  rec.inkIdCount = static_cast<uint8_t>(count);
  ++pos;
  return true;
}

bool TagAt(const uint8_t* p, size_t len, size_t pos, const char* tag) {
  const size_t n = std::strlen(tag);
  return len - pos >= n && std::memcmp(p + pos, tag, n) == 0;
}

}  // namespace

void ResetStatusBuff(StatusBuff& r) {
  std::memset(&r, 0, sizeof(r));
  r.statusCode = kStatusNone;
  r.errorCode = kStatusNone;
  r.reserved1 = 0xFFFF;
  r.rcCode = kStatusNone;
  r.reserved4 = 2;
  r.logoFlags = kFlagsNotReported;
  r.rcFlags = kFlagsNotReported;
  std::memset(r.serialData, 0xFF, sizeof(r.serialData));
  std::memset(r.inkExtra, 0xFF, sizeof(r.inkExtra));
  std::memset(r.reserved6, 0xFF, sizeof(r.reserved6));
}

int CStatusInfo::ConvertStatusInfo(StatusBuff& record, const uint8_t* reply, int length) {
  CStatusTrace trace(L"CStatusInfo::ConvertStatusInfo");
  ResetStatusBuff(record);
  if (reply == nullptr || length <= 0) {
    trace.Write(L"Error : no reply\n");
    return 0;
  }
  const size_t len = static_cast<size_t>(length);
  if (len >= sizeof(kBinaryHeader) && std::memcmp(reply, kBinaryHeader, sizeof(kBinaryHeader)) == 0)
    return ConvertBinaryStatus(record, reply, length);
  if (len >= sizeof(kAsciiHeader) && std::memcmp(reply, kAsciiHeader, sizeof(kAsciiHeader)) == 0)
    return ConvertAsciiStatus(record, reply, length);
  trace.Write(L"Error : not a status reply (%d bytes)\n", length);
  return 0;
}

int CStatusInfo::ConvertBinaryStatus(StatusBuff& rec, const uint8_t* p, int length) {
  CStatusTrace trace(L"CStatusInfo::ConvertBinaryStatus");
  if (p == nullptr || length <= 0) return 0;
  trace.Dump(p, length, L"Binary Status Reply:");
  const size_t len = static_cast<size_t>(length);
  if (len <= 11) return 0;
  const size_t areaLength = static_cast<size_t>(p[10]) | static_cast<size_t>(p[11]) << 8;
  if (areaLength == 0) return 0;

  bool statusSeen = false;
  size_t pos = kBinaryFieldsStart;
  for (;;) {
    if (len - pos < 2) {
      trace.Write(L"Error : field header past the reply at %u\n", static_cast<unsigned>(pos));
      return 0;
    }
    const uint8_t type = p[pos];
    const size_t n = p[pos + 1];
    const size_t dataPos = pos + 2;
    if (len - dataPos < n) {
      trace.Write(L"Error : field 0x%02X runs past the reply\n", type);
      return 0;
    }
    const uint8_t* data = p + dataPos;
    switch (type) {
      case kFieldStatus:
        if (n == 1) {
          rec.statusCode = data[0];
          statusSeen = true;
        }
        break;
      case kFieldError:
        if (n == 1) rec.errorCode = data[0];
        break;
      case kFieldWarnings: {
        const size_t kept = n < kStatusWarnings ? n : kStatusWarnings;
        std::memcpy(rec.warnings, data, kept);
        rec.warningCount = static_cast<uint8_t>(kept);
        break;
      }
      case kField06:
        // Always two bytes, whatever the length byte says.
        if (len - dataPos < 2) return 0;
        rec.field06 = static_cast<uint16_t>(data[0] << 8 | data[1]);
        break;
      case kFieldRcFlags:
        // An empty field reports nothing: the flags stay "not reported".
        if (n > 0) rec.rcFlags = BigEndianTail(data, n);
        break;
      case kFieldInk:
        if (!DecodeInkField(rec, data, n)) {
          trace.Write(L"Error : ink information refused\n");
          return 0;
        }
        break;
      case kFieldCancel:
        if (n == 1) rec.cancelRequest = data[0] == kCancelCode ? 1 : 0;
        break;
      case kFieldJob:
        DecodeJobField(rec, data, n);
        break;
      case kFieldSerial: {
        rec.serialLength = static_cast<uint32_t>(n);
        const size_t kept = n < kStatusSerial ? n : kStatusSerial;
        std::memset(rec.serialData, 0xFF, sizeof(rec.serialData));
        std::memcpy(rec.serialData, data, kept);
        break;
      }
      case kFieldLogoFlags:
        if (n > 0) rec.logoFlags = BigEndianTail(data, n);
        break;
      default:
        break;
    }
    pos = dataPos + n;
    if (pos - kBinaryFieldsStart >= areaLength) return statusSeen ? 1 : 0;
  }
}

int CStatusInfo::ConvertAsciiStatus(StatusBuff& rec, const uint8_t* p, int length) {
  CStatusTrace trace(L"CStatusInfo::ConvertAsciiStatus");
  if (p == nullptr || length <= 0) return 0;
  const size_t len = static_cast<size_t>(length);
  bool statusSeen = false;
  size_t pos = kAsciiRecordsStart;
  bool first = true;
  for (;;) {
    if (!first) {
      if (pos >= len) {
        trace.Write(L"Error : reply ends without its closing byte\n");
        return 0;
      }
      if (p[pos] == 0xFF || p[pos] == 0x0C) return statusSeen ? 1 : 0;
    }
    first = false;
    if (pos >= len) continue;  // nothing to match; the check above ends it

    bool ok = true;
    uint8_t value = 0;
    if (TagAt(p, len, pos, "ST:")) {
      pos += 3;
      ok = ReadSingleByteRecord(p, len, pos, value);
      if (ok) {
        rec.statusCode = value;
        statusSeen = true;
      }
    } else if (TagAt(p, len, pos, "ER:")) {
      pos += 3;
      ok = ReadSingleByteRecord(p, len, pos, value);
      if (ok) rec.errorCode = value;
    } else if (TagAt(p, len, pos, "IQ:")) {
      pos += 3;
      ok = ReadInkLevels(rec, p, len, pos);
    } else if (TagAt(p, len, pos, "WR:")) {
      pos += 3;
      ok = ReadWarnings(rec, p, len, pos);
    } else if (TagAt(p, len, pos, "RC:")) {
      pos += 3;
      ok = ReadSingleByteRecord(p, len, pos, value);
      if (ok) rec.rcCode = value;
    } else if (TagAt(p, len, pos, "INK:")) {
      pos += 4;
      ok = ReadInkIds(rec, p, len, pos);
    } else if (TagAt(p, len, pos, "CA:")) {
      pos += 3;
      ok = ReadSingleByteRecord(p, len, pos, value);
      if (ok) rec.cancelRequest = value == kCancelCode ? 1 : 0;
    } else {
      ++pos;
    }
    if (!ok) {
      trace.Write(L"Error : malformed record before byte %u\n", static_cast<unsigned>(pos));
      return 0;
    }
  }
}

int CStatusInfo::ConvertTaggedStatus(const uint8_t* p, int length, int32_t* statusNumber) {
  if (p == nullptr || length < 3 || std::memcmp(p, "hbm", 3) != 0) return 0;
  const size_t len = static_cast<size_t>(length);
  size_t pos = 3;
  while (len - pos >= 2) {
    const uint8_t type = p[pos];
    const size_t n = p[pos + 1];
    if (type == kTaggedEndItem) return 0;
    if (type == kTaggedStatusItem) {
      // The number is the first data byte; a status item cut short after
      // it still carries it.
      if (n == 0 || len - pos < 3) return 0;
      if (statusNumber) *statusNumber = p[pos + 2];
      return 1;
    }
    if (len - pos - 2 < n) return 0;  // item runs past the reply
    pos += 2 + n;
  }
  return 0;  // the reply ended without a status item
}
