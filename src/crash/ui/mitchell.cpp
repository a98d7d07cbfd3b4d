#include "crash/ui/mitchell.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vt::crash {
namespace {

double Mitchell(double x) {
  x = std::fabs(x);
  if (x < 1) return 7.0 / 6 * x * x * x - 2 * x * x + 8.0 / 9;
  if (x < 2) return -7.0 / 18 * x * x * x + 2 * x * x - 10.0 / 3 * x + 16.0 / 9;
  return 0;
}

// A source index folded into 0 … m − 1: mirrored once at either edge, then held at the edge,
// since a source of one or two pixels lies closer to the far edge than the filter reaches.
int Fold(int j, int m) {
  if (j < 0) j = -j;
  if (j >= m) j = 2 * m - 1 - j;
  return std::clamp(j, 0, m - 1);
}

struct Tap {
  int index;
  int weight;
};
using Taps = std::vector<std::vector<Tap>>;

// The weights of every destination index i (0 … n − 1) over the source (0 … m − 1).
Taps Weights(int m, int n) {
  Taps taps(static_cast<size_t>(n));
  const int64_t M = m, N = n;
  for (int64_t i = 0; i < N; ++i) {
    int64_t first, last;
    if (N < M) {
      first = (M * (i - 2) - N + 1) / N;
      last = (M * (i + 2) + N - 1) / N;
    } else {
      first = (M * i - 3 * N + 1) / N;
      last = (M * i + 3 * N - 1) / N;
    }
    for (int64_t j = first; j <= last; ++j) {
      double w;
      if (N < M) {
        const double s = static_cast<double>(N) / M;
        w = Mitchell(static_cast<double>(i) - j * s) * s;
      } else {
        const double s = static_cast<double>(M) / N;
        w = Mitchell(i * s - static_cast<double>(j));
      }
      const int fixed = static_cast<int>(std::lround(w * 65536));
      if (fixed != 0) taps[i].push_back({Fold(static_cast<int>(j), m), fixed});
    }
  }
  return taps;
}

uint8_t ToByte(int64_t sum) {
  if (sum < 0) return 0;
  if (sum >= 0xFF0001) return 255;
  return static_cast<uint8_t>(sum >> 16);
}

}  // namespace

void ResampleMitchell(const uint8_t* src, int src_w, int src_h, uint8_t* dst, int dst_w,
                      int dst_h) {
  const Taps columns = Weights(src_w, dst_w);
  const Taps rows = Weights(src_h, dst_h);
  std::vector<uint8_t> column(static_cast<size_t>(src_h) * 4);
  for (int x = 0; x < dst_w; ++x) {
    for (int y = 0; y < src_h; ++y) {
      const uint8_t* row = src + static_cast<size_t>(y) * src_w * 4;
      for (int c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (const Tap& t : columns[x]) sum += int64_t{t.weight} * row[t.index * 4 + c];
        column[y * 4 + c] = ToByte(sum);
      }
    }
    for (int y = 0; y < dst_h; ++y) {
      uint8_t* out = dst + (static_cast<size_t>(y) * dst_w + x) * 4;
      for (int c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (const Tap& t : rows[y]) sum += int64_t{t.weight} * column[t.index * 4 + c];
        out[c] = ToByte(sum);
      }
      out[3] = 0;
    }
  }
}

}  // namespace vt::crash
