/*
 * Validates, reads and builds the job information block described in the header. Parse checks the
 * header, the entry table, the data area and every entry's data range against the total size
 * before it fills a Block. The Block keeps only the pointer and the offsets, so its readers use
 * that pointer without further checks and the bytes must outlive the Block. BuildBlock and
 * BuildJobBlock write blocks in the layout Parse accepts.
 */
#include "jobinfoblock.h"

namespace jobinfo {
namespace {

// Little-endian whatever the host order, and readable at any alignment.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// [offset, offset + size) lies within total, computed without overflow.
bool Inside(uint64_t offset, uint64_t size, uint64_t total) { return offset <= total && size <= total - offset; }

bool IsSpace(uint16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

uint32_t ReadTotalSize(const uint8_t* bytes) { return ReadU32(bytes); }

bool Parse(const uint8_t* bytes, size_t available, Block& out) {
  // A full header must be readable before any field is read; total must then cover the header and
  // not exceed available.
  if (bytes == nullptr || available < kHeaderSize) return false;
  const uint32_t total = ReadU32(bytes);
  if (total < kHeaderSize || total > available) return false;
  const uint32_t tableOffset = ReadU32(bytes + 4);
  const uint32_t dataFromTable = ReadU32(bytes + 8);
  const uint32_t count = ReadU32(bytes + 16);
  const uint32_t dataLength = ReadU32(bytes + 20);
  // count times 16 is computed in 64 bits, so a huge count cannot wrap. Example: with total 64 and
  // the table at 24, three entries need 48 bytes but only 40 remain, so the block fails.
  if (!Inside(tableOffset, static_cast<uint64_t>(count) * kEntrySize, total)) return false;
  // B is relative to A. The 64-bit sum, once inside total, fits the 32-bit field at 428.
  const uint64_t dataOffset = static_cast<uint64_t>(tableOffset) + dataFromTable;
  if (!Inside(dataOffset, dataLength, total)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = bytes + tableOffset + static_cast<size_t>(i) * kEntrySize;
    // Checking every entry here lets the later reads of entry data go unchecked.
    if (!Inside(ReadU32(entry), ReadU32(entry + 4), total)) return false;
  }
  out.m_bytes = bytes;
  out.m_total = total;
  out.m_tableOffset = tableOffset;
  out.m_count = count;
  out.m_dataOffset = static_cast<uint32_t>(dataOffset);
  out.m_dataLength = dataLength;
  return true;
}

Entry Block::GetEntry(uint32_t index) const {
  // index is not checked, so callers must keep it below m_count.
  const uint8_t* entry = m_bytes + m_tableOffset + static_cast<size_t>(index) * kEntrySize;
  return Entry{ReadU32(entry), ReadU32(entry + 4), ReadU32(entry + 8)};
}

bool Block::DataContains(uint8_t value) const {
  for (uint32_t i = 0; i < m_dataLength; ++i) {
    if (m_bytes[m_dataOffset + i] == value) return true;
  }
  return false;
}

bool Block::HasEntry(uint32_t type) const {
  for (uint32_t i = 0; i < m_count; ++i) {
    if (GetEntry(i).type == type) return true;
  }
  return false;
}

bool Block::EntryNumber(uint32_t type, int32_t* value) const {
  for (uint32_t i = 0; i < m_count; ++i) {
    const Entry entry = GetEntry(i);
    // An entry without data (offset 0) reads as empty text.
    if (entry.type != type || entry.dataOffset == 0) continue;
    // An entry that fails to parse is passed over, and the next entry of the same type is tried.
    if (ParseDecimalText(m_bytes + entry.dataOffset, entry.dataSize, value)) return true;
  }
  return false;
}

bool ParseDecimalText(const uint8_t* text, size_t size, int32_t* value) {
  // Characters are little-endian 16-bit units, and an odd final byte is ignored.
  const size_t count = size / 2;
  auto at = [&](size_t i) { return static_cast<uint16_t>(text[2 * i] | text[2 * i + 1] << 8); };
  size_t i = 0;
  while (i < count && IsSpace(at(i))) ++i;
  bool negative = false;
  if (i < count && (at(i) == '+' || at(i) == '-')) negative = at(i++) == '-';
  int64_t magnitude = 0;
  size_t digits = 0;
  for (; i < count && at(i) >= '0' && at(i) <= '9'; ++i, ++digits) {
    magnitude = magnitude * 10 + (at(i) - '0');
    // The cap of 2147483648 lets "-2147483648" through and stops the loop early; an unsigned
    // "2147483648" is refused at 477.
    if (magnitude > 2147483648LL) return false;
  }
  if (digits == 0) return false;
  const int64_t result = negative ? -magnitude : magnitude;
  if (result > INT32_MAX) return false;
  *value = static_cast<int32_t>(result);
  return true;
}

std::vector<uint8_t> BuildBlock(const std::vector<std::pair<uint32_t, std::u16string>>& entries,
                                const std::vector<uint8_t>& data) {
  const size_t tableSize = entries.size() * kEntrySize;
  // Each text adds two bytes per character; header field 12 and each entry's last field stay zero.
  size_t total = kHeaderSize + tableSize + data.size();
  for (const auto& entry : entries) total += entry.second.size() * 2;
  std::vector<uint8_t> bytes(total);
  PutU32(bytes, 0, static_cast<uint32_t>(total));
  PutU32(bytes, 4, static_cast<uint32_t>(kHeaderSize));
  // Setting B to the table size places the data area right after the entry table.
  PutU32(bytes, 8, static_cast<uint32_t>(tableSize));
  PutU32(bytes, 16, static_cast<uint32_t>(entries.size()));
  PutU32(bytes, 20, static_cast<uint32_t>(data.size()));
  size_t at = kHeaderSize + tableSize;
  for (size_t i = 0; i < data.size(); ++i) bytes[at + i] = data[i];
  at += data.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::u16string& text = entries[i].second;
    const size_t entry = kHeaderSize + i * kEntrySize;
    // An empty text gets offset 0, the no-data mark. Example: BuildJobBlock(42, 1) is 62 bytes,
    // with "42" at offset 56 and "1" at 60.
    PutU32(bytes, entry, text.empty() ? 0 : static_cast<uint32_t>(at));
    PutU32(bytes, entry + 4, static_cast<uint32_t>(text.size() * 2));
    PutU32(bytes, entry + 8, entries[i].first);
    for (char16_t c : text) {
      bytes[at++] = static_cast<uint8_t>(c);
      bytes[at++] = static_cast<uint8_t>(c >> 8);
    }
  }
  return bytes;
}

std::vector<uint8_t> BuildJobBlock(uint32_t jobId, uint32_t option, const std::vector<uint8_t>& data) {
  // A job ID of 0 means no job, so the block gets no entries.
  if (jobId == 0) return BuildBlock({}, data);
  auto decimal = [](uint32_t value) {
    // Decimal digits are ASCII, so copying each char into a char16_t gives the UTF-16 text that
    // ParseDecimalText reads back.
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
  };
  return BuildBlock({{kTypeJobId, decimal(jobId)}, {kTypeOption, decimal(option)}}, data);
}

}  // namespace jobinfo
