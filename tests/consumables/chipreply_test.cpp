// The printer's cartridge information answer and the data file's entries of
// known cartridges: decoded within their bytes, or refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/consumables/chipreply.h"
#include "core/consumables/csicentry.h"

namespace {

// Every reply that should decode starts with this header. A cut header, or one that reads "@BDC
// ST", makes the decoder return -1.
const std::string kHeader = "@BDC PS\r\n";

// Decodes into slot `index` of a fresh pair; the result and the pair.
struct Decoded {
  // What the decoder returned: 1 when a reply decodes and -1 when it is refused.
  int result;
  // There are two records because the index picks slot 0 or 1. Index -1 and index 2 are refused,
  // which the bad-arguments test checks.
  CartridgeChipRecord records[2];
};
Decoded Decode(const std::string& reply, int index = 0) {
  // Value-initialised, so the slot that is not decoded keeps its default values, which the first
  // test reads as "not reported".
  Decoded d{};
  // An exact-size heap copy, so the decoder has nothing beyond the reply.
  std::vector<uint8_t> bytes(reply.begin(), reply.end());
  // An empty reply is passed as nullptr with size 0. The "empty" case therefore goes through the
  // null and zero-size refusal.
  d.result = AnalyzeInfomationData(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), d.records,
                                   index);
  return d;
}

// Byte fields take two hex digits (PDY:0A gives 10) and word fields take four (IC1:1234 gives
// 0x1234). Tags that are absent keep their not-reported markers, and the LOG text runs up to its
// ';'.
TEST(ChipReply, DecodesTheFieldsOfAGenuineCartridge) {
  // The 0x0C after the last ';' closes the reply. Without a closing byte the reply fails, as the
  // "no closing byte" case shows.
  const Decoded d = Decode(kHeader + "ii:01;PDY:0A;PDM:03;IC1:1234;LOG:SXGENUINE;\x0C");
  ASSERT_EQ(d.result, 1);
  const CartridgeChipRecord& r = d.records[0];
  EXPECT_EQ(r.version, 1);
  EXPECT_EQ(r.productionYear, 10);
  EXPECT_EQ(r.productionMonth, 3);
  EXPECT_EQ(r.ic1, 0x1234);
  EXPECT_EQ(r.ic2, kChipWordNotReported);
  EXPECT_EQ(r.ik1, kChipByteNotReported);
  EXPECT_EQ(r.makerText, "SXGENUINE");
  EXPECT_TRUE(IsGenuineMakerText(r.makerText));
  // The other cartridge's record is left alone.
  EXPECT_EQ(d.records[1].version, kChipByteNotReported);
}

// Tag names match in any letter case and in any order. Unknown bytes such as "xx " and "junk;" are
// passed over. Here 0xFF is the closing byte, and index 1 fills the second record.
TEST(ChipReply, TagsInAnyCaseAnyOrderAndSkippedBytes) {
  const Decoded d = Decode(kHeader + "II:02;xx ik2:7f;Ic2:ABCD;iK1:00;junk;log:Other Ink;pdm:0c;\xFF", 1);
  ASSERT_EQ(d.result, 1);
  const CartridgeChipRecord& r = d.records[1];
  EXPECT_EQ(r.version, 2);
  EXPECT_EQ(r.ik2, 0x7F);
  EXPECT_EQ(r.ic2, 0xABCD);
  EXPECT_EQ(r.ik1, 0);
  EXPECT_EQ(r.productionMonth, 12);
  EXPECT_EQ(r.productionYear, kChipByteNotReported);
  EXPECT_EQ(r.makerText, "Other Ink");
  EXPECT_FALSE(IsGenuineMakerText(r.makerText));
  // The genuine check compares text exactly, so lower case or a trailing space fails.
  EXPECT_FALSE(IsGenuineMakerText("sxgenuine"));  // case counts
  EXPECT_FALSE(IsGenuineMakerText("SXGENUINE "));
}

// A pair that is not hex leaves only its own field not reported. Decoding goes on, so PDM:05 still
// gives 5 and the result is 1.
TEST(ChipReply, ADigitPairThatIsNotHexLeavesItsFieldNotReported) {
  const Decoded d = Decode(kHeader + "ii:0G;PDY:Z1;IC1:12x4;PDM:05;\x0C");
  ASSERT_EQ(d.result, 1);
  EXPECT_EQ(d.records[0].version, kChipByteNotReported);
  EXPECT_EQ(d.records[0].productionYear, kChipByteNotReported);
  EXPECT_EQ(d.records[0].ic1, kChipWordNotReported);
  EXPECT_EQ(d.records[0].productionMonth, 5);
}

// Each case below must return -1. It covers a bad or cut header, no "ii" tag, and a value, ';' or
// closing byte that is missing or would be read past the end.
TEST(ChipReply, BrokenRepliesFail) {
  struct Case {
    const char* what;
    std::string reply;
  } cases[] = {
      {"empty", ""},
      {"header only", kHeader},
      {"header cut", "@BDC PS\r"},
      {"other header", "@BDC ST\r\nii:01;\x0C"},
      {"no answer tag", kHeader + "xx:01;\x0C"},
      {"version cut", kHeader + "ii:0"},
      {"no ; after the version", kHeader + "ii:01PDY:0A;\x0C"},
      {"nothing after the version", kHeader + "ii:01;"},
      {"no closing byte", kHeader + "ii:01;PDY:0A;"},
      {"digits past the end", kHeader + "ii:01;PDY:0"},
      {"word digits past the end", kHeader + "ii:01;IC1:123"},
      {"no ; after the digits", kHeader + "ii:01;PDY:0A\x0C"},
      {"; past the end", kHeader + "ii:01;IC2:1234"},
      {"maker text without ;", kHeader + "ii:01;LOG:SXGENUINE\x0C"},
      {"tag cut at the end", kHeader + "ii:01;PD"},
  };
  // The streamed label names the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(Decode(c.reply).result, -1) << c.what;
}

