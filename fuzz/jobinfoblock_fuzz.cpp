// Job information blocks of any bytes: parsed or refused, never read past.
#include <cstdint>
#include <vector>

#include "foundation/jobinfoblock.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy so that any read past the block is caught.
  std::vector<uint8_t> copy(data, data + size);
  jobinfo::Block block;
  if (!jobinfo::Parse(copy.data(), copy.size(), block)) return 0;
  block.DataContains(jobinfo::kDataPrintToFile);
  int32_t value = 0;
  block.EntryNumber(jobinfo::kTypeJobId, &value);
  block.EntryNumber(jobinfo::kTypeOption, &value);
  return 0;
}
