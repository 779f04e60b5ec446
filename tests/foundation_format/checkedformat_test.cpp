// Templates from outside the program filled with arguments of known kinds: a
// conversion that does not fit its argument makes the template count as
// missing instead of reading something it was not given.
#include <gtest/gtest.h>

#include <string>

#include "foundation/checkedformat.h"

namespace {

TEST(CheckedFormat, FittingTemplatesAreFilled) {
  struct Case {
    const wchar_t* templ;
    const wchar_t* expected;
  } cases[] = {
      {L"%d/%d", L"10/3"},
      {L"20%02d-%02i", L"2010-03"},
      {L"%3u|%-3d", L" 10|3  "},
      {L"%+d %d", L"+10 3"},
      {L"100%% at %d", L"100% at 10"},
      {L"only %d", L"only 10"},  // fewer conversions than arguments
      {L"none", L"none"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    std::wstring out = L"old";
    EXPECT_TRUE(FormatChecked(c.templ, {FormatArg::Int(10), FormatArg::Int(3)}, out)) << c.templ;
    EXPECT_EQ(out, c.expected) << c.templ;
  }
  std::wstring link;
  EXPECT_TRUE(FormatChecked(L"https://shop/?m=%s&i=%.3ls&s=%5s", {FormatArg::Text(L"SX-100"), FormatArg::Text(L"BKINK"),
                                                                  FormatArg::Text(L"42")},
                            link));
  EXPECT_EQ(link, L"https://shop/?m=SX-100&i=BKI&s=   42");
}

TEST(CheckedFormat, MisfitTemplatesCountAsMissing) {
  for (const wchar_t* templ : {L"%s/%d", L"%d/%d/%d", L"%n", L"%*d", L"%ld", L"%x", L"%f", L"%p", L"50%",
                               L"%1000d", L"%.1000d", L"%I64d", L"%c"}) {
    std::wstring out = L"old";
    EXPECT_FALSE(FormatChecked(templ, {FormatArg::Int(10), FormatArg::Int(3)}, out)) << templ;
    EXPECT_EQ(out, L"") << templ;
  }
  std::wstring out;
  EXPECT_FALSE(FormatChecked(L"%d", {FormatArg::Text(L"x")}, out));
  EXPECT_FALSE(FormatChecked(L"%s", {}, out));
}

}  // namespace
