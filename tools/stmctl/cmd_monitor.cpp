// stmctl monitor "PRINTER" [--polls N] [--error-switch 0|1] [--interval-ms MS]:
// the sequence a printer driver runs while it prints (start, channel, model
// check, timer value, N status polls, end), one JSON line per step.
#include <nlohmann/json.hpp>

#include <cwchar>

#include "foundation/datreader.h"
#include "tools/stmctl/commands.h"
#include "tools/stmctl/monicore_api.h"
#include "tools/stmctl/textconv.h"

namespace {

// Bounds that keep a mistyped option from running for days.
constexpr long kMaxPolls = 100000;
// At most ten minutes between polls.
constexpr long kMaxIntervalMs = 600000;

// Keys of extra are added after step and result. An extra key with either of those names would
// replace it.
void PrintStep(const char* step, LONG result, nlohmann::ordered_json extra = nlohmann::ordered_json::object()) {
  nlohmann::ordered_json out;
  out["step"] = step;
  out["result"] = result;
  for (auto& item : extra.items()) out[item.key()] = item.value();
  PrintJson(out.dump());
}

}  // namespace

int CmdMonitor(int argc, wchar_t** argv) {
  if (argc < 1) return Usage();
  long polls = 1, errorSwitch = 0, intervalMs = 1000;
  for (int i = 1; i < argc; ++i) {
    // ok stays false for any argument other than the three options, so an unknown option ends in
    // Usage.
    bool ok = false;
    if (wcscmp(argv[i], L"--polls") == 0) ok = ReadNumberOption(argc, argv, i, 0, kMaxPolls, polls);
    else if (wcscmp(argv[i], L"--error-switch") == 0) ok = ReadNumberOption(argc, argv, i, 0, 1, errorSwitch);
    else if (wcscmp(argv[i], L"--interval-ms") == 0) ok = ReadNumberOption(argc, argv, i, 0, kMaxIntervalMs, intervalMs);
    if (!ok) return Usage();
  }
  CMonicoreApi api;
  if (!api.Loaded() || !api.Error().empty()) return Fail(api.Error());

  const std::wstring printer = argv[0];
  CDriverArguments names;
  // Driver, port and model ID come from the spooler's entry for the printer. The API is loaded
  // before this lookup, so a missing library is reported first.
  if (!GetDriverArguments(printer, names)) return Fail(L"no such printer in the spooler");

  // Each step's result is printed but none stops the sequence. Later steps run even when start or
  // channel failed, and channel then may still be 0 for the timer call.
  PrintStep("start", api.PrMonitoringStart(nullptr, printer.c_str(), names.driver.c_str(), names.port.c_str(),
                                           names.modelId.c_str(), nullptr, nullptr, nullptr));
  DWORD channel = 0;
  LONG result = api.PrGetChannel(&channel);
  PrintStep("channel", result, {{"channel", channel}});
  PrintStep("model", api.PrCheckModelID());
  DWORD network = 0;
  result = api.PrGetTimerValue(channel, &network);
  // The call's own return value is printed both as result and as value, next to the network
  // out-value.
  PrintStep("timer", result, {{"value", result}, {"network", network}});
  // With --polls 0 no status is read and end follows at once. The sleep comes only between polls,
  // so N polls wait N-1 intervals: --polls 3 --interval-ms 500 sleeps twice, 1000 ms in all.
  for (long poll = 0; poll < polls; ++poll) {
    if (poll > 0) Sleep(static_cast<DWORD>(intervalMs));
    DWORD popup = 0, sound = 0, printing = 0;
    LONG statusNo = 0, simpleStatusNo = 0;
    result = api.PrGetStatus(errorSwitch, &popup, &sound, &printing, &statusNo, &simpleStatusNo);
    PrintStep("poll", result,
              {{"poll", poll + 1},
               {"popup", popup},
               {"sound", sound},
               {"printing", printing},
               {"status_number", statusNo},
               {"simple_status_number", simpleStatusNo}});
  }
  // End is called whatever the earlier steps returned.
  PrintStep("end", api.PrMonitoringEnd());
  return 0;
}
