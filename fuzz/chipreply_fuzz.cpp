// Cartridge information answers, "CSIC" entries of a model data file and
// templates from a driver's libraries, of any bytes and any length: decoded
// or refused without a sanitizer report.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/consumables/chipreply.cpp"
#include "core/consumables/csicentry.cpp"
#include "foundation/checkedformat.cpp"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size heap copy, so a read past the end is caught.
  std::vector<uint8_t> reply(data, data + size);
  CartridgeChipRecord records[2];
  const int index = static_cast<int>(size & 1);  // both records, by the length
  const int result = AnalyzeInfomationData(reply.data(), static_cast<int>(reply.size()), records, index);
  Check(result == 1 || result == -1);
  Check(records[index].makerText.size() <= size);
  Check(records[1 - index].makerText.empty());

  // The same bytes as UTF-16 text: a data file value and a template.
  std::wstring text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | data[i + 1] << 8));
  const CsicEntry entry = DecodeCsicEntry(text);
  Check(entry.ic1 >= -1 && entry.ic1 <= 0xFFFF && entry.ic2 >= -1 && entry.ic2 <= 0xFFFF);
  Check(entry.name.size() <= text.size() / 2);
  std::wstring out;
  if (!FormatChecked(text, {FormatArg::Int(static_cast<long long>(size)), FormatArg::Text(L"text")}, out))
    Check(out.empty());
  return 0;
}
