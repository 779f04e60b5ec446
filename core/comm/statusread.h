// One status reply read the size-then-fill way, shared by the status
// threads, which each turn the outcome into their own results.
#pragma once
#include <windows.h>

#include <vector>

#include "core/comm/qvapi.h"

struct CStatusRead {
  enum Step {
    kSize,   // the size call ended it: result 0 (no status yet) or the library's failure
    kAlloc,  // no memory for the reply, or a size no status reply has
    kFill,   // the read call ended it: result 0 or the library's failure
    kDone,   // the reply is read
  };
  Step step;
  int result;
};

// Asks for the size, allocates size + 1 zeroed bytes and reads; on kDone
// `reply` holds the reply (never longer than the size announced).
CStatusRead ReadStatusReply(CQvApi& api, int handle, std::vector<BYTE>& reply);
