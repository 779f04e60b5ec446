/*
 * Parses one cartridge chip's information reply into records[index]. After the fixed header and
 * the "ii:" tag, the two hex digits at 12 give the version. The fields from the ";" at 14 on are
 * then scanned tag by tag: known tags carry two or four hex digits closed by ";", or maker text up
 * to ";". Tags match without regard to case. The scan ends with 1 at a 0xFF or 0x0C byte, or with
 * -1 when the reply runs out first or a field is cut short. IsGenuineMakerText judges the maker
 * text by exact match.
 */
#include "core/consumables/chipreply.h"

#include <cstddef>

namespace {

constexpr char kHeader[] = "@BDC PS\r\n";
constexpr size_t kHeaderLength = sizeof(kHeader) - 1;  // 9
constexpr size_t kFieldsStart = 14;                    // the ";" after the version

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `digits` hex digits at data[at..]; -1 when one of them is no hex digit.
// The caller has checked that they lie within the reply.
long HexDigits(const uint8_t* data, size_t at, size_t digits) {
  long value = 0;
  for (size_t i = 0; i < digits; ++i) {
    const int d = HexValue(data[at + i]);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

uint8_t Lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c - 'A' + 'a') : c; }

// The `tag` (lower case) at data[at..], compared without regard to case;
// false when it would run past the reply.
bool TagAt(const uint8_t* data, size_t length, size_t at, std::string_view tag) {
  // at > length is tested first so that length - at cannot wrap around.
  if (at > length || length - at < tag.size()) return false;
  for (size_t i = 0; i < tag.size(); ++i) {
    if (Lower(data[at + i]) != static_cast<uint8_t>(tag[i])) return false;
  }
  return true;
}

enum class FieldKind { kByte, kWord, kText, kNone };

struct TagField {
  std::string_view tag;
  FieldKind kind;
};

constexpr TagField kTags[] = {
    {"pdy:", FieldKind::kByte}, {"pdm:", FieldKind::kByte}, {"ik1:", FieldKind::kByte},
    {"ik2:", FieldKind::kByte}, {"ic1:", FieldKind::kWord}, {"ic2:", FieldKind::kWord},
    {"log:", FieldKind::kText},
};

void Store(CartridgeChipRecord& record, std::string_view tag, long value) {
  if (value < 0) return;  // not hex: the field stays not reported
  if (tag == "pdy:") record.productionYear = static_cast<uint8_t>(value);
  else if (tag == "pdm:") record.productionMonth = static_cast<uint8_t>(value);
  else if (tag == "ik1:") record.ik1 = static_cast<uint8_t>(value);
  else if (tag == "ik2:") record.ik2 = static_cast<uint8_t>(value);
  else if (tag == "ic1:") record.ic1 = static_cast<uint16_t>(value);
  else if (tag == "ic2:") record.ic2 = static_cast<uint16_t>(value);
}

}  // namespace

int AnalyzeInfomationData(const uint8_t* reply, int length, CartridgeChipRecord* records, int index) {
  if (reply == nullptr || records == nullptr || length <= 0 || index < 0 || index >= kChipCartridgeCount) return -1;
  const size_t n = static_cast<size_t>(length);
  if (n < kHeaderLength || std::string_view(reinterpret_cast<const char*>(reply), kHeaderLength) != kHeader) return -1;

  CartridgeChipRecord& record = records[index];
  // The record is reset only after the header matches; a later -1 can leave it partly filled.
  record = CartridgeChipRecord();
  if (n < 12 || !TagAt(reply, n, kHeaderLength, "ii:")) return -1;
  if (n < 14) return -1;
  // Header at 0..8 and "ii:" at 9..11 put the two version digits at 12..13; non-hex digits leave
  // the version 0 and parsing goes on.
  const long version = HexDigits(reply, 12, 2);
  if (version >= 0) record.version = static_cast<uint8_t>(version);
  if (n < 15 || reply[kFieldsStart] != ';') return -1;

  size_t pos = kFieldsStart;
  // A byte that starts no known tag is skipped singly, so the ";" at 14 and unknown fields are
  // passed over.
  for (;;) {
    const TagField* field = nullptr;
    for (const TagField& candidate : kTags) {
      if (TagAt(reply, n, pos, candidate.tag)) {
        field = &candidate;
        break;
      }
    }
    if (field == nullptr) {
      ++pos;
    } else if (field->kind == FieldKind::kText) {
      size_t at = pos + field->tag.size();
      std::string text;
      while (at < n && reply[at] != ';') text.push_back(static_cast<char>(reply[at++]));
      // A log text without a closing ";" fails the whole reply.
      if (at >= n) return -1;
      record.makerText = std::move(text);
      pos = at + 1;
    } else {
      const size_t digits = field->kind == FieldKind::kWord ? 4 : 2;
      const size_t at = pos + field->tag.size();
      // The digits and the ";" behind them must lie within the reply.
      if (n - at < digits + 1) return -1;
      if (reply[at + digits] != ';') return -1;
      // Store drops -1, so a non-hex value leaves its field at default and parsing continues.
      Store(record, field->tag, HexDigits(reply, at, digits));
      pos = at + digits + 1;
    }
    if (pos >= n) return -1;
    // Checked after every step, skipped bytes included, so an end byte right after any field or
    // stray byte succeeds.
    if (reply[pos] == 0xFF || reply[pos] == 0x0C) return 1;
  }
}

// Exact, case-sensitive match against each entry of GenuineMakerTexts.
bool IsGenuineMakerText(std::string_view makerText) {
  for (std::string_view genuine : GenuineMakerTexts) {
    if (makerText == genuine) return true;
  }
  return false;
}
