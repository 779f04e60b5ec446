// The virtual printer's entry points: the bidirectional library contract
// answered from the scenario file. Built once per library generation
// (QVAPI_GENERATION 1..4), one file name each.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <type_traits>

#include "core/comm/qvapi_contract.h"
#include "scenario.h"
#include "snmp.h"
#include "store.h"

#if !defined(QVAPI_GENERATION) || QVAPI_GENERATION < 1 || QVAPI_GENERATION > 4
#error QVAPI_GENERATION must be 1..4
#endif

namespace vprinter {
// The #error guard above leaves exactly one of four branches, so the #else branch stands for
// generation 4 alone.
const char* DllName() {
#if QVAPI_GENERATION == 1
  return "QVAPI.DLL";
#elif QVAPI_GENERATION == 2
  return "QVAPI2.DLL";
#elif QVAPI_GENERATION == 3
  return "QVAPI3.DLL";
#else
  return "QVAPI4.DLL";
#endif
}
}  // namespace vprinter

namespace {
using namespace vprinter;
using Clock = std::chrono::steady_clock;

// This library's own failure results (the contract leaves them open).
constexpr int kNotInitialised = -20;
// Every entry point hands these back through Call::Done, so the log line shows which check stopped
// a call: argument checks give kBadArgument, unknown or closed handles kBadHandle, names with no
// visible section kUnknownName.
constexpr int kBadArgument = -21;
constexpr int kBadHandle = -22;
constexpr int kUnknownName = -23;
constexpr int kNoSuchChannel = -24;
constexpr int kCancelled = -25;
constexpr int kUnsupported = -26;

// Queue drops a reply without a word once a channel holds this many, so a caller that sends and
// never receives cannot grow a queue without limit.
constexpr size_t kMaxQueuedReplies = 1024;
// Visible treats a name with no terminator in its first 4096 bytes as unknown, so the lookup never
// reads past that many bytes.
constexpr size_t kMaxNameBytes = 4096;
// A hang fault holds a call at most this long; after that the call carries on as if no fault were
// set.
constexpr auto kHangLimit = std::chrono::minutes(10);
// Only sends on this channel number, to a printer whose section sets snmp, are parsed as SNMP
// commands in QvSend.
constexpr uint32_t kNetworkChannel = 4;

// One queued reply; ready is the queue time plus the printer's replyDelayMs, and QvReceive hands
// nothing out before it.
struct Pending {
  Bytes data;
  Clock::time_point ready;
};

// One open handle; name and kind are kept instead of a Printer pointer, so each later call finds
// the section again in the scenario current at that call.
struct ChannelState {
  std::string name;
  int kind = 0;
  uint32_t number = 0;
  std::deque<Pending> replies;
  // A counter, not a flag: QvReceive notes its value on entry and answers kCancelled when it
  // changes, so a cancel reaches only receives already waiting.
  uint64_t cancels = 0;
  // Set under g_mu as the handle leaves g_open; a receiver still holding its own shared_ptr sees
  // it and answers kBadHandle.
  bool closed = false;
};

// Call::Faulted takes a snapshot from it, and the call uses that one Scenario to its end.
ScenarioStore g_store;
std::mutex g_mu;  // guards everything below
// Notified on each queued reply, close, cancel and final release; QvReceive waits on it while
// holding g_mu.
std::condition_variable g_cv;
// Shared pointers, so a call that found a channel keeps it alive after QvCloseChannel or QvRelease
// erases the handle.
std::map<int, std::shared_ptr<ChannelState>> g_open;
int g_lastHandle = 0;
// QvInitialize adds one and QvRelease takes one; while it is zero every entry point except
// QvGetEnvInfo answers kNotInitialised.
int g_initCount = 0;
// Sends that matched each first-reply prefix, per printer section, since the
// scenario was last read.
// (Held, so a newly read scenario never takes the counted one's address.)
std::shared_ptr<const Scenario> g_countedScenario;
// Outer key is Lower(p.name); Reply passes the inner map to ChooseReply and clears all of it when
// the scenario pointer differs from g_countedScenario.
std::map<std::string, std::map<Bytes, uint32_t>> g_firstSends;

// Read through a volatile pointer so the compiler cannot see it is null:
// the write below is a genuine access violation, not a trap instruction.
volatile int* volatile g_nowhere = nullptr;

// Called only by the raise fault in Call::Faulted.
__attribute__((noinline)) void RaiseAccessViolation() { *g_nowhere = 0x5A; }

// Takes g_mu itself, so no caller may hold it; entry points ask after the fault lookup, so faults
// apply even before QvInitialize.
bool Initialised() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_initCount > 0;
}

