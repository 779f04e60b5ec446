/*
 * Folds trace events into per-printer tallies. Add finds or creates the printer's group through
 * Find and counts exceptions and errors. For status events it also updates the reply count, the
 * longest forward gap between consecutive replies, and the list of runs of equal status numbers.
 * Groups keep the order in which their printers first appeared.
 */
#include "tools/logreader/tracelogsummary.h"

// Linear search over at most kMaxPrinters groups, and an empty printer name is a group like any
// other. It returns null only when the name is new and the table is already full.
PrinterSummary* CTraceLogSummary::Find(const std::string& printer) {
  for (PrinterSummary& p : m_printers)
    if (p.printer == printer) return &p;
  if (m_printers.size() >= kMaxPrinters) return nullptr;
  m_printers.emplace_back();
  m_printers.back().printer = printer;
  return &m_printers.back();
}

void CTraceLogSummary::Add(const TraceEvent& event, std::optional<int32_t> statusNumber) {
  PrinterSummary* p = Find(event.printer);
  if (p == nullptr) {
    ++m_droppedEvents;
    return;
  }
  switch (event.kind) {
    case TraceEvent::Kind::kException:
      ++p->exceptions;
      return;
    case TraceEvent::Kind::kError:
      ++p->errors;
      return;
    case TraceEvent::Kind::kStatus:
      break;
  }
  ++p->replies;
  // A time earlier than the last reply, as after an uptime restart, yields no gap but is still
  // recorded below, so the next gap counts from it. Example: last 59:58.000, now 00:01.500 gives
  // no gap; a next reply at 00:03.000 gives 1500 ms.
  if (p->haveLastReply && event.timeMs >= p->lastReplyMs) {
    const uint64_t gap = event.timeMs - p->lastReplyMs;
    if (!p->longestGapMs || gap > *p->longestGapMs) {
      p->longestGapMs = gap;
      p->gapFrom = p->lastReplyTime;
      p->gapTo = event.time;
    }
  }
  p->haveLastReply = true;
  p->lastReplyMs = event.timeMs;
  p->lastReplyTime = event.time;

  // Equal status numbers extend the last run. Two undecoded replies (both empty optionals) compare
  // equal and share one run.
  if (!p->runs.empty() && p->runs.back().statusNumber == statusNumber) {
    p->runs.back().last = event.time;
    ++p->runs.back().replies;
    return;
  }
  // When the run list is full, the reply is still counted in replies and in the gap, but its run
  // is not kept.
  if (p->runs.size() >= kMaxRuns) {
    ++p->runsDropped;
    return;
  }
  p->runs.push_back(StatusRun{statusNumber, event.time, event.time, 1});
}
