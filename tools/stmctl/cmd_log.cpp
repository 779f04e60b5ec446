// stmctl log [FILE] [--printer P] [--since MM:SS.mmm] [--thread T] [--summary]:
// a trace log read back as one JSON line per event (status replies decoded
// as `decode` prints them, library exceptions, negative library results),
// or with --summary one JSON line per printer. FILE defaults to the trace
// log of this machine.
#include <windows.h>

#include <cwchar>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/status/statustables.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/scopedwin.h"
#include "tools/logreader/tracelogreader.h"
#include "tools/logreader/tracelogsummary.h"
#include "tools/stmctl/commands.h"
#include "tools/stmctl/status_json.h"
#include "tools/stmctl/textconv.h"

namespace {

// Size of each ReadFile request. The reader takes the file in pieces of any size.
constexpr DWORD kChunkBytes = 64 * 1024;
// A file whose first lines hold no trace line is no trace log; stop there.
constexpr uint64_t kLinesBeforeGivingUp = 64;
// With very long lines, fewer than kLinesBeforeGivingUp lines could span a large part of the file.
// This byte bound ends the probe after 1 MiB regardless.
constexpr uint64_t kBytesBeforeGivingUp = 1024 * 1024;
// Cap on per-printer decoders. Printers beyond it use the plain decoder without driver texts.
constexpr size_t kMaxDecoders = 64;
// The channelMode bit tested to pass the decoder's remote flag.
constexpr uint16_t kModeRemote = 0x8000;
// Channel used to classify a tagged reply when the logged channel does not fit it.
constexpr uint32_t kChannelTagged = 0x02000001;

// Every filter is optional, and an unset one lets every event through.
struct LogOptions {
  std::wstring file;
  std::optional<std::wstring> printer;
  std::optional<uint64_t> sinceMs;
  std::optional<uint32_t> thread;
  bool summary = false;
};

// false with a message for a bad option; Usage for an unknown one is the caller's.
bool ParseOptions(int argc, wchar_t** argv, LogOptions& options, std::wstring& error) {
  // An option given last without its value skips its own branch and lands in the unknown-argument
  // branch below. A second bare argument is rejected too, so only one FILE is taken.
  for (int i = 0; i < argc; ++i) {
    const std::wstring arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == L"--summary") {
      options.summary = true;
    } else if (arg == L"--printer" && hasValue) {
      options.printer = argv[++i];
    } else if (arg == L"--since" && hasValue) {
      uint64_t ms = 0;
      if (!ParseTraceTime(ToUtf8(argv[++i]), ms)) {
        error = L"--since wants MM:SS.mmm, as the log writes times";
        return false;
      }
      options.sinceMs = ms;
    } else if (arg == L"--thread" && hasValue) {
      const wchar_t* text = argv[++i];
      wchar_t* end = nullptr;
      // Base 16, where wcstoull also accepts a leading 0x. Values above 32 bits are rejected
      // rather than truncated, and empty text or trailing characters fail.
      const unsigned long long value = wcstoull(text, &end, 16);
      if (*text == L'\0' || *end != L'\0' || value > 0xFFFFFFFFull) {
        error = L"--thread wants the thread number in hexadecimal, as the log writes it";
        return false;
      }
      options.thread = static_cast<uint32_t>(value);
    } else if (arg.rfind(L"--", 0) == 0 || !options.file.empty()) {
      error = L"unknown argument " + arg;
      return false;
    } else {
      options.file = arg;
    }
  }
  return true;
}

const char* KindName(TraceEvent::Kind kind) {
  switch (kind) {
    case TraceEvent::Kind::kStatus: return "status";
    case TraceEvent::Kind::kException: return "exception";
    case TraceEvent::Kind::kError: return "error";
  }
  return "";
}

// Empty text becomes JSON null, so a missing scope or printer differs from a name.
nlohmann::ordered_json TextOrNull(const std::string& text) {
  if (text.empty()) return nullptr;
  return text;
}