// Null for a handle never opened or already closed; the returned copy keeps the channel alive
// after its handle is erased.
std::shared_ptr<ChannelState> FindChannel(int handle) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_open.find(handle);
  return it == g_open.end() ? nullptr : it->second;
}

// The section answering for a name, or null when this file does not know the
// printer (no section, generation not listed, or the other kind of name).
const Printer* Visible(const Scenario& s, const char* name, int kind) {
  // A null name or one that fills all kMaxNameBytes without a terminator is never looked up.
  if (!name || strnlen(name, kMaxNameBytes) == kMaxNameBytes) return nullptr;
  const Printer* p = s.Lookup(name, kind);
  // The library section holds library-wide keys; it is not a printer.
  if (!p || p == s.Library() || !(p->generations & (1u << QVAPI_GENERATION))) return nullptr;
  // Reaching here p is a printer section whose generations mask holds 1u << QVAPI_GENERATION, for
  // example 0x4 in generation 2.
  return p;
}

// The printer behind an open channel, null when it or its channel has gone
// from the scenario since the channel was opened.
const Printer* Behind(const Scenario& s, const ChannelState* ch) {
  // Resolves the name again and then also needs the channel number still listed; QvGetStatus,
  // QvSend and QvReceive turn a null answer into qvapi::kHardFailure.
  if (!ch) return nullptr;
  const Printer* p = Visible(s, ch->name.c_str(), ch->kind);
  if (!p) return nullptr;
  for (const auto& c : p->channels)
    if (c.number == ch->number) return p;
  return nullptr;
}

// A null section yields no fault, which lets Find search the printer slot even when no printer
// applies.
const Fault* FaultIn(const Printer* p, const std::string& key) {
  if (!p) return nullptr;
  auto it = p->faults.find(key);
  return it == p->faults.end() ? nullptr : &it->second;
}

// Cuts at 200 bytes and marks the cut inside the quotes: a 250-byte name logs its first 200 bytes
// then ..." while a short one reads its own terminator at name[n].
std::string Quoted(const char* name) {
  if (!name) return "null";
  size_t n = strnlen(name, 200);
  std::string out = "\"" + std::string(name, n) + (name[n] ? "...\"" : "\"");
  return out;
}

// One entry-point call: its log line, its faults and its result.
class Call {
 public:
  // sized marks a size-then-fill call; a null buffer makes the phase "1st", else "2nd", so
  // QvGetDeviceID with no buffer logs args ending in " (1st)" and may match a phased fault key.
  Call(const char* entryPoint, std::string args, const void* buffer = nullptr, bool sized = false)
      : m_ep(entryPoint), m_key(Lower(entryPoint)), m_args(std::move(args)) {
    if (sized) {
      m_phase = buffer ? "2nd" : "1st";
      m_args += m_args.empty() ? "(" : " (";
      m_args += m_phase;
      m_args += ")";
    }
  }

