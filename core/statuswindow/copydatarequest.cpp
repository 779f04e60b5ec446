/*
 * Sorts a WM_COPYDATA job information block into refused, nothing, detail or add-job. The size and
 * layout are checked first, then the no-request byte, then a non-zero job id.
 */
#include "core/statuswindow/copydatarequest.h"

#include "foundation/jobinfoblock.h"

CCopyDataRequest ParseCopyDataRequest(const uint8_t* bytes, size_t size) {
  CCopyDataRequest request;
  if (bytes == nullptr || size < 4 || jobinfo::ReadTotalSize(bytes) == 0) return request;
  jobinfo::Block block;
  if (!jobinfo::Parse(bytes, size, block)) return request;
  if (block.DataContains(kCopyDataNoRequest)) {
    request.kind = CopyDataKind::kNothing;
    return request;
  }
  request.kind = CopyDataKind::kDetail;
  int32_t jobId = 0;
  // A valid block without a job id, or with id 0, still asks for the detail view.
  if (!block.EntryNumber(jobinfo::kTypeJobId, &jobId) || jobId == 0) return request;
  int32_t option = 0;
  if (!block.EntryNumber(jobinfo::kTypeOption, &option)) option = 0;
  request.kind = CopyDataKind::kAddJob;
  request.jobId = static_cast<uint32_t>(jobId);
  request.option = static_cast<uint32_t>(option);
  return request;
}
