// The job record the status window last took from its progress meter, and
// whether it holds a job at all. The window copies it whole under the
// meter's lock; the views draw from the copy.
#pragma once
#include "core/progress/pmjobrecord.h"

struct CProgressInfo {
  bool valid = false;
  CPMJobRecord record;
};