  // Applies the fault the scenario sets for this call; `section` picks the
  // printer section from a scenario (null: library-wide keys only). Returns
  // true when the fault's result replaces the call. Leaves the scenario the
  // call goes on with in `scenario`.
  template <typename Section>
  bool Faulted(Section section, int& result) {
    // Fixed once, so the whole hang stays within kHangLimit however often the scenario is got
    // again.
    const auto deadline = Clock::now() + kHangLimit;
    bool hanging = false;
    for (;;) {
      // Got anew on every pass, so a hang ends as soon as the current scenario no longer sets it,
      // and the caller goes on with that latest scenario.
      scenario = g_store.Get();
      Fault f = Find(section(*scenario));
      switch (f.kind) {
        case Fault::kNone:
          return false;
        case Fault::kResult:
          result = f.result;
          return true;
        case Fault::kRaise:
          Log("raise");
          RaiseAccessViolation();
          result = qvapi::kException;  // only if a handler resumed us
          return true;
        case Fault::kHang:
          // Logged once per call, not on every 50 ms pass.
          if (!hanging) Log("hang");
          hanging = true;
          if (Clock::now() >= deadline) return false;
          Sleep(50);
          break;
      }
    }
  }

  // Adds the size only when a pointer is given and returns the result untouched, so entry points
  // can end with return call.Done(...).
  int Done(int result, const int* size = nullptr) {
    std::string r = std::to_string(result);
    if (size) r += " size=" + std::to_string(*size);
    Log(r);
    return result;
  }

  // Null until Faulted runs; every entry point calls Faulted before reading it.
  std::shared_ptr<const Scenario> scenario;

 private:
  // Search order is the printer's phased key, the printer's plain key, then the same two in the
  // library section, so a printer fault overrides a library one and "<key>.1st" overrides "<key>".
  Fault Find(const Printer* printer) const {
    const Printer* library = scenario->Library();
    std::string phased = m_phase ? m_key + "." + m_phase : std::string();
    for (const Printer* p : {printer, library}) {
      if (m_phase)
        if (const Fault* f = FaultIn(p, phased)) return *f;
      if (const Fault* f = FaultIn(p, m_key)) return *f;
    }
    return Fault{};
  }

  // Line form: entry point, arguments if any, " => ", then the result text.
  void Log(const std::string& result) const {
    std::string line = m_ep;
    if (!m_args.empty()) line += " " + m_args;
    line += " => " + result;
    CallLog(line);
  }

  const char* m_ep;
  std::string m_key;
  std::string m_args;
  // Null for calls that are not size-then-fill; otherwise one of the literals "1st" or "2nd".
  const char* m_phase = nullptr;
};

// Size.<entry point>: the size the first call of a pair reports instead of the real one.
int SizeFor(const Scenario& s, const Printer* p, const char* ep, int real) {
  // The printer's sizes come first, then the library's; p may be null and is skipped. A size of 3
  // set here makes a first call report 3 even for a 20-byte answer.
  const std::string key = Lower(ep);
  for (const Printer* q : {p, s.Library()}) {
    if (!q) continue;
    auto it = q->sizes.find(key);
    if (it != q->sizes.end()) return it->second;
  }
  return real;
}

// Size-then-fill for a byte string: no buffer -> -4 and the reported size;
// with a buffer, at most *size bytes are written, *size becomes the count
// and so does the result.
int Fill(const Bytes& data, BYTE* buffer, int* size, int reportedSize) {
  // reportedSize matters only in the first phase; a second phase copies min(data, *size) bytes,
  // for example 4 of 10 with *size 4, adds no terminator and returns 4.
  if (!buffer) {
    *size = reportedSize;
    return qvapi::kNeedBuffer;
  }
  // Checked before the cast to size_t, which would turn a negative size into a huge one.
  if (*size < 0) return kBadArgument;
  size_t n = std::min(data.size(), static_cast<size_t>(*size));
  if (n) std::memcpy(buffer, data.data(), n);
  *size = static_cast<int>(n);
  return static_cast<int>(n);
}

// Wraps from INT32_MAX to 1 and skips handles still open, so every handle handed out is positive
// and not in use; the caller must hold g_mu.
int NextHandle() {  // under g_mu
  do {
    g_lastHandle = g_lastHandle == INT32_MAX ? 1 : g_lastHandle + 1;
  } while (g_open.count(g_lastHandle));
  return g_lastHandle;
}

