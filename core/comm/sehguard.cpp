#include "core/comm/sehguard.h"

namespace {
thread_local DWORD t_lastExceptionCode = 0;

bool IsUnwinding(const EXCEPTION_RECORD* record) {
  return (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0;
}
}  // namespace

DWORD seh::LastExceptionCode() { return t_lastExceptionCode; }

#if defined(__x86_64__)

extern "C" char SehGuardResume[];

// Language handler of SehGuardInvoke's frame: runs in the first pass of the
// dispatch, after every frame of the library has declined the exception.
extern "C" EXCEPTION_DISPOSITION SehGuardFrameHandler(EXCEPTION_RECORD* record, void* establisherFrame,
                                                      CONTEXT* context, DISPATCHER_CONTEXT* dispatch) {
  if (IsUnwinding(record)) return ExceptionContinueSearch;
  t_lastExceptionCode = record->ExceptionCode;
  RtlUnwindEx(establisherFrame, SehGuardResume, record, reinterpret_cast<void*>(1), context,
              dispatch->HistoryTable);
  return ExceptionContinueSearch;  // not reached
}

#elif defined(__i386__)

#include <csetjmp>

namespace {
// Registration record on the fs:[0] chain, extended with the resume state.
struct GuardRegistration {
  GuardRegistration* previous;
  void* handler;
  void* resume[5];
};

EXCEPTION_DISPOSITION __cdecl GuardHandler32(EXCEPTION_RECORD* record, void* establisherFrame, CONTEXT*, void*) {
  if (IsUnwinding(record)) return ExceptionContinueSearch;
  t_lastExceptionCode = record->ExceptionCode;
  // Unwind the library's frames up to ours, then resume in SehGuardInvoke.
  RtlUnwind(establisherFrame, nullptr, record, nullptr);
  __builtin_longjmp(static_cast<GuardRegistration*>(establisherFrame)->resume, 1);
}

inline GuardRegistration* ReadChainHead() {
  GuardRegistration* head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}
inline void WriteChainHead(GuardRegistration* head) {
  __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}
}  // namespace

extern "C" int SehGuardInvoke(void (*fn)(void*), void* arg) {
  GuardRegistration registration;
  registration.handler = reinterpret_cast<void*>(&GuardHandler32);
  registration.previous = ReadChainHead();
  if (__builtin_setjmp(registration.resume)) {
    WriteChainHead(registration.previous);
    return 1;
  }
  WriteChainHead(&registration);
  fn(arg);
  WriteChainHead(registration.previous);
  return 0;
}

#else
#error "unsupported architecture"
#endif
