// stmctl log on trace logs that monicore really wrote on this machine while
// it queried the virtual printer.
#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/log_switch.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/stmctl_runner.h"
#include "tests/support/vprinter_fixture.h"

namespace {

using nlohmann::json;
using stmtest::RunStmctl;
using stmtest::RunStmctlWithExitCode;

// Status code 0 with error 4 (status number 6), one ink at 80 %.
const char kReplyHex[] = "40424443205354320d0a0c000101000201040f0403010050";
const wchar_t kPrinter[] = L"Sample Inkjet Local";

std::string Scenario(const std::string& extra = "") {
  return "[Sample Inkjet Local]\nDeviceID=MFG:SAMPLE;MDL:SX-100;\nChannels=0x10000005:0x0007\nStatus=" +
         std::string(kReplyHex) + "\n" + extra;
}

std::vector<json> JsonLines(const std::string& out) {
  std::vector<json> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) lines.push_back(json::parse(line, nullptr, false));
  return lines;
}

std::vector<json> EventsOf(const std::vector<json>& lines, const std::string& kind) {
  std::vector<json> found;
  for (const json& e : lines)
    if (e.is_object() && e["event"] == kind) found.push_back(e);
  return found;
}

// Two queries with the trace log switched on, read back through stmctl.
class StmctlLog : public ::testing::Test {
 protected:
  void Query(LONG expected) {
    json out = json::parse(RunStmctl(L"query \"Sample Inkjet Local\""), nullptr, false);
    ASSERT_TRUE(out.is_object());
    ASSERT_EQ(expected, out["result"]);
  }
  stmtest::ScopedMachineTraceLog log;
};

TEST_F(StmctlLog, AQueryDecodesBackToTheReplyThePrinterSent) {
  stmtest::ScopedScenario scenario(Scenario());
  Query(24);
  Query(24);

  stmtest::StmctlRun run = RunStmctlWithExitCode(L"log");  // this machine's log
  ASSERT_EQ(0u, run.exitCode) << run.err;
  std::vector<json> lines = JsonLines(run.out);
  std::vector<json> replies = EventsOf(lines, "status");
  ASSERT_EQ(2u, replies.size()) << run.out;
  const json& r = replies[0];
  EXPECT_EQ(kReplyHex, r["reply_hex"]);
  EXPECT_EQ(true, r["complete"]);
  EXPECT_EQ("Sample Inkjet Local", r["printer"]);
  EXPECT_EQ("CGetPrinterStatus::ProcMain", r["scope"]);
  EXPECT_TRUE(r["time"].is_string() && r["process"].is_string() && r["thread"].is_string() && r["depth"].is_number());
  EXPECT_EQ(true, r["decoded"]);
  EXPECT_EQ(6, r["status_number"]);
  EXPECT_EQ(0, r["status_code"]);
  EXPECT_EQ(4, r["error_code"]);
  ASSERT_EQ(1u, r["inks"].size());
  EXPECT_EQ(80, r["inks"][0]["remaining"]);
  EXPECT_EQ("Black", r["inks"][0]["name"]) << "the cartridge names of the installed printer's driver";
  EXPECT_TRUE(EventsOf(lines, "exception").empty());
  EXPECT_TRUE(EventsOf(lines, "error").empty()) << run.out;

  // Filters: printer names compare without case, threads by number.
  EXPECT_EQ(lines.size(), JsonLines(RunStmctl(L"log --printer \"sample inkjet LOCAL\"")).size());
  EXPECT_EQ("", RunStmctl(L"log --printer \"Sample Inkjet Network\""));
  EXPECT_EQ("", RunStmctl(L"log --since 99999:00.000"));
  std::string thread = r["thread"];
  std::vector<json> ofThread = JsonLines(RunStmctl(L"log --thread 0" + std::wstring(thread.begin(), thread.end())));
  ASSERT_EQ(1u, ofThread.size());
  EXPECT_EQ(r["line"], ofThread[0]["line"]);
  stmtest::StmctlRun badSince = RunStmctlWithExitCode(L"log --since 5");
  EXPECT_EQ(1u, badSince.exitCode);
  EXPECT_NE(std::string::npos, badSince.err.find("--since")) << badSince.err;

  std::vector<json> summary = JsonLines(RunStmctl(L"log --summary"));
  ASSERT_EQ(1u, summary.size());
  const json& s = summary[0];
  EXPECT_EQ("Sample Inkjet Local", s["printer"]);
  EXPECT_EQ(2, s["replies"]);
  ASSERT_EQ(1u, s["statuses"].size());
  EXPECT_EQ(6, s["statuses"][0]["status_number"]);
  EXPECT_EQ(r["time"], s["statuses"][0]["first"]);
  EXPECT_EQ(replies[1]["time"], s["statuses"][0]["last"]);
  EXPECT_EQ(0, s["exceptions"]);
  EXPECT_EQ(0, s["errors"]);
  EXPECT_TRUE(s["longest_gap_ms"].is_number());
}