// Status replies decoded with the texts of the printer's driver when a
// printer of that name is installed here, else without texts.
class CReplyDecoders {
 public:
  // Decoders are looked up by the logged name. A name with no installed driver, or one beyond
  // kMaxDecoders, gets the shared plain decoder and is not remembered, so the driver lookup runs
  // again for each of its events.
  CStatusJson& For(const std::string& printer) {
    auto found = m_byPrinter.find(printer);
    if (found != m_byPrinter.end()) return *found->second;
    const std::wstring name = FromUtf8(printer);
    if (name.empty() || m_byPrinter.size() >= kMaxDecoders || GetPrinterDriverName(name).empty()) return m_plain;
    return *m_byPrinter.emplace(printer, std::make_unique<CStatusJson>(name)).first->second;
  }

 private:
  CStatusJson m_plain{std::wstring()};
  std::map<std::string, std::unique_ptr<CStatusJson>> m_byPrinter;
};

// The channel to classify a reply with: the logged one when its reply
// format fits the reply, else the one the reply's form implies.
uint32_t ClassifyChannel(const TraceEvent& e) {
  // A reply starting with the bytes "hbm" is taken as the tagged format. A reply shorter than
  // three bytes counts as the plain status format.
  const bool tagged = e.reply.size() >= 3 && e.reply[0] == 'h' && e.reply[1] == 'b' && e.reply[2] == 'm';
  const int32_t format = tagged ? kReplyFormatTagged : kReplyFormatStatus;
  // Example: a tagged reply logged on a channel whose format is plain status is classified with
  // kChannelTagged instead. Channel 0 (none known) always falls back by the reply's form.
  if (e.channel != 0 && StatusReplyFormatOf(e.channel) == format) return e.channel;
  return tagged ? kChannelTagged : kChannelLocalStatus;
}

class CLogPrinter {
 public:
  explicit CLogPrinter(const LogOptions& options) : m_options(options) {}

