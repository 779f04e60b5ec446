// The ink ordering texts that come from outside: the driver's "BorderLine",
// the ordering program's level, notify and ink code lists and order mode,
// and the driver's custom message templates. The input is UTF-16LE.
//
// Checked on every input:
//   - at most two cartridges come out of any list, each value in its range
//     (levels 0-255, codes 0-99);
//   - border lines are taken only as four numbers 0-100, and a failed parse
//     leaves the lines untouched;
//   - a template reads nothing beyond the arguments given: filling it with
//     none gives the text of a filling with empty arguments, and the output
//     never exceeds its cap.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/inkorder/inkordertext.cpp"
#include "core/status/resourcepattern.cpp"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::wstring text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));

  BorderLines lines = {1, 2, 3, 4};
  if (ParseBorderLines(text, lines)) {
    for (int line : lines) Check(line >= 0 && line <= kMaxBorderLine);
  } else {
    Check(lines == BorderLines{1, 2, 3, 4});
  }

  const CartridgeValues levels = ParseInkRemainText(text);
  Check(levels.count <= kOrderCartridges && levels.count <= text.size() / 2);
  for (size_t i = 0; i < levels.count; ++i) Check(levels.value[i] >= 0 && levels.value[i] <= 255);
  const CartridgeValues codes = ParseTwoDigitCodes(text);
  Check(codes.count <= kOrderCartridges);
  for (size_t i = 0; i < codes.count; ++i) Check(codes.value[i] >= 0 && codes.value[i] <= 99);
  if (auto type = OrderTypeFromText(text)) Check(OrderTypeText(static_cast<int32_t>(*type)) == text);

  const std::wstring empty[4];
  const std::wstring none = FillResourcePattern(text, nullptr, 0, 512);
  Check(none == FillResourcePattern(text, empty, 4, 512));
  Check(none.size() <= 512);
  const std::wstring args[2] = {L"A", L"B"};
  Check(FillResourcePattern(text, args, 2, 300).size() <= 300);
  return 0;
}