// Takes g_mu itself; the notify lets a waiting QvReceive work out its wake time again.
void Queue(ChannelState& ch, Bytes data, uint32_t delayMs) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (ch.replies.size() >= kMaxQueuedReplies) return;
  ch.replies.push_back({std::move(data), Clock::now() + std::chrono::milliseconds(delayMs)});
  g_cv.notify_all();
}

// These make the section selector passed to Faulted, applied to each scenario it gets; the name
// variant keeps the caller's pointer, which lives for the call, and a null channel gives
// library-wide faults only.
auto NoSection() {
  return [](const Scenario&) -> const Printer* { return nullptr; };
}
auto SectionOf(const char* name, int kind) {
  return [name, kind](const Scenario& s) { return Visible(s, name, kind); };
}
auto SectionOf(const std::shared_ptr<ChannelState>& ch) {
  return [ch](const Scenario& s) { return ch ? Visible(s, ch->name.c_str(), ch->kind) : nullptr; };
}

}  // namespace

extern "C" {

// The library section's initialize key sets the result, 0 when absent; only a result of zero or
// more counts as an initialisation, and a faulted call never counts.
int WINAPI QvInitialize(void) {
  Call call("QvInitialize", "");
  int result = 0;
  if (call.Faulted(NoSection(), result)) return call.Done(result);
  const Printer* lib = call.scenario->Library();
  result = lib && lib->initialize ? *lib->initialize : 0;
  if (result >= 0) {
    std::lock_guard<std::mutex> lock(g_mu);
    ++g_initCount;
  }
  return call.Done(result);
}

// Each successful QvInitialize needs its own QvRelease; g_mu stays held through Done so the count
// and the log agree.
int WINAPI QvRelease(void) {
  Call call("QvRelease", "");
  int result = 0;
  if (call.Faulted(NoSection(), result)) return call.Done(result);
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_initCount == 0) return call.Done(kNotInitialised);
  if (--g_initCount == 0) {
    // The last release closes every channel and wakes their receivers.
    for (auto& [handle, ch] : g_open) ch->closed = true;
    g_open.clear();
    g_cv.notify_all();
  }
  return call.Done(0);
}

// The second phase copies the ID, writes a terminator only when room is left (id of 20 bytes,
// *size 32 gives buffer[20] = 0, *size 20 gives none) and answers 0, not the byte count.
int WINAPI QvGetDeviceID(int nameKind, const char* name, char* buffer, int* size) {
  Call call("QvGetDeviceID", std::to_string(nameKind) + " " + Quoted(name), buffer, true);
  int result = 0;
  if (call.Faulted(SectionOf(name, nameKind), result)) return call.Done(result, size);
  if (!Initialised()) return call.Done(kNotInitialised);
  if (!name || !size) return call.Done(kBadArgument);
  const Printer* p = Visible(*call.scenario, name, nameKind);
  if (!p) return call.Done(kUnknownName);
  const Bytes id(p->deviceId.begin(), p->deviceId.end());
  int cap = *size;
  result = Fill(id, reinterpret_cast<BYTE*>(buffer), size,
                SizeFor(*call.scenario, p, "QvGetDeviceID", static_cast<int>(id.size())));
  if (result >= 0) {
    if (*size < cap) buffer[*size] = '\0';
    result = 0;
  }
  return call.Done(result, size);
}

