// CTraceLogSummary: per printer, what a trace log says happened.
//   CTraceLogSummary summary;
//   summary.Add(event, statusNumber);   // for every event read
//   for (const PrinterSummary& p : summary.Printers()) ...
//
// For each printer (events without a known printer form one group with an
// empty name): the status numbers of its replies as runs of equal numbers
// with the time of the first and last reply of each run, the number of
// library exceptions and of negative library results, and the longest gap
// between two consecutive replies. The uptime clock restarts with the
// machine, so a reply written at an earlier time than the one before it
// starts a new gap count instead of making a negative gap.
//
// Platform-neutral; bounded to kMaxPrinters groups (events of further
// printers are counted as dropped) and kMaxRuns runs per printer (replies
// that would open a further run are counted in runsDropped).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/logreader/tracelogreader.h"

struct StatusRun {
  std::optional<int32_t> statusNumber;  // none: the reply did not decode
  std::string first, last;              // times as written
  uint64_t replies = 0;
};

struct PrinterSummary {
  std::string printer;
  std::vector<StatusRun> runs;
  uint64_t runsDropped = 0;
  uint64_t replies = 0;
  uint64_t exceptions = 0;
  uint64_t errors = 0;
  // The longest gap between two replies; nothing when fewer than two.
  std::optional<uint64_t> longestGapMs;
  std::string gapFrom, gapTo;

 private:
  friend class CTraceLogSummary;
  bool haveLastReply = false;
  uint64_t lastReplyMs = 0;
  std::string lastReplyTime;
};

class CTraceLogSummary {
 public:
  static constexpr size_t kMaxPrinters = 64;
  static constexpr size_t kMaxRuns = 4096;

  // statusNumber: the classified status of a status event (none when its
  // reply did not decode); ignored for other events.
  void Add(const TraceEvent& event, std::optional<int32_t> statusNumber);

  // In the order the printers first appeared.
  const std::vector<PrinterSummary>& Printers() const { return m_printers; }
  uint64_t DroppedEvents() const { return m_droppedEvents; }

 private:
  PrinterSummary* Find(const std::string& printer);

  std::vector<PrinterSummary> m_printers;
  uint64_t m_droppedEvents = 0;
};
