// stmctl monitor: the driver's monitoring sequence, one JSON line per step.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/stmctl_runner.h"
#include "tests/support/vprinter_fixture.h"

namespace {

using nlohmann::json;

// Runs stmctl and parses each non-empty stdout line as JSON with exceptions off, so a line that is
// not JSON becomes a discarded value instead of throwing; the later is_object checks then fail on
// it. Empty output gives an empty vector.
std::vector<json> Steps(const std::wstring& arguments) {
  std::vector<json> steps;
  std::istringstream lines(stmtest::RunStmctl(arguments));
  for (std::string line; std::getline(lines, line);) {
    // A CRLF line ending leaves a trailing carriage return after getline, and the parser would see
    // it as part of the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) steps.push_back(json::parse(line, nullptr, false));
  }
  return steps;
}

// Builds a one-printer scenario section whose Status= value is the only part that varies between
// runs.
std::string Scenario(const std::string& status) {
  return "[Sample Inkjet Local]\nDeviceID=MFG:SAMPLE;MDL:SX-100;\nChannels=0x10000005:0x0007\nStatus=" + status +
         "\n";
}

TEST(StmctlMonitor, RunsTheSequenceAndFollowsThePrinterBetweenRuns) {
  // Ready, then (after the scenario is rewritten) a reply that decodes to a
  // communication error: the error switch turns it into status 22.
  stmtest::ScopedScenario scenario(Scenario("\"@BDC ST2\" 0D 0A 03 00 01 01 04"));
  // With an interval of 0 the two polls follow each other without a wait.
  std::vector<json> steps = Steps(L"monitor \"Sample Inkjet Local\" --polls 2 --error-switch 1 --interval-ms 0");
  // One step line each for start, channel, model and timer, one per poll, and one for end, so two
  // polls give seven lines.
  ASSERT_EQ(7u, steps.size());
  const char* names[] = {"start", "channel", "model", "timer", "poll", "poll", "end"};
  for (size_t i = 0; i < steps.size(); ++i) {
    // Stops the loop before a discarded value is indexed.
    ASSERT_TRUE(steps[i].is_object()) << i;
    EXPECT_EQ(names[i], steps[i]["step"]) << i;
  }
  EXPECT_EQ(0, steps[0]["result"]);
  EXPECT_EQ(0, steps[1]["result"]);
  EXPECT_EQ(0x10000005, steps[1]["channel"]);
  EXPECT_EQ(1, steps[2]["result"]);
  EXPECT_EQ(5, steps[3]["value"]);
  EXPECT_EQ(0, steps[3]["network"]);
  EXPECT_EQ(1, steps[4]["result"]);
  EXPECT_EQ(1, steps[4]["status_number"]);
  EXPECT_EQ(1, steps[4]["simple_status_number"]);
  EXPECT_EQ(1, steps[4]["printing"]);
  // For popup and sound only their presence is checked, not their values.
  for (const char* key : {"popup", "sound"}) EXPECT_TRUE(steps[4].contains(key)) << key;
  // The second poll of the run reads the same ready printer again.
  for (const char* key : {"result", "status_number", "simple_status_number", "printing"})
    EXPECT_EQ(steps[4][key], steps[5][key]) << key;
  EXPECT_EQ(1, steps[5]["status_number"]);
  EXPECT_EQ(0, steps[6]["result"]);

  // Only the last byte of the reply changes. Update rewrites the scenario in place, so the next
  // run reads the new reply.
  scenario.Update(Scenario("\"@BDC ST2\" 0D 0A 03 00 01 01 00"));
  // One poll gives six lines, one fewer than the two-poll run above.
  steps = Steps(L"monitor \"Sample Inkjet Local\" --polls 1 --error-switch 1");
  ASSERT_EQ(6u, steps.size());
  EXPECT_EQ(1, steps[4]["result"]);
  EXPECT_EQ(0, steps[4]["status_number"]);
  // The streamed text names status 22, while the field itself holds 14.
  EXPECT_EQ(14, steps[4]["simple_status_number"]) << "status 22";
}

TEST(StmctlMonitor, APrinterThatCannotBeMonitored) {
  // Without MFG in the device ID and with a different channel value, the run still prints all six
  // lines.
  stmtest::ScopedScenario scenario("[Sample Inkjet Local]\nDeviceID=MDL:SX-100;\nChannels=0x10000005:0x0003\n");
  std::vector<json> steps = Steps(L"monitor \"Sample Inkjet Local\" --polls 1");
  ASSERT_EQ(6u, steps.size());
  EXPECT_EQ(1, steps[1]["result"]) << "no status channel";
  EXPECT_EQ(0, steps[1]["channel"]);
  EXPECT_EQ(1, steps[4]["result"]);
  EXPECT_EQ(11, steps[4]["simple_status_number"]) << "a communication failure without a channel";
  // An option value that is not a number prints usage instead of steps, so Steps finds no lines.
  EXPECT_TRUE(Steps(L"monitor \"Sample Inkjet Local\" --polls x").empty()) << "bad option: usage, no steps";
}

}  // namespace