// Sizes are in bytes of qvapi::ChannelEntry; the second phase writes only whole entries that fit,
// each with its third field 0, and answers the number of entries written.
int WINAPI QvGetAvailableChannel(int nameKind, const char* name, void* buffer, int* size) {
  Call call("QvGetAvailableChannel", std::to_string(nameKind) + " " + Quoted(name), buffer, true);
  int result = 0;
  if (call.Faulted(SectionOf(name, nameKind), result)) return call.Done(result, size);
  if (!Initialised()) return call.Done(kNotInitialised);
  if (!name || !size) return call.Done(kBadArgument);
  const Printer* p = Visible(*call.scenario, name, nameKind);
  if (!p) return call.Done(kUnknownName);
  const int bytes = static_cast<int>(p->channels.size() * sizeof(qvapi::ChannelEntry));
  if (!buffer) {
    *size = SizeFor(*call.scenario, p, "QvGetAvailableChannel", bytes);
    return call.Done(qvapi::kNeedBuffer, size);
  }
  if (*size < 0) return call.Done(kBadArgument, size);
  const size_t room = static_cast<size_t>(*size) / sizeof(qvapi::ChannelEntry);
  const size_t n = std::min(room, p->channels.size());
  auto* out = static_cast<BYTE*>(buffer);
  for (size_t i = 0; i < n; ++i) {
    qvapi::ChannelEntry e{p->channels[i].number, p->channels[i].mode, 0};
    std::memcpy(out + i * sizeof e, &e, sizeof e);
  }
  *size = static_cast<int>(n * sizeof(qvapi::ChannelEntry));
  return call.Done(static_cast<int>(n), size);
}

// The channel must be listed for the printer; each open gives a new handle, so one channel may be
// open under several handles.
int WINAPI QvOpenChannel(int nameKind, const char* name, DWORD channel) {
  char number[16];
  snprintf(number, sizeof number, " 0x%X", static_cast<unsigned>(channel));
  Call call("QvOpenChannel", std::to_string(nameKind) + " " + Quoted(name) + number);
  int result = 0;
  if (call.Faulted(SectionOf(name, nameKind), result)) return call.Done(result);
  if (!Initialised()) return call.Done(kNotInitialised);
  if (!name) return call.Done(kBadArgument);
  const Printer* p = Visible(*call.scenario, name, nameKind);
  if (!p) return call.Done(kUnknownName);
  for (const auto& c : p->channels) {
    if (c.number != channel) continue;
    auto ch = std::make_shared<ChannelState>();
    ch->name = name;
    ch->kind = nameKind;
    ch->number = c.number;
    // g_mu is taken only around choosing and storing the handle.
    std::lock_guard<std::mutex> lock(g_mu);
    int handle = NextHandle();
    g_open[handle] = std::move(ch);
    return call.Done(handle);
  }
  return call.Done(kNoSuchChannel);
}

// Faults are looked up with the channel's section found before it closes; marking it closed wakes
// any QvReceive waiting on it into kBadHandle.
int WINAPI QvCloseChannel(int handle) {
  Call call("QvCloseChannel", std::to_string(handle));
  int result = 0;
  if (call.Faulted(SectionOf(FindChannel(handle)), result)) return call.Done(result);
  if (!Initialised()) return call.Done(kNotInitialised);
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_open.find(handle);
  if (it == g_open.end()) return call.Done(kBadHandle);
  it->second->closed = true;
  g_open.erase(it);
  g_cv.notify_all();
  return call.Done(0);
}

// Accepts no options: data and size are never read, and a known handle always gets kUnsupported
// unless a fault replaces the call.
int WINAPI QvSetOption(int handle, int option, void* data, int* size) {
  Call call("QvSetOption", std::to_string(handle) + " " + std::to_string(option));
  int result = 0;
  auto ch = FindChannel(handle);
  if (call.Faulted(SectionOf(ch), result)) return call.Done(result);
  if (!Initialised()) return call.Done(kNotInitialised);
  return call.Done(ch ? kUnsupported : kBadHandle);
}

int WINAPI QvGetOption(int handle, int option, void* data, int* size) {
  Call call("QvGetOption", std::to_string(handle) + " " + std::to_string(option));
  int result = 0;
  auto ch = FindChannel(handle);
  if (call.Faulted(SectionOf(ch), result)) return call.Done(result);
  if (!Initialised()) return call.Done(kNotInitialised);
  return call.Done(ch ? kUnsupported : kBadHandle);
}

