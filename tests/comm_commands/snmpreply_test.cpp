// The SNMP reply parser on hand-built responses: what it takes, what it
// refuses, and that a refused packet is never read past its end.
#include "core/comm/snmpreply.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/comm_commands/test_util.h"

namespace {

using cmdtest::Bytes;
using cmdtest::Cat;
using cmdtest::FromHex;
using cmdtest::Hex;
using cmdtest::Text;
using cmdtest::Tlv;
using snmp::ReplyStatus;

const Bytes kOid = FromHex("2B 06 01 04 01 FF 7F 01 02 02 2C 01 01 02 01 70 65 01 00 01");
// These are INTEGER 1 and INTEGER 0, each with one content byte. They serve as the default
// request-id and as the version, error-status and error-index.
const Bytes kOne = FromHex("02 01 01");
const Bytes kZero = FromHex("02 01 00");

// lengthBytes is passed down to each TLV, so the long-form cases encode every length with that
// many bytes. 0 is the default used by the short-length cases.
Bytes Binding(const Bytes& value, int lengthBytes = 0) {
  return Tlv(0x30, Cat({Tlv(0x06, kOid, lengthBytes), value}), lengthBytes);
}
Bytes OctetValue(const Bytes& content, int lengthBytes = 0) { return Tlv(0x04, content, lengthBytes); }

// A GetResponse: version 0, "public", the given PDU fields and bindings.
Bytes Response(const Bytes& bindings, const Bytes& requestId = kOne, const Bytes& errorStatus = kZero,
               const Bytes& errorIndex = kZero, int lengthBytes = 0, uint8_t pduTag = 0xA2) {
  // The message is built from the inside out. The message SEQUENCE holds the version, the
  // community and the PDU, and the PDU holds the request-id, error-status, error-index and binding
  // list. pduTag lets a case use a tag other than A2.
  Bytes pdu = Tlv(pduTag, Cat({requestId, errorStatus, errorIndex, Tlv(0x30, bindings, lengthBytes)}), lengthBytes);
  return Tlv(0x30, Cat({kZero, Tlv(0x04, Text("public")), pdu}), lengthBytes);
}

// The leading 0x00 is the byte the parser drops, so this value yields the reply "pe:01:".
const Bytes kPeValue = OctetValue(Cat({Bytes{0x00}, Text("pe:01:")}));
const Bytes kGood = Response(Binding(kPeValue));

// Parses a heap copy of exactly the packet's size, so reading past it is a
// fault under a checking allocator and never lands on neighbouring test data.
snmp::ReplyResult Parse(const Bytes& packet, Bytes* reply = nullptr) {
  // At least one byte is allocated, so an empty packet still has a buffer, while the parser is
  // told the true size of 0.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[packet.size() ? packet.size() : 1]);
  std::copy(packet.begin(), packet.end(), copy.get());
  snmp::ReplyResult r = snmp::ParseSnmpReply(copy.get(), packet.size());
  if (reply) {
    reply->clear();
    if (r.status == ReplyStatus::kReply) {
      // A reply span that reaches past the packet fails here, before its bytes are copied.
      EXPECT_LE(r.replyOffset + r.replyLength, packet.size());
      reply->assign(copy.get() + r.replyOffset, copy.get() + r.replyOffset + r.replyLength);
    }
  }
  return r;
}

// The value's first content byte is dropped. For the constructed value 30 03 02 01 07 the content
// is 02 01 07, so the reply is 01 07. Bytes after the message are ignored when they form an
// element, as 00 00 does.
TEST(SnmpReply, TakesTheValueWithoutItsFirstByte) {
  struct Case {
    const char* what;
    Bytes packet;
    std::string reply;
  } cases[] = {
      {"short lengths", kGood, "pe:01:"},
      {"long form with 1 length byte", Response(Binding(OctetValue(Cat({Bytes{0}, Text("ok")}), 1), 1), kOne, kZero, kZero, 1), "ok"},
      {"long form with 2 length bytes", Response(Binding(OctetValue(Cat({Bytes{0}, Text("ok")}), 2), 2), kOne, kZero, kZero, 2), "ok"},
      {"long form with 4 length bytes", Response(Binding(OctetValue(Cat({Bytes{0}, Text("ok")}), 4), 4), kOne, kZero, kZero, 4), "ok"},
      {"a 300-byte reply", Response(Binding(OctetValue(Cat({Bytes{0}, Bytes(300, 'r')})))), std::string(300, 'r')},
      {"any PDU tag with bits A0", Response(Binding(kPeValue), kOne, kZero, kZero, 0, 0xA0), "pe:01:"},
      {"a constructed value, content as it stands",
       Response(Binding(Tlv(0x30, FromHex("02 01 07")))), std::string("\x01\x07", 2)},
      {"well-formed bytes after the message", Cat({kGood, FromHex("00 00")}), "pe:01:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes reply;
    snmp::ReplyResult r = Parse(c.packet, &reply);
    ASSERT_EQ(r.status, ReplyStatus::kReply) << Hex(c.packet);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), c.reply);
    EXPECT_EQ(r.bindings, 1u);
  }
}

