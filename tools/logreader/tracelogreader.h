// CTraceLogReader: the trace log of monicore read back as events.
//   CTraceLogReader reader([&](const TraceEvent& e) { ... });
//   while (read chunk) reader.Feed(chunk, size);
//   reader.Finish();
//   if (reader.TraceLines() == 0) -> not a trace log
//
// A trace line is "PPPP;TTTT;MMMMM:SS.mmm; " (process and thread in hex,
// uptime as minutes, seconds and milliseconds), two spaces per nesting level
// and the message. A scope begins with the three lines "", "---" and its
// name on one thread; its lines sit one level deeper. Lines without the
// prefix continue the line before them (a reply written as text can hold
// line feeds) and are not read on their own.
//
// Events:
// - kStatus, one per status reply dump ("Binary_Data:" and the hex bytes);
//   a "Status : " line (the same reply as text) that goes with it is folded
//   into it. A "Status : " line whose dump never comes (the log ends, or the
//   thread moves on) gives a status event without bytes, marked incomplete.
// - kException, one per "Exception Error : " line: the guarded library call
//   (or RPC call) that raised, and the rest of the line as detail.
// - kError, one per library call that returned a negative result, logged as
//   "QvName : N" or "QvName(1st) : N ..." (the -4 of a size query without a
//   buffer is the library's normal answer and no error).
//
// Each event names the printer it belongs to: the last "Printer : NAME" line
// of its thread, else of its process. The channel is taken the same way from
// "Channel : 0xNNNNNNNN mode 0xMMMM" or "Channel 0xNNNNNNNN ..." lines.
// Because the nesting counter is shared by all threads of a process, the
// scope of a line written while other threads traced at the same time is the
// best guess the depths allow.
//
// Platform-neutral; every field is bounded (see the constants) and the state
// kept per thread and process is capped, so memory does not grow with the
// file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/logreader/logtext.h"

struct TraceEvent {
  enum class Kind { kStatus, kException, kError };
  Kind kind = Kind::kStatus;
  uint64_t line = 0;          // line number in the file
  std::string time;           // as written, without its padding: "12:05.250"
  uint64_t timeMs = 0;        // the same in milliseconds of uptime
  std::string process;        // as written: "01A4"
  std::string thread;
  uint32_t processId = 0;
  uint32_t threadId = 0;
  uint32_t depth = 0;         // nesting level of the line
  std::string scope;          // enclosing scope; empty when none is known
  std::string printer;        // empty when none is known
  uint32_t channel = 0;       // 0 when none is known
  uint32_t channelMode = 0;
  // kStatus
  std::vector<uint8_t> reply;
  bool complete = true;       // false: the dump was cut, malformed or missing
  // kException, kError
  std::string entryPoint;
  std::string detail;         // kException: the rest of the line; kError: the whole message
  int32_t result = 0;         // kError
};

// One parsed trace line prefix.
struct TraceLinePrefix {
  std::string_view process, thread, time;
  uint32_t processId = 0, threadId = 0, depth = 0;
  uint64_t timeMs = 0;
  std::string_view message;
};
// Parses "PPPP;TTTT;MMMMM:SS.mmm; " and the indentation; false when `line`
// does not start with the trace prefix.
bool ParseTracePrefix(std::string_view line, TraceLinePrefix& out);
// "MM:SS.mmm" (minutes of any width) in milliseconds; false when malformed.
bool ParseTraceTime(std::string_view text, uint64_t& ms);

class CTraceLogReader {
 public:
  static constexpr size_t kMaxReplyBytes = 16 * 1024;
  static constexpr size_t kMaxNameBytes = 780;      // 260 UTF-16 characters in UTF-8
  static constexpr size_t kMaxDetailBytes = 1024;
  static constexpr size_t kMaxScopeDepth = 128;
  static constexpr size_t kMaxThreads = 1024;       // the table is cleared when it overflows
  static constexpr size_t kMaxProcesses = 256;

  explicit CTraceLogReader(std::function<void(const TraceEvent&)> onEvent);
  CTraceLogReader(const CTraceLogReader&) = delete;
  CTraceLogReader& operator=(const CTraceLogReader&) = delete;

  void Feed(const uint8_t* data, size_t size) { m_text.Feed(data, size); }
  void Finish();

  uint64_t Lines() const { return m_text.Lines(); }
  uint64_t TraceLines() const { return m_traceLines; }  // lines with the trace prefix
  LogEncoding Encoding() const { return m_text.Encoding(); }

 private:
  struct Scope {
    std::string name;
    uint32_t depth;
  };
  struct PendingStatus {
    TraceEvent event;  // the "Status : " line's place, emitted when no dump follows
    bool active = false;
  };
  struct ThreadState {
    std::vector<Scope> scopes;
    bool afterDashes = false;  // the last line was "---": the next one names a scope
    uint32_t dashesDepth = 0;
    std::string printer;
    uint32_t channel = 0, channelMode = 0;
    PendingStatus status;
  };
  struct ProcessState {
    std::string printer;
    uint32_t channel = 0, channelMode = 0;
  };

  void OnLine(const LogLine& line);
  ThreadState& Thread(uint32_t process, uint32_t thread);
  ProcessState& Process(uint32_t process);
  TraceEvent MakeEvent(TraceEvent::Kind kind, const TraceLinePrefix& prefix, uint64_t lineNumber,
                       const ThreadState& thread, const ProcessState& process) const;
  void EmitPendingStatus(ThreadState& thread);
  bool ReadDump(std::string_view data, bool lineComplete, TraceEvent& event) const;
  bool ReadLibraryResult(std::string_view message, std::string_view& entryPoint, int32_t& result) const;
  void ReadPrinterOrChannel(std::string_view message, ThreadState& thread, ProcessState& process) const;

  CLogTextDecoder m_text;
  std::function<void(const TraceEvent&)> m_onEvent;
  std::map<uint64_t, ThreadState> m_threads;
  std::map<uint32_t, ProcessState> m_processes;
  uint64_t m_traceLines = 0;
};