TEST(ChipReply, BadArgumentsFailAndOnlyAHeaderlessReplyKeepsTheRecord) {
  CartridgeChipRecord records[2];
  records[0].makerText = "kept";
  const std::string good = kHeader + "ii:01;\x0C";
  const auto* bytes = reinterpret_cast<const uint8_t*>(good.data());
  // A null buffer, a size of zero or less, an index outside 0..1 and a null record array are each
  // refused with -1.
  EXPECT_EQ(AnalyzeInfomationData(nullptr, 10, records, 0), -1);
  EXPECT_EQ(AnalyzeInfomationData(bytes, 0, records, 0), -1);
  EXPECT_EQ(AnalyzeInfomationData(bytes, -5, records, 0), -1);
  EXPECT_EQ(AnalyzeInfomationData(bytes, static_cast<int>(good.size()), records, -1), -1);
  EXPECT_EQ(AnalyzeInfomationData(bytes, static_cast<int>(good.size()), records, 2), -1);
  EXPECT_EQ(AnalyzeInfomationData(bytes, static_cast<int>(good.size()), nullptr, 0), -1);
  // A reply without the header fails before the record is touched, so "kept" survives.
  const std::string headerless = "ii:01;\x0C";
  EXPECT_EQ(AnalyzeInfomationData(reinterpret_cast<const uint8_t*>(headerless.data()),
                                  static_cast<int>(headerless.size()), records, 0),
            -1);
  EXPECT_EQ(records[0].makerText, "kept");
  // A later failure has reset it.
  const std::string cut = kHeader + "ii:01;PDY:0A;";
  // This reply passes the header and then lacks its closing byte. By that point the record has
  // already been reset, so makerText ends up empty.
  EXPECT_EQ(AnalyzeInfomationData(reinterpret_cast<const uint8_t*>(cut.data()), static_cast<int>(cut.size()),
                                  records, 0),
            -1);
  EXPECT_EQ(records[0].makerText, "");
}

// Hex text of a wide text, two digits per character code (below 0x100).
std::wstring Hex(const std::wstring& text) {
  // Each character gives its high nibble and then its low one; for example '4' (0x34) gives "34".
  // Only bits 0 to 7 are used, which is why codes must be below 0x100.
  static const wchar_t digits[] = L"0123456789ABCDEF";
  std::wstring hex;
  for (wchar_t c : text) {
    hex += digits[(c >> 4) & 0xF];
    hex += digits[c & 0xF];
  }
  return hex;
}

// A value is the hex of "ic1,ic2,name" with decimal codes. A code that is empty, not decimal or
// above 65535 becomes -1. The name keeps any later commas. With fewer than two commas the result
// is -1, -1 and an empty name. An odd last digit is dropped, and decoding stops at the first pair
// that is not hex.
TEST(CsicEntry, DecodesCodesAndName) {
  struct Case {
    std::wstring value;
    int32_t ic1, ic2;
    std::wstring name;
  } cases[] = {
      {Hex(L"4660,291,SX-10 Black"), 4660, 291, L"SX-10 Black"},
      {Hex(L"0,65535,Name, with comma"), 0, 65535, L"Name, with comma"},
      {Hex(L"65536,1,Too big"), -1, 1, L"Too big"},
      {Hex(L"12a,1,Not a number"), -1, 1, L"Not a number"},
      {Hex(L",,Empty codes"), -1, -1, L"Empty codes"},
      {Hex(L"1,2"), -1, -1, L""},                              // one comma: nothing
      {Hex(L"1,2,Cut") + L"4", 1, 2, L"Cut"},                  // odd last digit
      {Hex(L"1,2,Ab") + L"ZZ" + Hex(L"cd"), 1, 2, L"Ab"},      // stops at a pair that is no hex
      {L"", -1, -1, L""},
  };
  for (const Case& c : cases) {
    const CsicEntry e = DecodeCsicEntry(c.value);
    EXPECT_EQ(e.ic1, c.ic1) << c.value;
    EXPECT_EQ(e.ic2, c.ic2) << c.value;
    EXPECT_EQ(e.name, c.name) << c.value;
  }
  // 4660 is 0x1234 and 291 is 0x0123, so Matches compares the decoded decimal codes with the
  // chip's hex words.
  CsicEntry e = DecodeCsicEntry(Hex(L"4660,291,X"));
  EXPECT_TRUE(e.Matches(0x1234, 0x0123));
  EXPECT_FALSE(e.Matches(0x1234, 0x0124));
  // Not-reported chip codes never match an entry that failed to decode.
  EXPECT_FALSE(DecodeCsicEntry(Hex(L"x,y,Z")).Matches(kChipWordNotReported, kChipWordNotReported));
}

}  // namespace
