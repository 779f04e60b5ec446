// The job information block a printer driver hands over with a print job
// (to PrMonitoringStart, and in WM_COPYDATA requests to the status window).
// Platform-neutral so the same parser builds into the fuzz target.
//
// All numbers are 32-bit little-endian:
//   header  (24 bytes)  total size, entry table offset A, data area offset B
//                       (from A), (not used), entry count, data length
//   entries (at A)      16 bytes each: data offset (from the start of the
//                       block; 0 = no data), data size, type, (not used)
//   data    (at A + B)  `data length` bytes
//
//   jobinfo::Block block;
//   if (jobinfo::Parse(bytes, available, block) && block.DataContains(7)) {
//     int32_t jobId = 0;
//     if (block.EntryNumber(jobinfo::kTypeJobId, &jobId)) ...
//   }
//
// A block is refused as a whole when its header, entry table, data area or
// any entry's data does not lie inside the block: nothing outside it is
// ever read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace jobinfo {

constexpr size_t kHeaderSize = 24;
constexpr size_t kEntrySize = 16;
constexpr uint32_t kTypeJobId = 10;   // decimal UTF-16 text: the Windows job ID
constexpr uint32_t kTypeOption = 11;  // decimal UTF-16 text: the job option
constexpr uint8_t kDataPrintToFile = 7;  // data area byte: the job prints to a file port

struct Entry {
  uint32_t dataOffset;
  uint32_t dataSize;
  uint32_t type;
};

class Block {
 public:
  uint32_t TotalSize() const { return m_total; }
  uint32_t EntryCount() const { return m_count; }
  // Entry i (i < EntryCount()).
  Entry GetEntry(uint32_t index) const;
  // The data area holds the byte.
  bool DataContains(uint8_t value) const;
  // The first entry of the type that has a number: its data read as
  // decimal UTF-16 text (leading white space and a sign allowed, up to the
  // first non-digit, never past the data size). False when no entry of the
  // type holds one or it does not fit 32 bits.
  bool EntryNumber(uint32_t type, int32_t* value) const;
  // Whether any entry has the type.
  bool HasEntry(uint32_t type) const;

 private:
  friend bool Parse(const uint8_t* bytes, size_t available, Block& out);
  const uint8_t* m_bytes = nullptr;
  uint32_t m_total = 0;
  uint32_t m_tableOffset = 0;
  uint32_t m_count = 0;
  uint32_t m_dataOffset = 0;
  uint32_t m_dataLength = 0;
};

// Reads the first four bytes as the total size; at least 4 readable bytes.
uint32_t ReadTotalSize(const uint8_t* bytes);
// Checks a block of which `available` bytes may be read (the total size
// must not exceed them). True and `out` filled when every part lies inside.
bool Parse(const uint8_t* bytes, size_t available, Block& out);
// Decimal UTF-16 text of `size` bytes (an odd last byte is ignored):
// leading white space, an optional sign, digits up to the first non-digit.
// False without digits or when the value does not fit 32 bits.
bool ParseDecimalText(const uint8_t* text, size_t size, int32_t* value);

// A well-formed block: the header, one entry per (type, text) in order, the
// data area right after the entry table, then each entry's UTF-16 text
// (without terminator). What a driver or another instance sends.
std::vector<uint8_t> BuildBlock(const std::vector<std::pair<uint32_t, std::u16string>>& entries,
                                const std::vector<uint8_t>& data);
// A block naming a print job: its ID and option as entries 10 and 11; a job
// ID of 0 gives a block without entries.
std::vector<uint8_t> BuildJobBlock(uint32_t jobId, uint32_t option, const std::vector<uint8_t>& data = {});

}  // namespace jobinfo
