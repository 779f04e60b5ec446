// The status code's trace scope on top of the diagnostic trace log.
#include "core/status/statustrace.h"

#include <cstdarg>
#include <new>

#include "foundation/diaglog.h"

// CStatusTrace holds its CTraceScope in a fixed 32-byte, 8-aligned buffer and builds it there with
// placement new, so this check stops the build if CTraceScope ever outgrows that room.
static_assert(sizeof(CTraceScope) <= 32 && alignof(CTraceScope) <= 8,
              "CStatusTrace reserves room for one CTraceScope");

namespace {
CTraceScope& Scope(unsigned char* storage) {
  // std::launder is needed to reach the object built in the byte buffer through a pointer derived
  // from the buffer's address.
  return *std::launder(reinterpret_cast<CTraceScope*>(storage));
}
}  // namespace

CStatusTrace::CStatusTrace(const wchar_t* scopeName) { new (m_scope) CTraceScope(scopeName); }

CStatusTrace::~CStatusTrace() { Scope(m_scope).~CTraceScope(); }

void CStatusTrace::Write(const wchar_t* format, ...) {
  CTraceScope& scope = Scope(m_scope);
  // An inactive scope returns before va_start, so the arguments are never formatted.
  if (!scope.IsActive()) return;
  va_list args;
  va_start(args, format);
  scope.WriteV(format, args);
  va_end(args);
}

void CStatusTrace::Dump(const void* data, int length, const wchar_t* label) {
  Scope(m_scope).Dump(data, length, label);
}
