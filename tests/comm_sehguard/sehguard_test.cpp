// The exception guard must turn a real access violation into a result,
// any number of times, and leave exceptions handled further in alone.
#include <gtest/gtest.h>

#include "core/comm/sehguard.h"

namespace {

// Kept out of line so the null store happens inside a separate call made from the guarded lambda;
// with a null target the return of 7 is never reached.
__attribute__((noinline)) int WriteThroughNull(volatile int* target) {
  *target = 1;
  return 7;
}

// Pointer to volatile int, so the store through it is a volatile access and is not dropped; it is
// null for every test.
volatile int* g_null = nullptr;

TEST(SehGuard, NormalCallReturnsItsResult) {
  auto result = seh::Guarded([] { return 42; });
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(42, *result);
}

// Two hundred rounds show the guard can be entered again after each fault and that
// LastExceptionCode reports the access violation every time.
TEST(SehGuard, AccessViolationBecomesNoResultRepeatedly) {
  for (int i = 0; i < 200; ++i) {
    auto result = seh::Guarded([] { return WriteThroughNull(g_null); });
    ASSERT_FALSE(result.has_value()) << "round " << i;
    EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), seh::LastExceptionCode());
  }
  // The thread keeps working normally afterwards.
  EXPECT_EQ(3, *seh::Guarded([] { return 3; }));
}

// The inner guard takes the fault and yields no value, so the lambda returns 2 and the outer guard
// sees a normal return.
TEST(SehGuard, InnerHandlerWinsOverOuterGuard) {
  auto outer = seh::Guarded([] {
    auto inner = seh::Guarded([] { return WriteThroughNull(g_null); });
    return inner.has_value() ? 1 : 2;
  });
  ASSERT_TRUE(outer.has_value());
  EXPECT_EQ(2, *outer);
}

// Exit code 0 means caught with the raised code, 1 a returned value, 2 another code; 99 is preset
// so a failed GetExitCodeThread shows up.
TEST(SehGuard, RaisedExceptionIsCaughtOnOtherThreads) {
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void*) -> DWORD {
        auto result = seh::Guarded([] {
          RaiseException(0xE0001234, 0, 0, nullptr);
          return 0;
        });
        return result.has_value() ? 1 : (seh::LastExceptionCode() == 0xE0001234 ? 0 : 2);
      },
      nullptr, 0, nullptr);
  ASSERT_NE(nullptr, thread);
  WaitForSingleObject(thread, INFINITE);
  DWORD code = 99;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  EXPECT_EQ(0u, code);
}

TEST(SehGuard, VoidCallsReportWhetherTheyReturned) {
  EXPECT_TRUE(seh::GuardedVoid([] {}));
  EXPECT_FALSE(seh::GuardedVoid([] { WriteThroughNull(g_null); }));
}

}  // namespace
