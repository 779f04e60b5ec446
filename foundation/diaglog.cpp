// Placeholder until the trace log lands: writes nothing.
#include "diaglog.h"
CTraceScope::CTraceScope(const wchar_t*) {}
CTraceScope::~CTraceScope() {}
void CTraceScope::Write(const wchar_t*, ...) {}
void CTraceScope::Dump(const void*, int, const wchar_t*) {}
