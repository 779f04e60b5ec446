// Prints the SNMP-framed commands the monitor builds, one per line as
// "<name> <hex>", for the capture check (snmp_capture_check.sh): every
// command the monitor frames, and both network forms of the job reset with
// name bytes that need escaping.
#include <cstdio>
#include <cstdlib>

#include "core/comm/prncommand.h"

namespace {

void Print(const char* name, const prncmd::CommandBuffer& packet, size_t length) {
  if (length == 0) {
    std::fprintf(stderr, "%s: nothing built\n", name);
    std::exit(1);
  }
  std::printf("%s ", name);
  for (size_t i = 0; i < length; ++i) std::printf("%02X", packet[i]);
  std::printf("\n");
}

void Framed(const char* name, const prncmd::SnmpEnterprise& e, const uint8_t* command, size_t m) {
  prncmd::CommandBuffer packet;
  Print(name, packet, prncmd::MakeSnmpPacket(e, command, m, packet));
}

}  // namespace

int main(int argc, char** argv) {
  const auto e = prncmd::EncodeEnterprise(argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 0)) : 16383);
  if (!e) {
    std::fprintf(stderr, "enterprise number does not take two bytes\n");
    return 1;
  }
  Framed("st", *e, prncmd::kStatusRequest, sizeof(prncmd::kStatusRequest));
  Framed("ii0", *e, prncmd::kCartridgeInfo0, sizeof(prncmd::kCartridgeInfo0));
  Framed("ii1", *e, prncmd::kCartridgeInfo1, sizeof(prncmd::kCartridgeInfo1));
  Framed("ex", *e, prncmd::kCsicReplacementReset, sizeof(prncmd::kCsicReplacementReset));

  // Job 0x0180C3FF, name type 1, name "Doc\xC3\xA9" (a UTF-8 e-acute).
  const uint8_t name[] = {'D', 'o', 'c', 0xC3, 0xA9};
  prncmd::CommandBuffer packet;
  Print("rjmibd4", packet, prncmd::BuildNetWkRJcommandMibD4(*e, 0x0180C3FF, 1, name, sizeof(name), packet));
  Print("rjolder", packet, prncmd::BuildNetWkRJcommand(*e, 0x0180C3FF, 1, name, sizeof(name), packet));
  return 0;
}