// Only receives already waiting see the new count; a later QvReceive starts from it.
int WINAPI QvReceiveCancel(int handle) {
  Call call("QvReceiveCancel", std::to_string(handle));
  int result = 0;
  auto ch = FindChannel(handle);
  if (call.Faulted(SectionOf(ch), result)) return call.Done(result);
  if (!Initialised()) return call.Done(kNotInitialised);
  if (!ch) return call.Done(kBadHandle);
  std::lock_guard<std::mutex> lock(g_mu);
  ++ch->cancels;
  g_cv.notify_all();
  return call.Done(0);
}

// A status set for the channel number wins over the printer's; empty status with a reported size
// of 0 answers 0 and size 0 in either phase.
int WINAPI QvGetStatus(int handle, BYTE* buffer, int* size) {
  Call call("QvGetStatus", std::to_string(handle), buffer, true);
  int result = 0;
  auto ch = FindChannel(handle);
  if (call.Faulted(SectionOf(ch), result)) return call.Done(result, size);
  if (!Initialised()) return call.Done(kNotInitialised);
  if (!size) return call.Done(kBadArgument);
  if (!ch) return call.Done(kBadHandle);
  const Printer* p = Behind(*call.scenario, ch.get());
  if (!p) return call.Done(qvapi::kHardFailure);
  auto it = p->channelStatus.find(ch->number);
  const Bytes& status = it != p->channelStatus.end() ? it->second : p->status;
  const int reported = SizeFor(*call.scenario, p, "QvGetStatus", static_cast<int>(status.size()));
  if (status.empty() && reported == 0) {
    *size = 0;
    return call.Done(0, size);  // no status yet
  }
  return call.Done(Fill(status, buffer, size, reported), size);
}

// The reply to a send, counting the printer's first replies.
const Bytes* Reply(const std::shared_ptr<const Scenario>& scenario, const Printer& p, const uint8_t* data,
                   size_t length) {
  if (p.firstReplies.empty()) return FindReply(p, data, length);
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_countedScenario != scenario) {
    g_countedScenario = scenario;
    g_firstSends.clear();
  }
  return ChooseReply(p, data, length, g_firstSends[Lower(p.name)]);
}

// Always answers length once the checks pass, whether or not a reply was queued; a send that
// matches no reply or an empty one queues nothing.
int WINAPI QvSend(int handle, const BYTE* data, int length) {
  Call call("QvSend", std::to_string(handle) + " len=" + std::to_string(length));
  int result = 0;
  auto ch = FindChannel(handle);
  if (call.Faulted(SectionOf(ch), result)) return call.Done(result);
  if (!Initialised()) return call.Done(kNotInitialised);
  if (!ch) return call.Done(kBadHandle);
  if (length < 0 || (!data && length > 0)) return call.Done(kBadArgument);
  const Printer* p = Behind(*call.scenario, ch.get());
  if (!p) return call.Done(qvapi::kHardFailure);

  Journal(ch->number, data, static_cast<size_t>(length));
  // Data that does not parse as a command request queues nothing; an empty or missing reply goes
  // to MakeSnmpResponse as null.
  if (p->snmp && ch->number == kNetworkChannel) {
    // A network printer ignores what is not a command request it knows.
    if (auto req = ParseSnmpCommand(data, static_cast<size_t>(length))) {
      const Bytes* reply = Reply(call.scenario, *p, req->command.data(), req->command.size());
      Queue(*ch, MakeSnmpResponse(*req, reply && !reply->empty() ? reply : nullptr, p->snmpAnswer), p->replyDelayMs);
    }
  } else if (const Bytes* reply = Reply(call.scenario, *p, data, static_cast<size_t>(length));
             reply && !reply->empty()) {
    Queue(*ch, *reply, p->replyDelayMs);
  }
  return call.Done(length);
}

