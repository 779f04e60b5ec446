// SNMP framing of printer commands on the network channel, as the printer
// side sees it: a GetRequest whose object identifier carries the command
// bytes after the maker's command prefix, answered by a GetResponse whose
// octet-string value holds one leading byte and the command's reply.
// Platform-neutral; every read is bounded by the packet.
#pragma once
#include "scenario.h"

namespace vprinter {

struct SnmpCommand {
  Bytes command;    // the printer command carried by the object identifier
  Bytes community;  // echoed in the answer
  Bytes requestId;  // content bytes, echoed in the answer
  Bytes oid;        // content bytes, echoed in the answer
};

// Recognises an SNMPv1 GetRequest with one variable binding whose object
// identifier starts 1.3.6.1.4.1.<enterprise>. and continues with the
// command prefix (.1.2.2.44.1.1.2.1) or the older job-reset prefix
// (.1.2.2.40.1.1.2 plus four length arcs); nullopt for anything else.
std::optional<SnmpCommand> ParseSnmpCommand(const uint8_t* data, size_t length);

// GetResponse to a parsed request: with a reply, error-status 0 and the
// value 00 + reply (shaped by `form`: two bindings, a one-byte value,
// error-status 5, or long-form lengths throughout); without one,
// error-status 2 (noSuchName), index 1.
Bytes MakeSnmpResponse(const SnmpCommand& request, const Bytes* reply, SnmpAnswer form = SnmpAnswer::kNormal);

}  // namespace vprinter
