// Status replies of both reply formats: the binary and text forms of format 1
// and the tagged form of format 2, decoded and classified. Any input must
// decode or be refused without a sanitizer report, and a decoded record must
// stay within its own limits.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>

#include "core/status/statusclass.cpp"
#include "core/status/statusreply.cpp"
#include "core/status/statustables.cpp"

// The trace log is Windows-only; here tracing is silent.
CStatusTrace::CStatusTrace(const wchar_t*) {}
CStatusTrace::~CStatusTrace() {}
void CStatusTrace::Write(const wchar_t*, ...) {}
void CStatusTrace::Dump(const void*, int, const wchar_t*) {}

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool ValidRemaining(uint8_t v) {
  return v <= 100 || v == kInkRemainNotAvailable || v == kInkRemainReplace || v == kInkRemainCheck ||
         v == kInkRemainNotGenuine;
}

void CheckRecord(const StatusBuff& r) {
  Check(r.inkCount <= kStatusInkSlots);
  Check(r.inkIdCount <= kStatusInkIds);
  Check(r.warningCount <= kStatusWarnings);
  for (size_t i = 0; i < r.inkCount; ++i) Check(ValidRemaining(r.inkRemaining[i]));
  Check(r.reserved1 == 0xFFFF && r.reserved4 == 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int length = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
  StatusBuff record;
  CStatusInfo::ConvertStatusInfo(record, data, length);
  CheckRecord(record);

  CStatusInfo info;
  info.SetInkColorNum(size > 0 ? data[0] % 10 : 4);
  StatusClassResult result;
  for (uint32_t channel : {0x10000005u, 0x10010003u, 0x02000001u}) {
    const bool remote = size > 1 && (data[1] & 1);
    const bool network = size > 1 && (data[1] & 2);
    if (info.ClassifyStatus(channel, data, length, 0, remote, network, result)) {
      Check(result.rowIndex >= 0 && static_cast<size_t>(result.rowIndex) < kStatusInfoRows);
      Check(result.category.key == result.row.categoryKey);
      if (result.recordPresent) CheckRecord(result.record);
    }
  }
  return 0;
}
