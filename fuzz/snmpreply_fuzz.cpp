// SNMP replies of any bytes and any length: parsed or refused without a
// sanitizer report, a reply always inside the packet. The same input also
// drives the command builders: every packet they build is a well-formed
// GetRequest that the reply parser reads as one binding with no reply.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/comm/prncommand.cpp"
#include "core/comm/snmpreply.cpp"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckBuilt(size_t length, const prncmd::CommandBuffer& packet) {
  if (length == 0) return;
  Check(length <= packet.size());
  snmp::ReplyResult r = snmp::ParseSnmpReply(packet.data(), length);
  Check(r.status == snmp::ReplyStatus::kNoReply && r.bindings == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size heap copy, so a read past the end is caught.
  std::vector<uint8_t> packet(data, data + size);
  snmp::ReplyResult r = snmp::ParseSnmpReply(packet.data(), packet.size());
  if (r.status == snmp::ReplyStatus::kReply) {
    Check(r.replyLength >= 1 && r.replyOffset >= 1);
    Check(r.replyOffset <= size && r.replyLength <= size - r.replyOffset);
  }

  // Builders: job ID, name type and enterprise from the first bytes, the
  // rest as the job name table (too long ones must be refused).
  if (size >= 7) {
    uint32_t jobId;
    std::memcpy(&jobId, data, 4);
    const uint8_t type = data[4];
    const uint32_t number = 128 + ((data[5] << 8 | data[6]) % (16384 - 128));
    const auto e = prncmd::EncodeEnterprise(number);
    Check(e.has_value());
    const uint8_t* table = data + 7;
    const size_t n = size - 7;
    prncmd::CommandBuffer out;
    const size_t raw = prncmd::BuildLocalRJcommand(jobId, type, table, n, out);
    Check(n > prncmd::kMaxJobNameTable ? raw == 0 : raw == n + 10);
    CheckBuilt(prncmd::BuildNetWkRJcommandMibD4(*e, jobId, type, table, n, out), out);
    CheckBuilt(prncmd::BuildNetWkRJcommand(*e, jobId, type, table, n, out), out);
    if (n <= prncmd::kMaxSnmpCommand) {
      // Plain commands are sub-identifier bytes below 0x80.
      uint8_t command[prncmd::kMaxSnmpCommand];
      for (size_t i = 0; i < n; ++i) command[i] = table[i] & 0x7F;
      CheckBuilt(prncmd::MakeSnmpPacket(*e, command, n, out), out);
    }
  }
  return 0;
}
