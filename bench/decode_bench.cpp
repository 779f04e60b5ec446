// Decoding and classifying status replies, next to copying the same bytes.
//   decode_bench [ROUNDS]
#include <windows.h>

#include "benchclock.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "core/status/statusinfo.h"

namespace {

// Reads two characters per byte and stops once fewer than two remain, so an odd trailing digit is
// dropped; "0d0a" gives {0x0d, 0x0a}, and a pair that is not hex gives 0.
std::vector<uint8_t> Hex(const char* text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; text[i] && text[i + 1]; i += 2) {
    char pair[3] = {text[i], text[i + 1], 0};
    out.push_back(static_cast<uint8_t>(strtoul(pair, nullptr, 16)));
  }
  return out;
}

// Takes the bytes up to the terminator, so an embedded zero byte would end the reply early.
std::vector<uint8_t> Text(const char* text) { return std::vector<uint8_t>(text, text + strlen(text)); }


}  // namespace

int wmain(int argc, wchar_t** argv) {
  long rounds = argc > 1 ? wcstol(argv[1], nullptr, 10) : 200000;
  // A non-numeric or non-positive argument parses to zero or less and falls back to the default.
  if (rounds <= 0) rounds = 200000;

  // A mix of what printers send: ready with four inks, an ink-low warning,
  // a text-form reply, an error with an empty ink, and a tagged reply.
  const std::vector<std::vector<uint8_t>> replies = {
      Hex("40424443205354320d0a12000101040f0d0301014603023203035003041e"),
      Hex("40424443205354320d0a15000101040401100f0d0301010a03023c03032d030437"),
      Text("@BDC ST\r\nST:04;ER:00;IQ:46325014;WR:10;\x0c"),
      Hex("40424443205354320d0a0f00010103020106""0f070301010a030200"),
      Hex("68626dfe0104ff00"),
  };
  // One channel per reply, at the same index, so this array must list as many entries as
  // `replies`.
  const uint32_t channels[] = {0x10000005, 0x4, 0x10000005, 0x10000005, 0x02000001};

  CStatusInfo info;
  StatusClassResult result{};
  long decoded = 0;
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  for (long i = 0; i < rounds; ++i) {
    size_t k = static_cast<size_t>(i) % replies.size();
    // Only calls that return true are counted, and the one result is reused by every call.
    if (info.ClassifyStatus(channels[k], replies[k].data(), static_cast<int>(replies[k].size()), 0, false, false, result))
      ++decoded;
  }
  QueryPerformanceCounter(&end);
  double decodeSeconds = Seconds(start, end);

  // Every reply must fit these 256 bytes and be non-empty, since its last byte is read back.
  uint8_t copy[256];
  // The volatile sink depends on the copied bytes, so the compiler cannot drop the copy loop.
  volatile uint8_t sink = 0;
  QueryPerformanceCounter(&start);
  for (long i = 0; i < rounds; ++i) {
    const auto& reply = replies[static_cast<size_t>(i) % replies.size()];
    memcpy(copy, reply.data(), reply.size());
    sink = sink + copy[reply.size() - 1];
  }
  QueryPerformanceCounter(&end);
  double copySeconds = Seconds(start, end);

  std::printf("rounds: %ld, decoded: %ld\n", rounds, decoded);
  std::printf("decode+classify: %12.0f replies/s\n", rounds / decodeSeconds);
  std::printf("copy only:       %12.0f replies/s\n", rounds / copySeconds);
  // Above 1 means decoding is slower; 0.5 s against 0.05 s prints 10.0.
  std::printf("decode+classify costs %.1f times a copy of the same bytes\n", decodeSeconds / copySeconds);
  return 0;
}
