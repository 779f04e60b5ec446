// WM_COPYDATA blocks of any bytes, as another process may send them to the
// status window: a request or a refusal, never a read past the block.
#include <cstdint>
#include <vector>

#include "core/statuswindow/copydatarequest.cpp"
#include "foundation/jobinfoblock.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy so that any read past the block is caught.
  std::vector<uint8_t> copy(data, data + size);
  const CCopyDataRequest request = ParseCopyDataRequest(copy.data(), copy.size());
  if (request.kind == CopyDataKind::kAddJob && request.jobId == 0) __builtin_trap();
  return 0;
}
