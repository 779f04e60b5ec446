// Guarded call into the bidirectional library: a structured exception is
// logged as "Exception Error : " plus the call's name and counts as -99;
// any other result is logged as "<call's name> : <result>", so the log shows
// every library call once (stmctl log reads these lines back).
#pragma once
#include "core/comm/qvapi_contract.h"
#include "core/comm/sehguard.h"
#include "foundation/diaglog.h"

template <class F>
int QvGuardedCall(CTraceScope& trace, const wchar_t* callName, F&& call) {
  std::optional<int> result = seh::Guarded(call);
  if (!result) {
    trace.Write(L"Exception Error : %ls\n", callName);
    return qvapi::kException;
  }
  trace.Write(L"%ls : %d\n", callName, *result);
  return *result;
}