  void OnEvent(const TraceEvent& e) {
    // Filtered events are neither printed nor summarised.
    if (!Wanted(e)) return;
    nlohmann::ordered_json out;
    out["event"] = KindName(e.kind);
    out["line"] = e.line;
    out["time"] = e.time;
    out["process"] = e.process;
    out["thread"] = e.thread;
    out["depth"] = e.depth;
    out["scope"] = TextOrNull(e.scope);
    out["printer"] = TextOrNull(e.printer);
    std::optional<int32_t> statusNumber;
    switch (e.kind) {
      case TraceEvent::Kind::kStatus:
        out["reply_hex"] = ToHex(e.reply.data(), e.reply.size());
        out["complete"] = e.complete;
        // A status line whose dump never came has no bytes. It is printed as not decoded and
        // enters the summary with no status number.
        if (e.reply.empty()) {
          out["decoded"] = false;
        } else {
          m_decoders.For(e.printer).Add(out, e.reply.data(), static_cast<int>(e.reply.size()), ClassifyChannel(e),
                                        (e.channelMode & kModeRemote) != 0, false);
          // status_number is read only when Add marked the reply decoded; it feeds the summary's
          // runs.
          if (out["decoded"] == true) statusNumber = out["status_number"].get<int32_t>();
        }
        break;
      case TraceEvent::Kind::kException:
        out["entry_point"] = e.entryPoint;
        if (!e.detail.empty()) out["detail"] = e.detail;
        break;
      case TraceEvent::Kind::kError:
        out["entry_point"] = e.entryPoint;
        out["result"] = e.result;
        out["text"] = e.detail;
        break;
    }
    // With --summary nothing is printed per event; the groups are printed once, after the whole
    // file.
    if (m_options.summary)
      m_summary.Add(e, statusNumber);
    else
      PrintJson(out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  }

  void PrintSummary() const {
    for (const PrinterSummary& p : m_summary.Printers()) {
      nlohmann::ordered_json out;
      out["printer"] = TextOrNull(p.printer);
      out["replies"] = p.replies;
      nlohmann::ordered_json runs = nlohmann::ordered_json::array();
      for (const StatusRun& run : p.runs) {
        nlohmann::ordered_json r;
        r["status_number"] = run.statusNumber ? nlohmann::ordered_json(*run.statusNumber) : nullptr;
        r["first"] = run.first;
        r["last"] = run.last;
        r["replies"] = run.replies;
        runs.push_back(r);
      }
      out["statuses"] = runs;
      if (p.runsDropped > 0) out["statuses_dropped"] = p.runsDropped;
      out["exceptions"] = p.exceptions;
      out["errors"] = p.errors;
      if (p.longestGapMs) {
        out["longest_gap_ms"] = *p.longestGapMs;
        out["longest_gap_from"] = p.gapFrom;
        out["longest_gap_to"] = p.gapTo;
      } else {
        out["longest_gap_ms"] = nullptr;
      }
      PrintJson(out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }
  }

 private:
  bool Wanted(const TraceEvent& e) const {
    // An event must pass every filter given. --since compares raw uptime, so any event with a
    // larger time passes, wherever it sits in the file.
    if (m_options.thread && e.threadId != *m_options.thread) return false;
    if (m_options.sinceMs && e.timeMs < *m_options.sinceMs) return false;
    if (m_options.printer) {
      const std::wstring printer = FromUtf8(e.printer);
      // Names compare ordinally without regard to case. An event without a known printer matches
      // only an empty --printer value.
      if (CompareStringOrdinal(printer.c_str(), -1, m_options.printer->c_str(), -1, TRUE) != CSTR_EQUAL) return false;
    }
    return true;
  }

  // Held by reference, so the options must outlive this object, as they do in CmdLog.
  const LogOptions& m_options;
  CReplyDecoders m_decoders;
  CTraceLogSummary m_summary;
};

}  // namespace

int CmdLog(int argc, wchar_t** argv) {
  LogOptions options;
  std::wstring error;
  if (!ParseOptions(argc, argv, options, error)) return Fail(error);
  if (options.file.empty()) {
    wchar_t path[MAX_PATH];
    DefaultTraceLogPath(path);
    options.file = path;
  }

  // Shared read, write and delete access let the log be opened while another process still holds
  // it open for writing.
  CScopedFile file(CreateFileW(options.file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return Fail(L"cannot open " + options.file + L" (error " + std::to_wstring(GetLastError()) + L")");

  CLogPrinter printer(options);
  CTraceLogReader reader([&](const TraceEvent& e) { printer.OnEvent(e); });
  std::vector<uint8_t> chunk(kChunkBytes);
  uint64_t total = 0;
  bool gaveUp = false;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.Get(), chunk.data(), kChunkBytes, &read, nullptr))
      return Fail(L"cannot read " + options.file + L" (error " + std::to_wstring(GetLastError()) + L")");
    if (read == 0) break;
    reader.Feed(chunk.data(), read);
    total += read;
    // Checked after every chunk, but only while no trace line has been seen. Once 64 lines or 1
    // MiB pass without one, the rest of the file is not read.
    if (reader.TraceLines() == 0 && (reader.Lines() >= kLinesBeforeGivingUp || total >= kBytesBeforeGivingUp)) {
      gaveUp = true;
      break;
    }
  }
  // Finish lets the reader emit what the end of the log completes, such as a status line still
  // waiting for its dump. It is skipped when the file is being rejected.
  if (!gaveUp) reader.Finish();
  if (gaveUp || reader.TraceLines() == 0)
    return Fail(options.file + L" is not a trace log: no line starts with \"PROCESS;THREAD;MM:SS.mmm; \"");
  // Summary lines come only after the whole file is read, one per printer group in first-seen
  // order.
  if (options.summary) printer.PrintSummary();
  return 0;
}
