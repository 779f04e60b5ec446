// The scoped owners release what they hold on every path, and the one lock
// type keeps a second thread out while it is held.
#include "foundation/scopedwin.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>

namespace {

bool IsOpenHandle(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != FALSE;
}

LRESULT CALLBACK PassOn(int code, WPARAM wParam, LPARAM lParam) { return CallNextHookEx(nullptr, code, wParam, lParam); }

TEST(ScopedOwners, HandlesAreClosedWhenTheOwnerGoesOrIsReset) {
  HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(nullptr, raw);
  {
    CScopedHandle owner(raw);
    EXPECT_TRUE(IsOpenHandle(raw));
    CScopedThread moved(std::move(owner));  // a thread owner is the same kind
    EXPECT_FALSE(owner.IsValid());
    EXPECT_EQ(raw, moved.Get());
  }
  EXPECT_FALSE(IsOpenHandle(raw));

  CScopedHandle kept(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE detached = kept.Detach();
  EXPECT_FALSE(kept.IsValid());
  EXPECT_TRUE(IsOpenHandle(detached));
  CScopedHandle again(detached);
  *again.Receive() = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // Receive releases what was held
  EXPECT_FALSE(IsOpenHandle(detached));
}

TEST(ScopedOwners, DeviceContextsAreDeletedOrGivenBackToTheirWindow) {
  HDC raw = CreateCompatibleDC(nullptr);
  ASSERT_NE(nullptr, raw);
  { CScopedDC dc(raw); EXPECT_EQ(static_cast<DWORD>(OBJ_MEMDC), GetObjectType(raw)); }
  EXPECT_EQ(0u, GetObjectType(raw));

  {
    CScopedWindowDC screen(nullptr);
    ASSERT_TRUE(screen);
    EXPECT_EQ(static_cast<DWORD>(OBJ_DC), GetObjectType(screen.Get()));
  }
}

TEST(ScopedOwners, AHookIsRemovedWithItsOwner) {
  HHOOK raw = SetWindowsHookExW(WH_GETMESSAGE, &PassOn, nullptr, GetCurrentThreadId());
  ASSERT_NE(nullptr, raw);
  { CScopedHook hook(raw); }
  EXPECT_FALSE(UnhookWindowsHookEx(raw)) << "already removed";
}

TEST(ScopedOwners, RpcStringsAndBindingsAreFreed) {
  CScopedRpcString text;
  ASSERT_EQ(RPC_S_OK, RpcStringBindingComposeW(nullptr, reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(L"ncalrpc")),
                                               nullptr, nullptr, nullptr, text.Receive()));
  ASSERT_TRUE(text);
  CScopedRpcBinding binding;
  ASSERT_EQ(RPC_S_OK, RpcBindingFromStringBindingW(text.Get(), binding.Receive()));
  EXPECT_TRUE(binding);
  binding.Reset();
  EXPECT_FALSE(binding);
  text.Reset();
  EXPECT_FALSE(text);
}

TEST(ScopedOwners, TheLockKeepsASecondThreadOutWhileItIsHeld) {
  CCriticalSection lock;
  ASSERT_TRUE(lock.IsInitialized());
  std::atomic<bool> entered{false};
  CScopedHandle trying(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::thread other;
  {
    CLockHolder held(lock);
    other = std::thread([&] {
      SetEvent(trying.Get());
      CLockHolder mine(lock);
      entered = true;
    });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(trying.Get(), 15000));
    // The other thread is blocked on the lock now or about to be; it cannot
    // have entered while this scope holds it.
    CLockHolder again(lock);  // the same thread may enter again
    EXPECT_FALSE(entered.load());
  }
  other.join();
  EXPECT_TRUE(entered.load());
}

}  // namespace
