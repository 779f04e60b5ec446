/*
 * Reads one status reply in two library calls: a call without a buffer learns the size, and a
 * second fills a zeroed buffer one byte larger. No more than the announced size is ever copied
 * out.
 */
#include "core/comm/statusread.h"

#include <algorithm>
#include <new>

#include "foundation/diaglog.h"
#include "foundation/settings.h"  // kMaxStatusBytes

CStatusRead ReadStatusReply(CQvApi& api, int handle, std::vector<BYTE>& reply) {
  CTraceScope trace(L"ReadStatusReply");
  reply.clear();
  int size = 0;
  int result = api.QvGetStatus(handle, nullptr, &size);
  // kNeedBuffer is the only negative result that means a size came back.
  if (result == 0 || (result < 0 && result != qvapi::kNeedBuffer)) return {CStatusRead::kSize, result};
  if (size <= 0) return {CStatusRead::kSize, 0};
  if (static_cast<DWORD>(size) > kMaxStatusBytes) {
    trace.Write(L"Error : reply size %d\n", size);
    return {CStatusRead::kAlloc, -2};
  }
  std::vector<BYTE> buffer;
  try {
    buffer.assign(static_cast<size_t>(size) + 1, 0);
  } catch (const std::bad_alloc&) {
    trace.Write(L"Error : no memory for %d bytes\n", size);
    return {CStatusRead::kAlloc, -2};
  }
  int length = size;
  result = api.QvGetStatus(handle, buffer.data(), &length);
  if (result <= 0) return {CStatusRead::kFill, result};
  // The library reports the length both ways; a value beyond the buffer is
  // not believed.
  if (length <= 0 || length > size) length = std::min(result, size);
  // Example: size 40, reported length 0 and result 32 keep 32 bytes.
  reply.assign(buffer.begin(), buffer.begin() + length);
  return {CStatusRead::kDone, length};
}