int WINAPI QvReceive(int handle, BYTE* buffer, int* size, int timeoutMs) {
  Call call("QvReceive", std::to_string(handle), buffer, true);
  int result = 0;
  auto ch = FindChannel(handle);
  if (call.Faulted(SectionOf(ch), result)) return call.Done(result, size);
  if (!Initialised()) return call.Done(kNotInitialised);
  if (!size) return call.Done(kBadArgument);
  if (!ch) return call.Done(kBadHandle);
  const Printer* p = Behind(*call.scenario, ch.get());
  if (!p) return call.Done(qvapi::kHardFailure);

  // A negative timeout counts as 0, so the loop checks once and answers qvapi::kNothingArrived
  // when no reply is ready.
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  std::unique_lock<std::mutex> lock(g_mu);
  // Noted after taking g_mu, so a cancel counts only if it comes while this call waits.
  const uint64_t cancels = ch->cancels;
  for (;;) {
    if (ch->closed) return call.Done(kBadHandle);
    // Closed is tested before cancel, so a receive both closed and cancelled answers kBadHandle.
    if (ch->cancels != cancels) return call.Done(kCancelled);
    const auto now = Clock::now();
    if (!ch->replies.empty() && ch->replies.front().ready <= now) break;
    if (now >= deadline) {
      *size = 0;
      return call.Done(qvapi::kNothingArrived, size);
    }
    auto wake = deadline;
    if (!ch->replies.empty()) wake = std::min(wake, ch->replies.front().ready);
    // Wakes at the deadline or when the front reply becomes ready, whichever is first, or earlier
    // on a notify.
    g_cv.wait_until(lock, wake);
  }
  const Bytes& reply = ch->replies.front().data;
  // The first phase leaves the reply queued for the second; a second phase removes it whenever
  // Fill succeeds.
  if (!buffer) {
    *size = SizeFor(*call.scenario, p, "QvReceive", static_cast<int>(reply.size()));
    return call.Done(qvapi::kNeedBuffer, size);
  }
  result = Fill(reply, buffer, size, 0);
  if (result >= 0) ch->replies.pop_front();
  return call.Done(result, size);
}

// Needs no QvInitialize; in generation 2 the text is VPRINTER;GENERATION:2; at 22 bytes, and any
// byte count above 0 is answered as 0.
int WINAPI QvGetEnvInfo(void* data, int* size) {
  Call call("QvGetEnvInfo", "", data, true);
  int result = 0;
  if (call.Faulted(NoSection(), result)) return call.Done(result, size);
  if (!size) return call.Done(kBadArgument);
  const std::string info = std::string("VPRINTER;GENERATION:") + std::to_string(QVAPI_GENERATION) + ";";
  const Bytes text(info.begin(), info.end());
  const Printer* lib = call.scenario->Library();
  result = Fill(text, static_cast<BYTE*>(data), size,
                SizeFor(*call.scenario, lib, "QvGetEnvInfo", static_cast<int>(text.size())));
  return call.Done(result > 0 ? 0 : result, size);
}

}  // extern "C"

// The entry points must keep the contract's exact shapes.
static_assert(std::is_same_v<decltype(&QvInitialize), PFN_QvInitialize>);
// Any entry point whose type differs from its PFN_ type stops the build.
static_assert(std::is_same_v<decltype(&QvRelease), PFN_QvRelease>);
static_assert(std::is_same_v<decltype(&QvGetDeviceID), PFN_QvGetDeviceID>);
static_assert(std::is_same_v<decltype(&QvGetAvailableChannel), PFN_QvGetAvailableChannel>);
static_assert(std::is_same_v<decltype(&QvOpenChannel), PFN_QvOpenChannel>);
static_assert(std::is_same_v<decltype(&QvCloseChannel), PFN_QvCloseChannel>);
static_assert(std::is_same_v<decltype(&QvSetOption), PFN_QvSetOption>);
static_assert(std::is_same_v<decltype(&QvGetOption), PFN_QvGetOption>);
static_assert(std::is_same_v<decltype(&QvReceiveCancel), PFN_QvReceiveCancel>);
static_assert(std::is_same_v<decltype(&QvGetStatus), PFN_QvGetStatus>);
static_assert(std::is_same_v<decltype(&QvSend), PFN_QvSend>);
static_assert(std::is_same_v<decltype(&QvReceive), PFN_QvReceive>);
static_assert(std::is_same_v<decltype(&QvGetEnvInfo), PFN_QvGetEnvInfo>);
