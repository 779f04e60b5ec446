// The decoded status record: what a printer's status reply says, in a fixed
// layout that is copied whole into every printer status object. Readers name
// the fields; nobody depends on their offsets.
//
// Platform-neutral: this header and the decoders build natively for fuzzing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr size_t kStatusInkSlots = 10;        // ink slots of one reply
constexpr size_t kStatusInkIds = 20;          // ink identifiers (code + colour per slot)
constexpr size_t kStatusWarnings = 32;        // warning codes kept
constexpr size_t kStatusJobName = 33;         // job name bytes kept
constexpr size_t kStatusSerial = 20;          // serial bytes kept

// Special remaining values. Anything else is a percentage 0..100.
constexpr uint8_t kInkRemainNotAvailable = 0xFF;  // "n" / "NA": no cartridge information
constexpr uint8_t kInkRemainReplace = 0xFE;       // "r", "w" / "RE", "WE": cartridge to replace
constexpr uint8_t kInkRemainCheck = 0xFD;         // "i" / "CI": cartridge to check
constexpr uint8_t kInkRemainNotGenuine = 0xFB;    // "g": no text form

constexpr uint8_t kStatusNone = 0xFF;     // status code, error code, RC code not reported
constexpr int32_t kFlagsNotReported = -1; // logo flags, RC flags not reported
constexpr uint8_t kCancelCode = 0x81;     // cancel request code of the printer

struct StatusBuff {
  uint8_t statusCode;                       // [0xFF]
  uint8_t errorCode;                        // [0xFF]
  uint8_t inkCount;                         // slots filled below [0]
  uint8_t inkRemaining[kStatusInkSlots];    // percent or special value [0]
  uint8_t inkIdCount;                       // identifiers filled [0]
  // Binary replies: [i] ink code of slot i, [10 + i] its colour code.
  // Text replies: the four-digit values in reply order.
  uint16_t inkIds[kStatusInkIds];           // [0]
  uint64_t inkStateBits;                    // first ink condition word [0]
  uint64_t warningBits;                     // second ink condition word [0]
  uint8_t warningCount;                     // [0]
  uint8_t warnings[kStatusWarnings];        // reply order [0]
  uint16_t reserved1;                       // [0xFFFF]
  uint8_t rcCode;                           // text form "RC:" [0xFF]
  uint32_t cancelRequest;                   // 1 when the printer asks to cancel [0]
  uint32_t jobId;                           // [0]
  // The job name as the host sent it; not zero-terminated when all 33 bytes
  // are used, so read it through StatusJobName().
  uint8_t jobName[kStatusJobName];          // [0]
  uint8_t reserved2[11];                    // [0]
  uint32_t reserved3;                       // [0]
  uint32_t reserved4;                       // [2]
  int32_t logoFlags;                        // binary field 0x24 [-1]
  int32_t rcFlags;                          // binary field 0x0E [-1]
  uint32_t serialLength;                    // length of binary field 0x1F [0]
  uint8_t serialData[kStatusSerial];        // [0xFF each]
  uint8_t inkExtra[kStatusInkSlots];        // 4th byte of 4-byte ink entries [0xFF each]
  uint8_t reserved5;                        // [0]
  uint8_t reserved6[10];                    // [0xFF each]
  uint16_t field06;                         // binary field 0x06, first byte high [0]
};

// Zero-fills the record (padding included, so whole-record copies and
// comparisons are deterministic) and sets the start values above.
void ResetStatusBuff(StatusBuff& record);

// The job name up to its first zero byte, never past the array.
inline std::string_view StatusJobName(const StatusBuff& record) {
  size_t n = 0;
  while (n < kStatusJobName && record.jobName[n] != 0) ++n;
  return std::string_view(reinterpret_cast<const char*>(record.jobName), n);
}
