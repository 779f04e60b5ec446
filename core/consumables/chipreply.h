// The printer's answer to the cartridge information command: the data of
// one cartridge's chip, as the cartridge information dialog shows it and
// the genuine-cartridge check judges it.
//
//   CartridgeChipRecord records[2];
//   if (AnalyzeInfomationData(reply.data(), static_cast<int>(reply.size()), records, 0) == 1 &&
//       IsGenuineMakerText(records[0].makerText)) ...
//
// The answer reads "@BDC PS" CR LF "ii:" <version> ";" and then tagged
// fields, each ended by ";", up to a closing byte 0xFF or 0x0C:
//   PDY:yy  PDM:mm  IK1:kk  IK2:kk   two hex digits, 8 bits
//   IC1:hhhh  IC2:hhhh               four hex digits, high byte first
//   LOG:text                         the maker text, up to the ";"
// Tags are compared without regard to case.
//
// Platform-neutral (no windows.h) and bounded: any bytes of any length are
// decoded or refused without reading past them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Not-reported values of the numeric fields (all bits set).
inline constexpr uint8_t kChipByteNotReported = 0xFF;
inline constexpr uint16_t kChipWordNotReported = 0xFFFF;

struct CartridgeChipRecord {
  uint8_t version = kChipByteNotReported;          // answer version, after "ii:"
  uint8_t productionYear = kChipByteNotReported;   // PDY
  uint8_t productionMonth = kChipByteNotReported;  // PDM
  uint16_t ic1 = kChipWordNotReported;             // IC1
  uint16_t ic2 = kChipWordNotReported;             // IC2
  uint8_t ik1 = kChipByteNotReported;              // IK1
  uint8_t ik2 = kChipByteNotReported;              // IK2
  std::string makerText;                           // LOG, one character per byte
};

// Cartridge indexes of the command: 0 the black cartridge, 1 the colour one.
inline constexpr int kChipCartridgeCount = 2;

// Decodes the reply for cartridge `index` into records[index]. 1 decoded,
// -1 failure: no reply, a length of 0 or less, an index outside 0..1, or a
// reply that breaks the form above. A reply without the "@BDC PS" header
// leaves the record as it was; any later failure leaves it reset (not
// reported, empty maker text) or partly filled. A digit pair holding
// something other than hex digits leaves its field not reported without
// failing the decode.
int AnalyzeInfomationData(const uint8_t* reply, int length, CartridgeChipRecord* records, int index);

// The maker texts a genuine cartridge's chip carries (up to 10 characters
// each); the comparison is exact and case-sensitive over the whole text.
inline constexpr std::string_view GenuineMakerTexts[2] = {"SXGENUINE", "SX-INK"};
bool IsGenuineMakerText(std::string_view makerText);