TEST_F(StmctlLog, ReadsTheLogAfterAnEditorConvertedIt) {
  stmtest::ScopedScenario scenario(Scenario());
  Query(24);
  // UTF-8 with CR LF line ends, as an editor or a mail program saves it.
  const std::wstring text = log.Text();
  std::string utf8(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                           nullptr, 0, nullptr, nullptr)),
                   '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                      static_cast<int>(utf8.size()), nullptr, nullptr);
  std::string crlf;
  for (char c : utf8) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  stmtest::ScratchDir dir(L"slg");
  const std::wstring path = dir.Write(L"mailed.log", crlf);

  std::vector<json> replies = EventsOf(JsonLines(RunStmctl(L"log \"" + path + L"\"")), "status");
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ(kReplyHex, replies[0]["reply_hex"]);
  EXPECT_EQ(6, replies[0]["status_number"]);
}

TEST_F(StmctlLog, InjectedFaultsShowAsAnExceptionAndAnError) {
  stmtest::ScopedScenario scenario(Scenario("Fault.QvGetStatus.2nd=raise\n"));
  Query(-99);
  scenario.Update(Scenario("Fault.QvGetStatus.1st=-17\n"));
  Query(-17);

  std::vector<json> lines = JsonLines(RunStmctl(L"log"));
  EXPECT_TRUE(EventsOf(lines, "status").empty());
  std::vector<json> raised = EventsOf(lines, "exception");
  ASSERT_EQ(1u, raised.size());
  EXPECT_EQ("QvGetStatus(2nd)", raised[0]["entry_point"]);
  EXPECT_EQ("CGetPrinterStatus::GetPrnStatus", raised[0]["scope"]);
  EXPECT_EQ("Sample Inkjet Local", raised[0]["printer"]);
  std::vector<json> failed = EventsOf(lines, "error");
  ASSERT_EQ(1u, failed.size());
  EXPECT_EQ("QvGetStatus(1st)", failed[0]["entry_point"]);
  EXPECT_EQ(-17, failed[0]["result"]);

  std::vector<json> summary = JsonLines(RunStmctl(L"log --summary"));
  ASSERT_EQ(1u, summary.size());
  EXPECT_EQ(0, summary[0]["replies"]);
  EXPECT_EQ(1, summary[0]["exceptions"]);
  EXPECT_EQ(1, summary[0]["errors"]);
}

TEST(StmctlLogFile, WhatIsNoLogIsAClearError) {
  stmtest::ScratchDir dir(L"slg");
  const std::wstring notALog = dir.Write(L"printer.ini", "[Sample Inkjet Local]\r\nStatus=40 42\r\n");
  stmtest::StmctlRun run = RunStmctlWithExitCode(L"log \"" + notALog + L"\"");
  EXPECT_EQ(1u, run.exitCode);
  EXPECT_EQ("", run.out);
  EXPECT_NE(std::string::npos, run.err.find("is not a trace log")) << run.err;

  run = RunStmctlWithExitCode(L"log \"" + dir.File(L"missing.log") + L"\"");
  EXPECT_EQ(1u, run.exitCode);
  EXPECT_NE(std::string::npos, run.err.find("cannot open")) << run.err;
}

}  // namespace
