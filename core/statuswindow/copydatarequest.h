// What another instance asks of an open status window in a WM_COPYDATA
// block (the job information block of foundation/jobinfoblock.h): nothing,
// the detail view, or following a print job. Platform-neutral, so the same
// code builds into the fuzz target.
//
//   CCopyDataRequest request = ParseCopyDataRequest(bytes, cbData);
//   switch (request.kind) {
//     case CopyDataKind::kAddJob: send WM_USERADDJOB(request.option, request.jobId); break;
//     case CopyDataKind::kDetail: send WM_USERDETAIL; break;
//     default: break;   // refused, or nothing requested
//   }
//
// Another instance builds its block with jobinfo::BuildJobBlock.
//
// A block whose total size is 0 or larger than the bytes received, or any
// of whose parts lies outside it, is refused as a whole.
#pragma once
#include <cstddef>
#include <cstdint>

enum class CopyDataKind { kRefused, kNothing, kDetail, kAddJob };

// Data area byte that asks for nothing.
inline constexpr uint8_t kCopyDataNoRequest = 8;

struct CCopyDataRequest {
  CopyDataKind kind = CopyDataKind::kRefused;
  uint32_t jobId = 0;   // kAddJob: never 0
  uint32_t option = 0;  // kAddJob: the job's option (0 when absent or not a number)
};

CCopyDataRequest ParseCopyDataRequest(const uint8_t* bytes, size_t size);
