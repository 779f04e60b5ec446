// Trace logs as a user sends them: any bytes, in any encoding, cut anywhere.
// The reader must stay within its bounds, hand out valid UTF-8 only, and
// give the same events whatever the size of the pieces it is fed in.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/logreader/logtext.cpp"
#include "tools/logreader/tracelogreader.cpp"
#include "tools/logreader/tracelogsummary.cpp"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool ValidUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    const size_t n = lead < 0x80 ? 1 : SequenceLength(lead);
    if (n == 0 || i + n > text.size()) return false;
    if (n > 1 && DecodeSequence(reinterpret_cast<const uint8_t*>(text.data() + i), n) == 0) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

void CheckEvent(const TraceEvent& e) {
  Check(e.reply.size() <= CTraceLogReader::kMaxReplyBytes);
  Check(e.scope.size() <= CTraceLogReader::kMaxNameBytes);
  Check(e.printer.size() <= CTraceLogReader::kMaxNameBytes);
  Check(e.entryPoint.size() <= CTraceLogReader::kMaxNameBytes);
  Check(e.detail.size() <= CTraceLogReader::kMaxDetailBytes);
  Check(e.process.size() <= 8 && e.thread.size() <= 8 && !e.time.empty());
  for (const std::string* text : {&e.time, &e.process, &e.thread, &e.scope, &e.printer, &e.entryPoint, &e.detail})
    Check(ValidUtf8(*text));
  if (e.kind == TraceEvent::Kind::kStatus && e.complete) Check(!e.reply.empty());
  if (e.kind == TraceEvent::Kind::kError) Check(e.result < 0);
}

// What identifies an event, for comparing two readings.
std::string Signature(const TraceEvent& e) {
  std::string s = std::to_string(static_cast<int>(e.kind)) + "|" + std::to_string(e.line) + "|" + e.time + "|" +
                  e.scope + "|" + e.printer + "|" + e.entryPoint + "|" + std::to_string(e.complete);
  s.append(e.reply.begin(), e.reply.end());
  return s;
}

std::vector<std::string> ReadInPieces(const uint8_t* data, size_t size, size_t piece, uint64_t& traceLines) {
  std::vector<std::string> events;
  CTraceLogSummary summary;
  CTraceLogReader reader([&](const TraceEvent& e) {
    CheckEvent(e);
    events.push_back(Signature(e));
    summary.Add(e, e.reply.empty() ? std::nullopt : std::optional<int32_t>(e.reply[0]));
  });
  for (size_t at = 0; at < size; at += piece) reader.Feed(data + at, piece < size - at ? piece : size - at);
  reader.Finish();
  Check(reader.Lines() >= reader.TraceLines());
  traceLines = reader.TraceLines();
  Check(summary.Printers().size() <= CTraceLogSummary::kMaxPrinters);
  for (const PrinterSummary& p : summary.Printers()) {
    Check(p.runs.size() <= CTraceLogSummary::kMaxRuns);
    uint64_t replies = 0;
    for (const StatusRun& run : p.runs) replies += run.replies;
    Check(replies <= p.replies);
  }
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the piece size, so piece ends fall inside
  // characters, line ends and byte-order marks.
  const size_t piece = size > 0 ? 1 + data[0] % 13 : 1;
  uint64_t wholeLines = 0, pieceLines = 0;
  const std::vector<std::string> whole = ReadInPieces(data, size, size > 0 ? size : 1, wholeLines);
  const std::vector<std::string> pieces = ReadInPieces(data, size, piece, pieceLines);
  Check(whole == pieces);
  Check(wholeLines == pieceLines);
  return 0;
}
