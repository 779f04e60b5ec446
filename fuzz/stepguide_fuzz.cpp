// Step guide resources of any bytes: parsed or refused, never read past.
#include <cstdint>
#include <vector>

#include "core/statuswindow/stepguide.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy so that any read past the resource is caught.
  std::vector<uint8_t> copy(data, data + size);
  auto guide = stepguide::Parse(copy.data(), copy.size());
  if (guide && (guide->pages.empty() || 2 + guide->pages.size() * stepguide::kPageRecordSize > size)) __builtin_trap();
  return 0;
}
