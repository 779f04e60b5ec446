// Known cartridges of a printer model: the "CSIC" section of the model data
// file lists them under the keys BLACK00, BLACK01, ... and COLOR00, COLOR01,
// ... (numbered from 00 without gaps). Each value is hex text, two hex
// digits per character, of "IC1,IC2,name": the two chip codes in decimal
// and the cartridge's name.
//
//   CsicEntry entry;
//   if (GetInfoFileCSICData(dataFile, L"BLACK00", entry) == 1 && entry.Matches(record.ic1, record.ic2)) ...
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct CsicEntry {
  int32_t ic1 = -1;  // -1: not a number from 0 to 65535, matches no chip
  int32_t ic2 = -1;
  std::wstring name;

  bool Matches(uint16_t chipIc1, uint16_t chipIc2) const { return ic1 == chipIc1 && ic2 == chipIc2; }
};

// Key formats of the section, with the key's number.
inline constexpr wchar_t kCsicSection[] = L"CSIC";
inline constexpr wchar_t kCsicBlackKey[] = L"BLACK%02d";
inline constexpr wchar_t kCsicColorKey[] = L"COLOR%02d";
// Longest value read, in characters.
inline constexpr size_t kCsicValueChars = 260;

// Decodes a value: the hex text up to its first pair that is not two hex
// digits (an odd last digit ends it too), split at the first two commas.
// Platform-neutral.
CsicEntry DecodeCsicEntry(std::wstring_view value);

// Reads and decodes one key of the section of `dataFile`: 1 found, 0 when
// the key is missing or its value empty.
int GetInfoFileCSICData(const wchar_t* dataFile, const wchar_t* keyName, CsicEntry& entry);
