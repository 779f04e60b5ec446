/*
 * Reads step guide bytes into a Guide and checks every read against the given size; pages and
 * caption are copied, so the result never points into the bytes.
 */
#include "core/statuswindow/stepguide.h"

namespace stepguide {

namespace {
uint16_t Word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
}  // namespace

std::optional<Guide> Parse(const uint8_t* data, size_t size) {
  if (data == nullptr || size < 2) return std::nullopt;
  const size_t count = Word(data);
  // The count is at most 0xFFFF, so this cannot overflow; three pages need at least 2 + 3 * 8 = 26
  // bytes.
  const size_t pagesEnd = 2 + count * kPageRecordSize;
  if (count == 0 || pagesEnd > size) return std::nullopt;
  Guide guide;
  guide.pages.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* record = data + 2 + i * kPageRecordSize;
    guide.pages.push_back({Word(record), Word(record + 2), Word(record + 4), Word(record + 6)});
  }
  const uint8_t* caption = data + pagesEnd;
  const size_t room = size - pagesEnd;
  size_t length = 0;
  while (length < room && caption[length] != 0) ++length;
  if (length < room) guide.caption.assign(reinterpret_cast<const char*>(caption), length);
  return guide;
}

}  // namespace stepguide
