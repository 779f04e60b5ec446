// Guard for calls into outside libraries: a structured exception raised
// inside the call (an access violation in the bidirectional library, say)
// comes back as a result instead of ending the host process.
//
// The guard is frame-based, not vectored: it only sees exceptions that the
// library itself leaves unhandled, and the library's own frames are unwound
// properly before control returns here.
#pragma once
#include <windows.h>
#include <optional>
#include <type_traits>
#include <utility>

extern "C" {
// Calls fn(arg). Returns 0 when the call returned, 1 when it raised.
int SehGuardInvoke(void (*fn)(void*), void* arg);
}

namespace seh {

// Code of the last exception the guard caught on this thread (for the log).
DWORD LastExceptionCode();

// Runs call() and returns its result, or nothing when it raised.
template <class F>
auto Guarded(F&& call) -> std::optional<decltype(call())> {
  using R = decltype(call());
  using Fn = std::remove_reference_t<F>;
  struct Context {
    Fn* call;
    R result;
  } context{&call, R{}};
  auto thunk = [](void* p) {
    auto* c = static_cast<Context*>(p);
    c->result = (*c->call)();
  };
  if (SehGuardInvoke(thunk, &context) != 0) return std::nullopt;
  return context.result;
}

// Same for calls without a result; true when the call returned normally.
template <class F>
bool GuardedVoid(F&& call) {
  auto thunk = [](void* p) { (*static_cast<std::remove_reference_t<F>*>(p))(); };
  return SehGuardInvoke(thunk, &call) == 0;
}

}  // namespace seh
