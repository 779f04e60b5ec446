// Waiting for a condition another thread or process brings about, with a
// bound, for tests that have no event to wait on:
//
//   ASSERT_TRUE(stmtest::WaitUntil([&] { return channel.PrintServerType() != -1; }));
#pragma once
#include <windows.h>

#include <functional>

namespace stmtest {

// Polls done() every 10 ms until it holds or limitMs passed; returns done().
bool WaitUntil(const std::function<bool()>& done, DWORD limitMs = 20000);

}  // namespace stmtest
