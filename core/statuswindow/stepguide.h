// The step guide resource of a driver's resource library, as the status
// window's troubleshooting shows it: a 16-bit page count N, N page records
// of four 16-bit values (text string number, frame count, first frame
// bitmap number, flags), then the caption as zero-terminated ANSI text.
// Values are little-endian.
//
// Platform-neutral: the resource comes from outside, so the parser reads
// within the bytes it is given and never past them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stepguide {

// Page flags.
constexpr uint16_t kLastPage = 0x1;     // the finish button (IDOK) shows; no next page
constexpr uint16_t kNextPage = 0x2;     // a next page exists
constexpr uint16_t kBackAllowed = 0x4;  // the back button is enabled
constexpr uint16_t kCancelShown = 0x8;  // the cancel button shows

constexpr size_t kPageRecordSize = 8;

struct Page {
  uint16_t textId = 0;
  uint16_t frameCount = 0;
  uint16_t firstFrame = 0;
  uint16_t flags = 0;
};

struct Guide {
  std::vector<Page> pages;
  // ANSI bytes without the terminator; empty when the resource has no
  // terminated caption.
  std::string caption;
};

// Nothing when the bytes cannot hold the page count, when there are no
// pages, or when the page records would reach past the bytes. A caption
// without its terminator is left out; the pages still count.
std::optional<Guide> Parse(const uint8_t* data, size_t size);

}  // namespace stepguide
