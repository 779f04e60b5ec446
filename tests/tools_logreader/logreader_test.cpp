// The trace log reader on logs written the way the logger writes them, and
// on what editors, mail programs and a cut-off copy make of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/logreader/tracelogreader.h"
#include "tools/logreader/tracelogsummary.h"

namespace {

// One trace line as the logger formats it: process, thread, uptime, two
// spaces per level, the message and a bare line feed.
std::string TraceLine(const char* process, const char* thread, unsigned ms, unsigned depth, const std::string& message) {
  char prefix[64];
  // The time field splits ms into minutes, seconds and milliseconds. 65005 gives 65005 / 60000 =
  // 1, 65005 / 1000 % 60 = 5 and 5, so "    1:05.005" with the minutes padded to five places. The
  // reader gives it back unpadded.
  std::snprintf(prefix, sizeof(prefix), "%s;%s;%5u:%02u.%03u; ", process, thread, ms / 60000, ms / 1000 % 60, ms % 1000);
  // Depth is written only as indentation, two spaces a level, so depth 3 puts six spaces between
  // the prefix and the message.
  return prefix + std::string(depth * 2, ' ') + message + "\n";
}

// The three lines that open a scope.
std::string ScopeLines(const char* process, const char* thread, unsigned ms, unsigned depth, const std::string& name) {
  // All three lines share time and depth, and only the third holds the scope's name.
  return TraceLine(process, thread, ms, depth, "") + TraceLine(process, thread, ms, depth, "---") +
         TraceLine(process, thread, ms, depth, name);
}

// Two hex digits and a space per byte. Bytes turns this text into the reply the reader must give
// back.
const char kReplyHex[] = "40 42 44 43 20 53 54 32 0D 0A 10 00 01 01 00 04 0F 01 00 00";

// A one-shot query as monicore traces it: the export on one thread, the
// query on its worker thread, the reply as text (a line feed inside it
// breaks the line) and as a dump, and a second query that raised.
std::string QueryLog() {
  std::string log;
  log += ScopeLines("0010", "0011", 65000, 0, "PrGetPrinterStatus2()");
  log += ScopeLines("0010", "0012", 65001, 1, "StatusThreadProc");
  log += ScopeLines("0010", "0012", 65001, 2, "CGetPrinterStatus::ProcMain");
  log += TraceLine("0010", "0012", 65002, 3, "Printer : Sample Inkjet Local");
  // GetPrnStatus opens at depth 3, so the calls at depth 4 lie inside it while the status line at
  // depth 3 no longer does.
  log += ScopeLines("0010", "0012", 65003, 3, "CGetPrinterStatus::GetPrnStatus");
  // A first call's size answer and a positive second result: neither becomes an event, so the log
  // gives just three.
  log += TraceLine("0010", "0012", 65003, 4, "QvGetStatus(1st) : -4");
  log += TraceLine("0010", "0012", 65004, 4, "QvGetStatus(2nd) : 20");
  // The message ends in a CR from the reply text. WithCrLf turns this into CR CR LF, which the CR
  // LF cases must read too.
  log += TraceLine("0010", "0012", 65005, 3, "Status : @BDC ST2\r");
  // No prefix here, so this line counts as a physical line but not as a trace line.
  log += "\x10\n";  // the rest of the reply text, up to its zero byte
  log += TraceLine("0010", "0012", 65005, 3, std::string("Binary_Data:") + kReplyHex);
  log += TraceLine("0010", "0011", 65006, 1, "result 20");
  // A third thread of the same process; 125000 ms gives "2:05.000".
  log += ScopeLines("0010", "0013", 125000, 2, "CGetPrinterStatus::GetPrnStatus");
  log += TraceLine("0010", "0013", 125001, 3, "Exception Error : QvGetStatus(2nd)");
  log += TraceLine("0010", "0013", 125002, 3, "QvReceive(1st) : -17");
  return log;
}

// Widens each byte into a little-endian unit with a zero high byte, which fits ASCII text only.
// The mark FF FE goes first unless bom is false.
std::string Utf16(const std::string& text, bool bom = true) {
  std::string out = bom ? "\xFF\xFE" : "";
  for (char c : text) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// Puts a CR before every LF, also before one that already follows a CR.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

struct ReadResult {
  std::vector<TraceEvent> events;
  uint64_t traceLines = 0;
  LogEncoding encoding = LogEncoding::kUndecided;
};

// Feeds the bytes in pieces of chunk bytes, the last one shorter. Then it calls Finish so that a
// last line without a line end is read too.
ReadResult Read(const std::string& bytes, size_t chunk = 0) {
  ReadResult r;
  CTraceLogReader reader([&](const TraceEvent& e) { r.events.push_back(e); });
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // Zero means a single Feed of the whole input, since min(size + 1, size) is size. Empty input
  // reaches only Finish.
  if (chunk == 0) chunk = bytes.size() + 1;
  for (size_t at = 0; at < bytes.size(); at += chunk) reader.Feed(data + at, std::min(chunk, bytes.size() - at));
  reader.Finish();
  r.traceLines = reader.TraceLines();
  r.encoding = reader.Encoding();
  return r;
}

// Takes two digits every three characters: "40 42" gives "40" at 0 and "42" at 3, and the loop
// stops at 6.
std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 3) out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

struct EncodingCase {
  const char* name;
  std::string bytes;
  LogEncoding encoding;
};

class EveryEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(EveryEncoding, GivesTheSameEvents) {
  // Pieces of 1 and of 7 bytes split UTF-16 units and CR LF pairs across Feed calls, since 7 is
  // odd. Each split must match a single feed.
  for (size_t chunk : {size_t{0}, size_t{1}, size_t{7}}) {
    ReadResult r = Read(GetParam().bytes, chunk);
    SCOPED_TRACE(chunk);
    EXPECT_EQ(GetParam().encoding, r.encoding);
    // QueryLog has 24 physical lines, and only the continuation lacks a prefix.
    EXPECT_EQ(23u, r.traceLines);  // the continuation of the reply text is not a trace line
    ASSERT_EQ(3u, r.events.size());

    const TraceEvent& status = r.events[0];
    EXPECT_EQ(TraceEvent::Kind::kStatus, status.kind);
    EXPECT_EQ(18u, status.line);
    EXPECT_EQ("1:05.005", status.time);
    EXPECT_EQ(65005u, status.timeMs);
    EXPECT_EQ("0010", status.process);
    EXPECT_EQ("0012", status.thread);
    // The thread field is read as hexadecimal, so "0012" gives 0x12.
    EXPECT_EQ(0x12u, status.threadId);
    EXPECT_EQ(3u, status.depth);
    EXPECT_EQ("CGetPrinterStatus::ProcMain", status.scope);  // GetPrnStatus ended at depth 3
    EXPECT_EQ("Sample Inkjet Local", status.printer);
    EXPECT_EQ(Bytes(kReplyHex), status.reply);
    EXPECT_TRUE(status.complete);

    const TraceEvent& raised = r.events[1];
    EXPECT_EQ(TraceEvent::Kind::kException, raised.kind);
    EXPECT_EQ("QvGetStatus(2nd)", raised.entryPoint);
    EXPECT_EQ("2:05.001", raised.time);
    // The line is at depth 3, and GetPrnStatus opened at depth 2 on thread 0013, so the line lies
    // inside it.
    EXPECT_EQ("CGetPrinterStatus::GetPrnStatus", raised.scope);
    EXPECT_EQ("Sample Inkjet Local", raised.printer);  // the process's printer: thread 0013 named none

    const TraceEvent& failed = r.events[2];
    EXPECT_EQ(TraceEvent::Kind::kError, failed.kind);
    EXPECT_EQ("QvReceive(1st)", failed.entryPoint);
    EXPECT_EQ(-17, failed.result);
  }
}

// Every case carries the same log and must give the events checked above. The UTF-16 case without
// a mark must still be found as UTF-16.
INSTANTIATE_TEST_SUITE_P(
    TraceLog, EveryEncoding,
    ::testing::Values(EncodingCase{"Utf16AsWritten", Utf16(QueryLog()), LogEncoding::kUtf16Le},
                      EncodingCase{"Utf16CrLf", Utf16(WithCrLf(QueryLog())), LogEncoding::kUtf16Le},
                      EncodingCase{"Utf16WithoutMark", Utf16(QueryLog(), false), LogEncoding::kUtf16Le},
                      EncodingCase{"Utf8", QueryLog(), LogEncoding::kUtf8},
                      EncodingCase{"Utf8CrLf", WithCrLf(QueryLog()), LogEncoding::kUtf8},
                      EncodingCase{"Utf8MarkCrLf", "\xEF\xBB\xBF" + WithCrLf(QueryLog()), LogEncoding::kUtf8}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

TEST(TraceLogReader, KeepsTextOutsideAsciiIntact) {
  // "Drucker Büro" and a character outside the basic plane, in UTF-16 and UTF-8.
  const std::string name = "Drucker B\xC3\xBCro \xF0\x9F\x96\xA8";
  std::string utf16 = "\xFF\xFE" + Utf16(TraceLine("0001", "0002", 1, 0, "Printer : "), false);
  // Drops the LF unit so the name can follow on the same line.
  utf16.resize(utf16.size() - 2);  // without its line feed
  for (uint16_t unit : {u'D', u'r', u'u', u'c', u'k', u'e', u'r', u' ', u'B', u'\u00FC', u'r', u'o', u' '})
    utf16 += std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  // The explicit length keeps the LF's zero high byte, where the literal alone would end.
  utf16 += std::string("\x3D\xD8\xA8\xDD\n\0", 6);  // U+1F5A8 as a surrogate pair, line feed
  utf16 += Utf16(TraceLine("0001", "0002", 2, 0, "Binary_Data:01"), false);
  const std::string utf8 = TraceLine("0001", "0002", 1, 0, "Printer : " + name) + TraceLine("0001", "0002", 2, 0, "Binary_Data:01");
  for (const std::string& bytes : {utf16, utf8}) {
    // Three-byte pieces cut UTF-16 units, the surrogate pair and the four-byte UTF-8 sequence
    // across Feed calls.
    ReadResult r = Read(bytes, 3);
    ASSERT_EQ(1u, r.events.size());
    // Both encodings must give the name back as the same UTF-8 bytes.
    EXPECT_EQ(name, r.events[0].printer);
  }
  // A log saved in an 8-bit code page: the byte that is no UTF-8 stands for itself.
  ReadResult latin = Read(TraceLine("0001", "0002", 1, 0, "Printer : B\xFCro") + TraceLine("0001", "0002", 2, 0, "Binary_Data:01"));
  ASSERT_EQ(1u, latin.events.size());
  // 0xFC becomes U+00FC, which UTF-8 writes as C3 BC.
  EXPECT_EQ("B\xC3\xBCro", latin.events[0].printer);
}

// Logs that were cut off or damaged keep what they hold and mark the rest.
TEST(TraceLogReader, DamagedDumpsKeepTheirBytesAndAreMarked) {
  struct Case {
    const char* name;
    std::string log;
    std::vector<uint8_t> reply;
    bool complete;
  };
  const std::string head = TraceLine("0001", "0002", 10, 0, "Printer : P");
  std::string cutUtf16 = Utf16(head + TraceLine("0001", "0002", 11, 0, "Binary_Data:40 42 44"));
  // The last 6 bytes are the units '4', '4' and LF. Dropping 5 leaves only the low byte of the
  // first '4', so the reply keeps 40 and 42.
  cutUtf16.resize(cutUtf16.size() - 5);  // "4" of the last byte, then half a character
  // Each damaged dump keeps the whole bytes before the damage and is marked incomplete. A stray G
  // ends the dump after 40, and a status line without a dump still gives an event with an empty
  // reply.
  const Case cases[] = {
      {"LastLineWithoutEnd", head + "0001;0002;    0:00.011; Binary_Data:40 42 44", {0x40, 0x42, 0x44}, false},
      {"CutInsideAByte", head + "0001;0002;    0:00.011; Binary_Data:40 42 4", {0x40, 0x42}, false},
      {"OddNumberOfDigits", head + TraceLine("0001", "0002", 11, 0, "Binary_Data:40 42 4"), {0x40, 0x42}, false},
      {"StrayCharacter", head + TraceLine("0001", "0002", 11, 0, "Binary_Data:40 4G 44"), {0x40}, false},
      {"Utf16CutMidCharacter", cutUtf16, {0x40, 0x42}, false},
      {"StatusLineWithoutItsDump", head + "0001;0002;    0:00.011; Status : @BDC ST", {}, false},
      {"Whole", head + TraceLine("0001", "0002", 11, 0, "Binary_Data:40 42 44"), {0x40, 0x42, 0x44}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadResult r = Read(c.log);
    ASSERT_EQ(1u, r.events.size());
    EXPECT_EQ(TraceEvent::Kind::kStatus, r.events[0].kind);
    EXPECT_EQ(c.reply, r.events[0].reply);
    EXPECT_EQ(c.complete, r.events[0].complete);
    EXPECT_EQ("P", r.events[0].printer);
  }
}

TEST(TraceLogReader, ReadsOnlyNegativeLibraryResultsAsErrors) {
  struct Case {
    const char* message;
    bool error;
    const char* entryPoint;
    int32_t result;
  };
  // Only a library call's line with a negative result that fits 32 bits is an error, except -4
  // from a first call. Text after the number, as in "-8 size 40", is allowed.
  const Case cases[] = {
      {"QvGetStatus(2nd) : -17", true, "QvGetStatus(2nd)", -17},
      {"QvOpenChannel : -2", true, "QvOpenChannel", -2},
      {"QvGetDeviceID(2nd) : -8 size 40", true, "QvGetDeviceID(2nd)", -8},
      {"QvGetStatus(1st) : -4", false, "", 0},     // the size answer of a call without a buffer
      {"QvGetStatus(2nd) : -4", true, "QvGetStatus(2nd)", -4},
      {"QvInitialize : 0", false, "", 0},
      {"QvSend : 5", false, "", 0},
      {"State : -1, Key : x", false, "", 0},       // not a library call
      {"QvSend : -99999999999", false, "", 0},     // no 32-bit result
      {"Error : GetPrnStatus -17", false, "", 0},  // a step, not the library
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ReadResult r = Read(TraceLine("0001", "0002", 1, 0, c.message));
    ASSERT_EQ(c.error ? 1u : 0u, r.events.size());
    if (!c.error) continue;
    EXPECT_EQ(TraceEvent::Kind::kError, r.events[0].kind);
    EXPECT_EQ(c.entryPoint, r.events[0].entryPoint);
    EXPECT_EQ(c.result, r.events[0].result);
    // The entry point is the text before " : ", while the detail keeps the whole message.
    EXPECT_EQ(c.message, r.events[0].detail);
  }
}

TEST(TraceLogReader, NamesThePrinterAndChannelOfEachThread) {
  std::string log;
  // The printer name ends at the first comma.
  log += TraceLine("0001", "0002", 1, 0, "Printer : Left, Driver : D, Port : USB001, Model : M");
  // Both forms of the channel line give channel and mode, read as hexadecimal.
  log += TraceLine("0001", "0002", 2, 0, "Channel 0x02000001 mode 0x8007 : handle 1");
  log += TraceLine("0001", "0003", 3, 0, "Printer : Right");
  log += TraceLine("0001", "0003", 4, 0, "Channel : 0x10000005 mode 0x0007 handle 2");
  log += TraceLine("0001", "0002", 5, 0, "Binary_Data:68 62 6D");
  log += TraceLine("0001", "0003", 6, 0, "Binary_Data:40");
  log += TraceLine("0001", "0004", 7, 0, "Binary_Data:41");  // a thread of its own: the process's last
  log += TraceLine("0009", "0004", 8, 0, "Binary_Data:42");  // another process: none
  ReadResult r = Read(log);
  ASSERT_EQ(4u, r.events.size());
  EXPECT_EQ("Left", r.events[0].printer);
  // Thread 0002 keeps its own channel, though thread 0003 named another one later.
  EXPECT_EQ(0x02000001u, r.events[0].channel);
  EXPECT_EQ(0x8007u, r.events[0].channelMode);
  EXPECT_EQ("Right", r.events[1].printer);
  EXPECT_EQ(0x10000005u, r.events[1].channel);
  // Thread 0004 named no printer, so it takes Right, the last printer named in process 0001.
  EXPECT_EQ("Right", r.events[2].printer);
  EXPECT_EQ("", r.events[3].printer);
  // With no printer and no channel in its process, the event has an empty name and channel 0.
  EXPECT_EQ(0u, r.events[3].channel);
}

TEST(TraceLogReader, FollowsTheScopesOfEachThreadByDepth) {
  std::string log;
  log += ScopeLines("0001", "0002", 1, 0, "Outer");
  // Thread 0003 opens its scope at depth 1 while 0002 is at depth 0, yet each thread keeps its own
  // scopes.
  log += ScopeLines("0001", "0003", 1, 1, "OtherThread");  // the depth counter is shared
  log += ScopeLines("0001", "0002", 2, 2, "Inner");
  // Depth 3 on thread 0002 lies inside Inner, opened at 2. The exception's first word is the entry
  // point and the rest is the detail.
  log += TraceLine("0001", "0002", 3, 3, "Exception Error : RpcCall 0x000006BA");
  log += TraceLine("0001", "0003", 4, 2, "Exception Error : QvSend");
  // Depth 1 leaves Inner behind: the scope is the thread's last one opened at a depth below the
  // line's.
  log += TraceLine("0001", "0002", 5, 1, "Exception Error : QvRelease");
  // At depth 0 no scope is open, so the scope is empty.
  log += TraceLine("0001", "0002", 6, 0, "Exception Error : QvInitialize");
  ReadResult r = Read(log);
  ASSERT_EQ(4u, r.events.size());
  EXPECT_EQ("Inner", r.events[0].scope);
  EXPECT_EQ("RpcCall", r.events[0].entryPoint);
  EXPECT_EQ("0x000006BA", r.events[0].detail);
  EXPECT_EQ("OtherThread", r.events[1].scope);
  EXPECT_EQ("Outer", r.events[2].scope);
  EXPECT_EQ("", r.events[3].scope);
}

TEST(TraceLogReader, FindsNoTraceLineInWhatIsNoLog) {
  const std::string notLogs[] = {
      "",
      "\xFF\xFE",
      "just some text\nwith lines\n",
      Utf16("[Sample Inkjet Local]\nStatus=40 42\n"),
      std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16),
      "0001;0002;not a time; x\n",
      "0001;0002;    0:61.000; seconds out of range\n",
      "123456789;0002;    0:01.000; process number too long\n",
  };
  for (const std::string& bytes : notLogs) {
    ReadResult r = Read(bytes);
    EXPECT_EQ(0u, r.traceLines) << bytes;
    EXPECT_TRUE(r.events.empty());
  }
}

TEST(TraceLogReader, BoundsEveryField) {
  const std::string longName(100000, 'x');
  std::string dump = "Binary_Data:";
  // This is ten bytes more than a reply may hold.
  for (size_t i = 0; i < CTraceLogReader::kMaxReplyBytes + 10; ++i) dump += "AB ";
  std::string log = ScopeLines("0001", "0002", 1, 0, longName);
  log += TraceLine("0001", "0002", 2, 1, "Printer : " + longName);
  // The entry point and the detail are each 100000 bytes long.
  log += TraceLine("0001", "0002", 3, 1, "Exception Error : " + longName + " " + longName);
  log += TraceLine("0001", "0002", 4, 1, dump);
  ReadResult r = Read(log);
  ASSERT_EQ(2u, r.events.size());
  EXPECT_LE(r.events[0].scope.size(), CTraceLogReader::kMaxNameBytes);
  EXPECT_LE(r.events[0].printer.size(), CTraceLogReader::kMaxNameBytes);
  EXPECT_LE(r.events[0].entryPoint.size(), CTraceLogReader::kMaxNameBytes);
  EXPECT_LE(r.events[0].detail.size(), CTraceLogReader::kMaxDetailBytes);
  // The reply is cut at exactly kMaxReplyBytes and marked incomplete.
  EXPECT_EQ(CTraceLogReader::kMaxReplyBytes, r.events[1].reply.size());
  EXPECT_FALSE(r.events[1].complete);
}

// A 10 MB log goes through in one pass, fed as a reader of the file would.
TEST(TraceLogReader, ReadsATenMegabyteLogInOnePass) {
  std::string block;
  // Each block gives one status event and one error, and all its times are zero.
  block += ScopeLines("0A1C", "0B20", 0, 0, "PrGetStatus()");
  block += TraceLine("0A1C", "0B20", 0, 1, "Printer : Sample Inkjet Local, Driver : Sample, Port : USB001, Model : SX-100");
  block += TraceLine("0A1C", "0B20", 0, 1, std::string("Binary_Data:") + kReplyHex);
  block += TraceLine("0A1C", "0B20", 0, 1, "QvGetStatus(2nd) : -17");
  // The mark is fed once, ahead of all blocks, as at the head of a file.
  const std::string blockUtf16 = Utf16(block, false);
  // Enough blocks to pass 10 MiB: 10485760 divided by the block's size, plus one.
  const size_t blocks = 10 * 1024 * 1024 / blockUtf16.size() + 1;

  uint64_t statuses = 0, errors = 0;
  CTraceLogSummary summary;
  CTraceLogReader reader([&](const TraceEvent& e) {
    (e.kind == TraceEvent::Kind::kStatus ? statuses : errors) += 1;
    // Every reply gets status number 1, so all replies form a single run.
    summary.Add(e, 1);
  });
  reader.Feed(reinterpret_cast<const uint8_t*>("\xFF\xFE"), 2);
  for (size_t i = 0; i < blocks; ++i) reader.Feed(reinterpret_cast<const uint8_t*>(blockUtf16.data()), blockUtf16.size());
  reader.Finish();
  EXPECT_EQ(blocks, statuses);
  EXPECT_EQ(blocks, errors);
  ASSERT_EQ(1u, summary.Printers().size());
  EXPECT_EQ(blocks, summary.Printers()[0].replies);
  EXPECT_EQ(1u, summary.Printers()[0].runs.size());
}

TEST(TraceLogSummary, RunsGapsAndCountsPerPrinter) {
  std::string log;
  log += TraceLine("0001", "0002", 1000, 0, "Printer : A");
  log += TraceLine("0001", "0002", 1000, 0, "Binary_Data:01");  // 1
  log += TraceLine("0001", "0002", 2000, 0, "Binary_Data:01");  // 1
  // From 2000 to 9000 is 7000 ms, longer than the 1000 ms steps around it.
  log += TraceLine("0001", "0002", 9000, 0, "Binary_Data:01");  // 6, after the longest gap
  log += TraceLine("0001", "0002", 9500, 0, "Exception Error : QvGetStatus(2nd)");
  log += TraceLine("0001", "0002", 9600, 0, "QvGetStatus(1st) : -17");
  log += TraceLine("0001", "0002", 10000, 0, "Binary_Data:01");  // not decoded
  // Time runs back from 10000 to 500; the summary treats this as a restart and counts no gap.
  log += TraceLine("0001", "0002", 500, 0, "Binary_Data:01");    // after a restart: no gap
  log += TraceLine("0003", "0004", 600, 0, "Printer : B");
  log += TraceLine("0003", "0004", 700, 0, "Binary_Data:01");
  // These are the status numbers handed to Add, one per status event in order: five for A, then 21
  // for B.
  const std::vector<std::optional<int32_t>> numbers = {1, 1, 6, std::nullopt, 6, 21};
  CTraceLogSummary summary;
  size_t reply = 0;
  CTraceLogReader reader([&](const TraceEvent& e) {
    // The index advances only on status events, and at() throws if more statuses come than
    // numbers.
    summary.Add(e, e.kind == TraceEvent::Kind::kStatus ? numbers.at(reply++) : std::nullopt);
  });
  reader.Feed(reinterpret_cast<const uint8_t*>(log.data()), log.size());
  reader.Finish();

  ASSERT_EQ(2u, summary.Printers().size());
  const PrinterSummary& a = summary.Printers()[0];
  EXPECT_EQ("A", a.printer);
  EXPECT_EQ(5u, a.replies);
  EXPECT_EQ(1u, a.exceptions);
  EXPECT_EQ(1u, a.errors);
  // Runs split where the number changes: 1 twice, then 6, then the undecoded reply, then 6 again.
  // The nullopt keeps the second 6 apart from the first.
  ASSERT_EQ(4u, a.runs.size());
  EXPECT_EQ(1, a.runs[0].statusNumber);
  EXPECT_EQ("0:01.000", a.runs[0].first);
  EXPECT_EQ("0:02.000", a.runs[0].last);
  EXPECT_EQ(2u, a.runs[0].replies);
  EXPECT_EQ(6, a.runs[1].statusNumber);
  EXPECT_FALSE(a.runs[2].statusNumber.has_value());
  EXPECT_EQ(6, a.runs[3].statusNumber);
  EXPECT_EQ("0:00.500", a.runs[3].first);
  ASSERT_TRUE(a.longestGapMs.has_value());
  // 9000 − 2000, the longest step between A's replies.
  EXPECT_EQ(7000u, *a.longestGapMs);
  EXPECT_EQ("0:02.000", a.gapFrom);
  EXPECT_EQ("0:09.000", a.gapTo);
  const PrinterSummary& b = summary.Printers()[1];
  EXPECT_EQ("B", b.printer);
  EXPECT_EQ(1u, b.replies);
  // A single reply leaves no gap to measure.
  EXPECT_FALSE(b.longestGapMs.has_value());
}

}  // namespace
