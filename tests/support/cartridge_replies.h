// Scenario byte texts of the virtual printer for the genuine-cartridge
// check: a binary status reply with a number of cartridges and optional RC
// and logo flags, and a cartridge chip's answer.
//
//   scenario.Update(section(stmtest::CartridgeStatusHex(2, 0x3, 0x0002)));   // colour not genuine
//   "Reply.69 69 02 00 01 01 = " + stmtest::ChipReplyHex("01", "SXGENUINE")
// Header-only.
#pragma once
#include <cstdio>
#include <string>

namespace stmtest {

// `bytes` bytes of the value, high byte first, as "XX " pairs.
inline std::string HexBytes(unsigned value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X ", (value >> (8 * i)) & 0xFF);
    out += pair;
  }
  return out;
}

// Ready, `inks` cartridges (black 70 %, then colour ones at 50 %), field
// 0x0E with the RC flags and field 0x24 with the logo flags when they are
// not negative.
inline std::string CartridgeStatusHex(int inks, long long rcFlags, long long logoFlags) {
  std::string fields = "01 01 04 0F " + HexBytes(static_cast<unsigned>(1 + 3 * inks), 1) + "03 ";
  for (int i = 0; i < inks; ++i) fields += i == 0 ? "01 01 46 " : "03 " + HexBytes(static_cast<unsigned>(1 + i), 1) + "32 ";
  size_t length = 3 + 3 + 3 * static_cast<size_t>(inks);
  if (rcFlags >= 0) {
    fields += "0E 01 " + HexBytes(static_cast<unsigned>(rcFlags), 1);
    length += 3;
  }
  if (logoFlags >= 0) {
    fields += "24 02 " + HexBytes(static_cast<unsigned>(logoFlags), 2);
    length += 4;
  }
  return "\"@BDC ST2\" 0D 0A " + HexBytes(static_cast<unsigned>(length), 1) + "00 " + fields;
}

// A chip's answer to the cartridge information command.
inline std::string ChipReplyHex(const std::string& version, const std::string& makerText) {
  return "\"@BDC PS\" 0D 0A \"ii:" + version + ";PDY:12;PDM:04;IC1:0001;IC2:0002;IK1:01;IK2:00;LOG:" + makerText +
         ";\" 0C";
}

}  // namespace stmtest
