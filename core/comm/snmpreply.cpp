#include "core/comm/snmpreply.h"

namespace snmp {
namespace {

constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kInteger = 0x02;
constexpr uint8_t kOctetString = 0x04;

struct Element {
  uint8_t tag = 0;
  size_t begin = 0;  // content
  size_t end = 0;
};

bool IsConstructed(uint8_t tag) { return tag == kSequence || (tag & 0xA0) == 0xA0; }

// Reads the element at pos, which must lie wholly inside [pos, end); moves
// pos past it.
bool ReadElement(const uint8_t* d, size_t& pos, size_t end, Element& e) {
  if (pos >= end || end - pos < 2) return false;
  e.tag = d[pos];
  const uint8_t first = d[pos + 1];
  pos += 2;
  uint64_t length = first;
  if (first & 0x80) {
    const size_t count = first & 0x7F;
    if (count < 1 || count > 4 || end - pos < count) return false;
    length = 0;
    for (size_t i = 0; i < count; ++i) length = (length << 8) | d[pos++];
  }
  if (length > end - pos) return false;
  e.begin = pos;
  e.end = pos + static_cast<size_t>(length);
  pos = e.end;
  return true;
}

// Every element of [begin, end) well-formed, constructed ones recursively,
// with the list itself at nesting level depth.
bool WellFormed(const uint8_t* d, size_t begin, size_t end, int depth) {
  if (depth > kMaxNesting) return false;
  size_t pos = begin;
  while (pos < end) {
    Element e;
    if (!ReadElement(d, pos, end, e)) return false;
    if (IsConstructed(e.tag) && !WellFormed(d, e.begin, e.end, depth + 1)) return false;
  }
  return true;
}

// The children of a well-formed constructed element: how many there are, the
// first `max` of them in out[], and the last one in *last.
size_t Children(const uint8_t* d, const Element& parent, Element* out, size_t max, Element* last) {
  size_t count = 0, pos = parent.begin;
  Element e;
  while (pos < parent.end && ReadElement(d, pos, parent.end, e)) {
    if (count < max) out[count] = e;
    if (last) *last = e;
    ++count;
  }
  return count;
}

bool IsOneByteInteger(const Element& e) { return e.tag == kInteger && e.end - e.begin == 1; }

}  // namespace

ReplyResult ParseSnmpReply(const uint8_t* d, size_t length) {
  ReplyResult r;
  if (d == nullptr || length == 0 || !WellFormed(d, 0, length, 1)) return r;

  size_t pos = 0;
  Element message;
  ReadElement(d, pos, length, message);  // cannot fail: checked above
  if (message.tag != kSequence) return r;

  Element parts[3];
  if (Children(d, message, parts, 3, nullptr) != 3) return r;
  const Element& version = parts[0];
  const Element& community = parts[1];
  const Element& pdu = parts[2];
  if (!IsOneByteInteger(version) || community.tag != kOctetString || (pdu.tag & 0xA0) != 0xA0) return r;

  Element fields[4];
  if (Children(d, pdu, fields, 4, nullptr) != 4) return r;
  if (!IsOneByteInteger(fields[0]) || !IsOneByteInteger(fields[1]) || !IsOneByteInteger(fields[2]) ||
      fields[3].tag != kSequence)
    return r;

  r.errorStatus = d[fields[1].begin];
  r.errorIndex = d[fields[2].begin];
  Element binding;
  r.bindings = Children(d, fields[3], &binding, 1, nullptr);
  if (r.errorStatus != 0 || r.errorIndex != 0) {
    r.status = ReplyStatus::kError;
    return r;
  }
  r.status = ReplyStatus::kNoReply;
  if (r.bindings != 1 || !IsConstructed(binding.tag)) return r;

  Element value;
  if (Children(d, binding, nullptr, 0, &value) == 0) return r;
  if (value.end - value.begin <= 1) return r;
  r.status = ReplyStatus::kReply;
  r.replyOffset = value.begin + 1;
  r.replyLength = value.end - value.begin - 1;
  return r;
}

}  // namespace snmp
