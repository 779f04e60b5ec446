// Ink status messages that name the affected cartridges.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/consumables/inkmessage.h"
#include "core/status/statusinfo.h"
#include "tests/consumables/inkdriver_fixture.h"

namespace {

using inktest::InkDriver;
using inktest::kInkPrinter;

// The default kinds 1 and 3 are those of the sample's black and colour rows.
CInkMessageFacts Facts(int32_t message, uint64_t ink, uint64_t warn, uint16_t kind0 = 1, uint16_t kind1 = 3) {
  CInkMessageFacts f;
  f.messageId = message;
  f.inkStateBits = ink;
  f.warningBits = warn;
  f.slotKind[0] = kind0;
  f.slotKind[1] = kind1;
  return f;
}

TEST(InkMessageSlots, EachMessageReadsItsOwnBits) {
  // The result is a bit mask of slots: bit 0 for the black slot, bit 1 for the colour slot.
  constexpr unsigned B = 1, C = 2, BOTH = 3, NONE = 0;
  struct Case {
    int32_t message;
    uint64_t ink;
    uint64_t warn;
    unsigned slots;
  } cases[] = {
      {3024, 0x0808, 0, BOTH},       // both to check: both, with bits 0-2 and 8-10 clear
      {3029, 0x0008, 0, NONE},       // one check bit alone names nothing
      {3032, 0x0004, 0, B},
      {3047, 0x0200, 0, C},
      {3024, 0x0101, 0x33, BOTH},
      {3026, 0x0010, 0, B},          // bits 1-4
      {3026, 0x0001, 0, NONE},
      {3026, 0x1000, 0, C},          // bits 9-12
      {3051, 0, 0x01, B},
      {3051, 0xFFFF, 0x02, NONE},    // ink bits do not count for warnings
      {3051, 0, 0x10, C},
      {3052, 0, 0x22, BOTH},
      {3052, 0, 0x11, NONE},
      {3123, 0x0010, 0, B},
      {3123, 0x1008, 0, C},
      {3006, 0xFFFF, 0xFFFF, NONE},  // not an ink message
  };
  // Example: 3051 names the black slot from warning bit 0 and the colour slot from bit 4, so 0x10
  // gives C. 3052 uses bits 1 and 5, so 0x22 gives both while 0x11 gives none.
  for (const Case& c : cases)
    EXPECT_EQ(c.slots, AffectedCartridgeSlots(Facts(c.message, c.ink, c.warn))) << c.message << " " << c.ink;
}

// The first %s or %ls takes the argument and %% becomes %. Other conversions, a later %s, a
// trailing % and a bare %l all stay as text.
TEST(InkMessageTemplate, OnlyTheFirstStringConversionTakesTheArgument) {
  struct Case {
    const wchar_t* templ;
    const wchar_t* expected;
  } cases[] = {
      {L"Out:\r\n%s", L"Out:\r\nARG"},
      {L"%ls!", L"ARG!"},
      {L"100%% %s %s", L"100% ARG %s"},
      {L"%d %n %x %s", L"%d %n %x ARG"},
      {L"no argument", L"no argument"},
      {L"ends in %", L"ends in %"},
      {L"%l", L"%l"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, FormatInkTemplate(c.templ, L"ARG")) << c.templ;
}

class InkMessageTest : public ::testing::Test {
 protected:
  // The tests run against the shared driver, so the sample data file is restored before each one.
  void SetUp() override {
    ASSERT_TRUE(InkDriver().Ok());
    ASSERT_NE(nullptr, inktest::SampleStrings());
    InkDriver().WriteDataFile(InkDriver().SampleDataFile());
  }
  std::wstring Compose(const CInkMessageFacts& facts, HMODULE module = inktest::SampleStrings()) {
    // out starts as "stale" to show that ComposeInkMessage replaces the text rather than appending
    // to it; the returned count must equal the length.
    std::wstring out = L"stale";
    int n = ComposeInkMessage(facts, kInkPrinter, module, out);
    EXPECT_EQ(static_cast<int>(out.size()), n);
    return out;
  }
};

TEST_F(InkMessageTest, AffectedCartridgesAreListedOnePerLine) {
  // The message string becomes the first line, followed by one "name: codes" line for each slot
  // the bits name, black before colour.
  EXPECT_EQ(L"Ink is out. Replace the following ink cartridge:\r\nBlack ink cartridge: SXI-10BK/SXI-11BK\r\n",
            Compose(Facts(3024, 0x01, 0)));
  EXPECT_EQ(L"Ink is out. Replace the following ink cartridge:\r\n"
            L"Black ink cartridge: SXI-10BK/SXI-11BK\r\nColor ink cartridge: SXI-10CL/SXI-11CL\r\n",
            Compose(Facts(3024, 0x0808, 0)));
  EXPECT_EQ(L"Ink is low. Prepare a new ink cartridge:\r\nColor ink cartridge: SXI-10CL/SXI-11CL\r\n",
            Compose(Facts(3051, 0, 0x10)));
}

TEST_F(InkMessageTest, CartridgesThatCannotBeNamedAreLeftOut) {
  const std::wstring bare = L"A non-genuine ink cartridge is installed:\r\n";
  // Kinds matching no row (the colour slot reporting the black kind).
  EXPECT_EQ(bare, Compose(Facts(3123, 0x1010, 0, 7, 1)));
  // No codes in the data file for the black key.
  InkDriver().WriteDataFile("[InkInfo]\r\nCL=Z-1\r\n");
  // This data file has an InkInfo section only; the black line is dropped and the colour line is
  // kept.
  EXPECT_EQ(bare + L"Color ink cartridge: Z-1\r\n", Compose(Facts(3123, 0x1010, 0)));
  // The printer cannot be read at all.
  std::wstring out;
  // An unknown printer does not fail the message; the header is still produced.
  ComposeInkMessage(Facts(3123, 0x1010, 0), L"No Such Printer", inktest::SampleStrings(), out);
  EXPECT_EQ(bare, out);
}

TEST_F(InkMessageTest, OtherMessagesAndMissingStrings) {
  // 31400 is not an ink message: its string is returned as loaded, and the bits are ignored.
  EXPECT_EQ(L"Black", Compose(Facts(31400, 0xFFFF, 0xFFFF)));  // loaded as it stands
  // Without the string, an ink message and a plain message both give empty text, as does a
  // negative id.
  EXPECT_EQ(L"", Compose(Facts(3024, 0x01, 0), inktest::NoStrings()));
  EXPECT_EQ(L"", Compose(Facts(31400, 0, 0), inktest::NoStrings()));
  EXPECT_EQ(L"", Compose(Facts(-5, 0, 0)));
}

TEST_F(InkMessageTest, FactsComeFromThePrinterStatusObject) {
  // Status 0, error 0x05, black slot (ink code 1) empty: status 2, short
  // message 3024.
  const uint8_t reply[] = {'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n', 15, 0,
                           0x01, 0x01, 0x00, 0x02, 0x01, 0x05,
                           0x0F, 0x07, 0x03, 0x01, 0x00, 0x00, 0x03, 0x00, 0x40};
  CStatusInfo info;
  std::unique_ptr<CPrinterStatus> status(
      info.CreateStatusObject(kChannelLocalStatus, reply, sizeof(reply), 0, 0, false));
  ASSERT_NE(nullptr, status);
  // InkMessageFactsOf fills the message id and both slot kinds from the status; the text composed
  // from them matches the one built by hand from Facts(3024, 0x01, 0).
  CInkMessageFacts facts = InkMessageFactsOf(*status);
  EXPECT_EQ(3024, facts.messageId);
  EXPECT_EQ(1, facts.slotKind[0]);
  EXPECT_EQ(3, facts.slotKind[1]);
  EXPECT_EQ(L"Ink is out. Replace the following ink cartridge:\r\nBlack ink cartridge: SXI-10BK/SXI-11BK\r\n",
            Compose(facts));
}

}  // namespace
