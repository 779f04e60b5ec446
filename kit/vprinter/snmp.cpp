/*
 * Decodes an SNMP GetRequest whose object identifier carries a printer command, and encodes the
 * matching GetResponse. ParseSnmpCommand walks message, PDU, binding list and single binding, each
 * step narrowing the window to the enclosing element's content. It then reads the command bytes
 * from the OID arcs that follow a fixed enterprise-based head. MakeSnmpResponse echoes the
 * request's community, request ID and raw OID, and the SnmpAnswer form chooses the shape of the
 * answer.
 */
#include "snmp.h"

namespace vprinter {
namespace {

// One BER element inside [pos, end): tag, content range. Short and long
// (0x81..0x84) definite lengths only.
struct Element {
  uint8_t tag = 0;
  size_t begin = 0, end = 0;
};

// The tag is taken as one byte and the length as short or 1 to 4 long-form bytes. On success pos
// moves past the content; on failure pos may already have advanced, and every caller then gives
// up.
bool ReadElement(const uint8_t* d, size_t& pos, size_t end, Element& e) {
  if (pos + 2 > end) return false;
  e.tag = d[pos++];
  size_t len = d[pos++];
  if (len & 0x80) {
    size_t n = len & 0x7F;
    if (n == 0 || n > 4 || pos + n > end) return false;
    len = 0;
    for (size_t i = 0; i < n; ++i) len = (len << 8) | d[pos++];
  }
  // Comparing against the space left, rather than adding to pos, keeps a four-byte length from
  // wrapping size_t.
  if (len > end - pos) return false;
  e.begin = pos;
  e.end = pos + len;
  pos = e.end;
  return true;
}

bool Expect(const uint8_t* d, size_t& pos, size_t end, uint8_t tag, Element& e) {
  return ReadElement(d, pos, end, e) && e.tag == tag;
}

// Object identifier arcs after the two leading ones, as numbers.
bool DecodeArcs(const uint8_t* d, size_t begin, size_t end, std::vector<uint32_t>& arcs) {
  uint32_t v = 0;
  size_t digits = 0;
  for (size_t i = begin; i < end; ++i) {
    if (++digits > 4) return false;
    v = (v << 7) | (d[i] & 0x7F);
    if (!(d[i] & 0x80)) {
      arcs.push_back(v);
      v = 0;
      digits = 0;
    }
  }
  return digits == 0;
}

// Short form where it fits unless `longForm` asks for the long form anyway.
void AppendLength(Bytes& out, size_t len, bool longForm = false) {
  if (len < 0x80 && !longForm) {
    out.push_back(static_cast<uint8_t>(len));
  } else if (len <= 0xFF) {
    out.push_back(0x81);
    out.push_back(static_cast<uint8_t>(len));
  } else {
    out.push_back(0x82);
    out.push_back(static_cast<uint8_t>(len >> 8));
    out.push_back(static_cast<uint8_t>(len));
  }
}

Bytes Tlv(uint8_t tag, const Bytes& content, bool longForm = false) {
  Bytes out{tag};
  AppendLength(out, content.size(), longForm);
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

std::optional<SnmpCommand> ParseSnmpCommand(const uint8_t* d, size_t length) {
  if (!d) return std::nullopt;
  size_t pos = 0;
  Element msg, version, community, pdu, reqId, err, idx, list, bind, oid;
  if (!Expect(d, pos, length, 0x30, msg)) return std::nullopt;
  pos = msg.begin;
  if (!Expect(d, pos, msg.end, 0x02, version) || !Expect(d, pos, msg.end, 0x04, community) ||
      !Expect(d, pos, msg.end, 0xA0, pdu))
    return std::nullopt;
  pos = pdu.begin;
  if (!Expect(d, pos, pdu.end, 0x02, reqId) || !Expect(d, pos, pdu.end, 0x02, err) ||
      !Expect(d, pos, pdu.end, 0x02, idx) || !Expect(d, pos, pdu.end, 0x30, list))
    return std::nullopt;
  pos = list.begin;
  // Only a single binding is accepted; a second one leaves pos short of list.end. The version and
  // error fields are read but never checked.
  if (!Expect(d, pos, list.end, 0x30, bind) || pos != list.end) return std::nullopt;
  pos = bind.begin;
  if (!Expect(d, pos, bind.end, 0x06, oid)) return std::nullopt;

  // 2B = 1.3; then 6.1.4.1, the enterprise number (any), and the prefix.
  std::vector<uint32_t> arcs;
  // 0x2B is the standard encoding of the first two arcs, 1.3 (40*1+3), so arcs holds only the arcs
  // after them.
  if (oid.end - oid.begin < 1 || d[oid.begin] != 0x2B || !DecodeArcs(d, oid.begin + 1, oid.end, arcs))
    return std::nullopt;
  static const uint32_t kHead[] = {6, 1, 4, 1};
  static const uint32_t kCommand[] = {1, 2, 2, 44, 1, 1, 2, 1};
  static const uint32_t kJobReset[] = {1, 2, 2, 40, 1, 1, 2};
  auto matches = [&](size_t at, const uint32_t* want, size_t n) {
    if (arcs.size() < at + n) return false;
    for (size_t i = 0; i < n; ++i)
      if (arcs[at + i] != want[i]) return false;
    return true;
  };
  if (!matches(0, kHead, 4)) return std::nullopt;
  // Index 4 holds the enterprise number, which is skipped whatever its value.
  size_t at = 5;  // after the enterprise number
  if (matches(at, kCommand, 8)) {
    at += 8;
  } else if (matches(at, kJobReset, 7) && arcs.size() >= at + 7 + 4) {
    at += 7 + 4;  // L + 3, 8, 0, L precede the command
  } else {
    return std::nullopt;
  }
  SnmpCommand out;
  // Each remaining arc becomes one command byte, so arcs 65 and 66 give bytes 41 42.
  for (size_t i = at; i < arcs.size(); ++i) {
    if (arcs[i] > 0xFF) return std::nullopt;
    out.command.push_back(static_cast<uint8_t>(arcs[i]));
  }
  // Raw content bytes are kept so that the response repeats them exactly.
  out.community.assign(d + community.begin, d + community.end);
  out.requestId.assign(d + reqId.begin, d + reqId.end);
  out.oid.assign(d + oid.begin, d + oid.end);
  return out;
}

Bytes MakeSnmpResponse(const SnmpCommand& request, const Bytes* reply, SnmpAnswer form) {
  // Without a reply the answer is a NULL value (05 00) with status 2 and index 1, pointing at the
  // single binding, whatever form was asked for.
  if (!reply) form = SnmpAnswer::kNormal;  // the shapes apply to answers that have a reply
  const bool longForm = form == SnmpAnswer::kLongForm;
  auto tlv = [&](uint8_t tag, const Bytes& content) { return Tlv(tag, content, longForm); };
  Bytes value;
  if (reply) {
    Bytes content{0x00};
    if (form != SnmpAnswer::kOneByte) content.insert(content.end(), reply->begin(), reply->end());
    value = tlv(0x04, content);
  } else {
    value = Bytes{0x05, 0x00};
  }
  uint8_t status = 0, index = 0;
  if (!reply) {
    status = 2;  // noSuchName
    index = 1;
  } else if (form == SnmpAnswer::kError) {
    status = 5;  // genErr
    index = 1;
  }
  // In the long form every element, the innermost included, uses long-form lengths. kTwoBindings
  // repeats the whole binding inside one list.
  Bytes bind = tlv(0x30, Concat({tlv(0x06, request.oid), value}));
  if (form == SnmpAnswer::kTwoBindings) bind = Concat({bind, bind});
  Bytes pdu = tlv(0xA2, Concat({tlv(0x02, request.requestId), tlv(0x02, Bytes{status}), tlv(0x02, Bytes{index}),
                               tlv(0x30, bind)}));
  // The version field is written as 0, which is SNMPv1, and A2 marks a GetResponse PDU.
  return tlv(0x30, Concat({tlv(0x02, Bytes{0x00}), tlv(0x04, request.community), pdu}));
}

}  // namespace vprinter