// Each of these packets parses but gives no reply. That covers a value holding only the dropped
// byte, a NULL, and anything but one constructed binding with content. A nonzero error-status or
// error-index gives kError, even next to a value.
TEST(SnmpReply, ParsedWithoutAReply) {
  const Bytes two = Cat({Binding(kPeValue), Binding(kPeValue)});
  struct Case {
    const char* what;
    Bytes packet;
    ReplyStatus status;
    uint8_t errorStatus, errorIndex;
    size_t bindings;
  } cases[] = {
      {"one-byte value", Response(Binding(OctetValue({0x00}))), ReplyStatus::kNoReply, 0, 0, 1},
      {"NULL value", Response(Binding(FromHex("05 00"))), ReplyStatus::kNoReply, 0, 0, 1},
      {"two bindings", Response(two), ReplyStatus::kNoReply, 0, 0, 2},
      {"no binding", Response({}), ReplyStatus::kNoReply, 0, 0, 0},
      {"a binding that is not constructed", Response(kPeValue), ReplyStatus::kNoReply, 0, 0, 1},
      {"an empty binding", Response(Tlv(0x30, {})), ReplyStatus::kNoReply, 0, 0, 1},
      {"noSuchName", Response(Binding(FromHex("05 00")), kOne, FromHex("02 01 02"), FromHex("02 01 01")),
       ReplyStatus::kError, 2, 1, 1},
      {"error-status with a value", Response(Binding(kPeValue), kOne, FromHex("02 01 05"), kZero),
       ReplyStatus::kError, 5, 0, 1},
      {"error-index alone", Response(Binding(kPeValue), kOne, kZero, FromHex("02 01 03")), ReplyStatus::kError, 0,
       3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    snmp::ReplyResult r = Parse(c.packet);
    EXPECT_EQ(r.status, c.status) << Hex(c.packet);
    EXPECT_EQ(r.errorStatus, c.errorStatus);
    EXPECT_EQ(r.errorIndex, c.errorIndex);
    EXPECT_EQ(r.bindings, c.bindings);
  }
}

TEST(SnmpReply, RefusesWhatIsNotTheMessageLayout) {
  // A value nested 40 levels deep.
  Bytes deep = kPeValue;
  // Forty SEQUENCE wrappers go past the parser's nesting bound.
  for (int i = 0; i < 40; ++i) deep = Tlv(0x30, deep);
  Bytes indefinite = kGood;
  // 0x80 in the outer length byte is the indefinite length.
  indefinite[1] = 0x80;
  // Five length bytes (0x85) is one more than the four that the long-form cases use.
  Bytes fiveLengthBytes = Cat({Bytes{0x30, 0x85, 0, 0, 0, 0, static_cast<uint8_t>(kGood.size() - 2)},
                               Bytes(kGood.begin() + 2, kGood.end())});
  Bytes innerPastParent = kGood;
  // The value is the last element, so this index is its length byte. Raising it makes the value
  // claim one byte more than its enclosing elements hold.
  innerPastParent[innerPastParent.size() - kPeValue.size() + 1] += 1;  // the value claims one byte more

  const Bytes noList = Tlv(0xA2, Cat({kOne, kZero, kZero}));
  const Bytes setList = Tlv(0xA2, Cat({kOne, kZero, kZero, Tlv(0x31, Binding(kPeValue))}));
  const Bytes emptyPdu = Tlv(0xA2, Cat({kOne, kZero, kZero, Tlv(0x30, {})}));
  const Bytes community = Tlv(0x04, Text("public"));
  const std::vector<Bytes> cases = {
      Response(Binding(kPeValue), FromHex("02 02 00 01")),          // request-id in two bytes
      Response(Binding(kPeValue), kOne, FromHex("02 02 00 00")),    // error-status in two bytes
      Response(Binding(kPeValue), kOne, kZero, FromHex("02 00")),   // empty error-index
      Response(Binding(kPeValue), FromHex("04 01 01")),             // request-id not an INTEGER
      Tlv(0x30, Cat({FromHex("02 02 00 00"), community, emptyPdu})),  // version in two bytes
      Tlv(0x30, Cat({kZero, community})),                           // no PDU
      Tlv(0x30, Cat({kZero, community, emptyPdu, kZero})),          // an element after the PDU
      Tlv(0x30, Cat({kZero, community, Tlv(0x82, {})})),            // PDU tag without both A0 bits
      Tlv(0x30, Cat({kZero, community, noList})),                   // no variable-binding list
      Tlv(0x30, Cat({kZero, community, setList})),                  // list that is not a SEQUENCE
      Tlv(0x31, Bytes(kGood.begin() + 2, kGood.end())),             // message not a SEQUENCE
      Response(Binding(deep)),                                      // nested past the bound
      indefinite,                                                   // length 0x80
      fiveLengthBytes,                                              // length 0x85
      innerPastParent,
      Cat({kGood, FromHex("00")}),                                  // a trailing byte that is no element
      Bytes{},
  };
  int index = 0;
  for (const Bytes& c : cases) {
    SCOPED_TRACE(index++);
    EXPECT_EQ(Parse(c).status, ReplyStatus::kMalformed) << Hex(c);
  }
}

// Every prefix, from empty up to one byte short of the whole packet, must be refused, and each cut
// packet is parsed from its own exact-size heap copy.
TEST(SnmpReply, EveryTruncationIsRefused) {
  const Bytes packet = Response(Binding(OctetValue(Cat({Bytes{0}, Bytes(200, 'x')}))));
  for (size_t n = 0; n < packet.size(); ++n) {
    Bytes cut(packet.begin(), packet.begin() + n);
    ASSERT_EQ(Parse(cut).status, ReplyStatus::kMalformed) << n;
  }
}

}  // namespace
