// Reading a network printer's answer to an SNMP-framed command: a BER-encoded
// SNMPv1 response whose one variable binding carries the command's reply in
// its value, after one leading byte.
//
// Platform-neutral (no windows.h) and bounded: any bytes of any length are
// parsed or refused without reading past them or nesting without limit.
#pragma once
#include <cstddef>
#include <cstdint>

namespace snmp {

// Constructed elements nest at most this deep (the message itself is level 1;
// a well-formed answer needs 5). Deeper packets are refused.
inline constexpr int kMaxNesting = 32;

enum class ReplyStatus {
  kMalformed,  // not BER, or not the message layout below
  kError,      // parsed, with a non-zero error-status or error-index
  kNoReply,    // parsed without error, but no single binding or a value of <= 1 byte
  kReply,      // the reply is data[replyOffset .. replyOffset + replyLength)
};

struct ReplyResult {
  ReplyStatus status = ReplyStatus::kMalformed;
  // The PDU's one-byte error-status and error-index (not kMalformed).
  uint8_t errorStatus = 0;
  uint8_t errorIndex = 0;
  // Number of variable bindings (not kMalformed).
  size_t bindings = 0;
  size_t replyOffset = 0;
  size_t replyLength = 0;
};

// Parses length bytes as BER: a tag byte; a short-form length, or 0x81..0x84
// followed by that many length bytes (0x80 and 0x85 upward are refused); the
// content of 0x30 and of every tag with both bits 0xA0 set is itself a list
// of elements; an element that runs past its parent is refused.
// The packet's first element must be a SEQUENCE of exactly: INTEGER version
// (1 content byte), OCTET STRING community, and a PDU (tag with bits 0xA0)
// holding exactly INTEGER request-id, error-status and error-index (1 content
// byte each) and a SEQUENCE of variable bindings. With one binding, its last
// element is the value; a value of more than 1 content byte gives the reply,
// which is that content without its first byte.
ReplyResult ParseSnmpReply(const uint8_t* data, size_t length);

}  // namespace snmp
