/*
 * Polls a condition every 10 ms, with one final check at the deadline deciding the result.
 */
#include "wait_until.h"

namespace stmtest {

bool WaitUntil(const std::function<bool()>& done, DWORD limitMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    if (GetTickCount() - start >= limitMs) return done();
    Sleep(10);
  }
}

}  // namespace stmtest
