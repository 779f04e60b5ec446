// Pixel scale of a track bar: maps the internal positions 0..N onto a
// channel of W pixels. When W is not a multiple of N the remainder is spread
// evenly over the positions (up to three divisors) instead of piling up at
// the right end. Platform-neutral so that it can be checked on its own.
#pragma once

class CTrackScale {
 public:
  // positions: N >= 1 (smaller values count as 1); channelWidth: W.
  void Compute(int positions, int channelWidth);

  // Pixel offset of position i from the thumb's leftmost pixel.
  int Offset(int position) const;
  // Nearest position to a pixel offset: before 0 gives 0, at or beyond the
  // offset of N gives N, otherwise the first position whose offset is not
  // below it, or the one before when that is strictly nearer.
  int PositionAt(int offset) const;

  int Positions() const { return m_positions; }
  int ChannelWidth() const { return m_channelWidth; }
  bool Compressed() const { return m_compressed; }
  // Pixels per position, or positions per pixel when compressed.
  int PerUnit() const { return m_perUnit; }
  int Divisor(int i) const { return m_divisor[i]; }
  // Pixels of the channel left over after spreading.
  int FinalRemainder() const { return m_finalRemainder; }

 private:
  int m_positions = 1;
  int m_channelWidth = 0;
  bool m_compressed = false;
  int m_perUnit = 1;
  int m_divisor[3] = {0, 0, 0};
  int m_finalRemainder = 0;
};
