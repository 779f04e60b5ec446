#include "trackscale.h"

void CTrackScale::Compute(int positions, int channelWidth) {
  const int n = positions < 1 ? 1 : positions;
  m_positions = n;
  m_channelWidth = channelWidth;
  m_divisor[0] = m_divisor[1] = m_divisor[2] = 0;
  m_finalRemainder = 0;

  int remainder = 0;
  if (channelWidth < 1) {
    // No room at all: every position sits on the first pixel.
    m_compressed = true;
    m_perUnit = n + 1;
    return;
  }
  if (channelWidth < n) {
    // Smallest k with n / k <= W.
    m_compressed = true;
    m_perUnit = n / (channelWidth + 1) + 1;
    remainder = channelWidth - n / m_perUnit;
  } else {
    m_compressed = false;
    m_perUnit = channelWidth / n;
    remainder = channelWidth % n;
  }

  // Every divisor-th position gets one extra pixel; remainder < n here, so
  // each divisor starts at 1 or more.
  for (int i = 0; i < 3 && remainder > 1; ++i) {
    int divisor = n / remainder;
    while (n / divisor > remainder) ++divisor;
    m_divisor[i] = divisor;
    remainder -= n / divisor;
  }
  m_finalRemainder = remainder;
}

int CTrackScale::Offset(int position) const {
  const int i = position < 0 ? 0 : position;
  long long offset = m_compressed ? i / m_perUnit : static_cast<long long>(i) * m_perUnit;
  if (m_divisor[0] > 0) {
    offset += i / m_divisor[0];
    if (m_divisor[1] > 0) {
      offset += i / m_divisor[1];
      if (m_divisor[2] > 0) offset += i / m_divisor[2];
    }
  }
  return offset > 0x3FFFFFFF ? 0x3FFFFFFF : static_cast<int>(offset);
}

int CTrackScale::PositionAt(int offset) const {
  if (offset >= Offset(m_positions)) return m_positions;
  if (offset < Offset(0)) return 0;
  // Offsets never decrease with the position: binary search for the first
  // position at or beyond the pixel.
  int lo = 0;
  int hi = m_positions;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (Offset(mid) >= offset) hi = mid;
    else lo = mid + 1;
  }
  if (lo > 0 && offset - Offset(lo - 1) < Offset(lo) - offset) return lo - 1;
  return lo;
}
