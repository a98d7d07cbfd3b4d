/*
 * Reduces pixels to at most 256 colours by cutting the RGB cube into boxes and averaging each one.
 * BuildHistogram sums the pixels per cell, and Accumulate then turns those sums into running
 * totals in place, which must happen before Volume, Bottom or Top read them. QuantizeWu starts
 * with one box over the whole cube and keeps giving Cut the box with the largest variance, where
 * Maximize finds the best place on each axis. The boxes share one Moments, which stays unchanged
 * once accumulated.
 */
#include "crash/ui/wu_quantizer.h"

#include <vector>

namespace vt::crash {
namespace {

// 32 steps of 8 levels per channel, plus index 0, which stays zero so that sums starting at the
// cube's edge need no special case.
constexpr int kSide = 33;
constexpr int kCells = kSide * kSide * kSide;  // 35,937
constexpr int kMaxColors = 256;

int Cell(int r, int g, int b) { return r * kSide * kSide + g * kSide + b; }

enum Axis { kRed, kGreen, kBlue };

// A box of cells: lower bounds exclusive, upper bounds inclusive.
struct Box {
  int r0 = 0, r1 = 0, g0 = 0, g1 = 0, b0 = 0, b1 = 0;
  // Number of cells, set by SetVolume after a cut; a box of one cell cannot be split further.
  int volume = 0;
};

struct Moments {
  // Per cell: the pixel count, the three channel sums and, in m2, the sum of squared channel
  // values. After Accumulate each entry covers all cells up to and including its own indices.
  std::vector<int64_t> wt, mr, mg, mb;
  std::vector<double> m2;
  Moments() : wt(kCells), mr(kCells), mg(kCells), mb(kCells), m2(kCells) {}
};

void BuildHistogram(const uint8_t* pixels, size_t count, Moments& m) {
  for (size_t i = 0; i < count; ++i) {
    const int b = pixels[i * 4], g = pixels[i * 4 + 1], r = pixels[i * 4 + 2];
    // Levels 0 to 255 map to indices 1 to 32: 200 / 8 + 1 = 26.
    const int cell = Cell(r / 8 + 1, g / 8 + 1, b / 8 + 1);
    m.wt[cell] += 1;
    m.mr[cell] += r;
    m.mg[cell] += g;
    m.mb[cell] += b;
    m.m2[cell] += static_cast<double>(r * r + g * g + b * b);
  }
}

// Turns the histogram into moments cumulative over all three axes.
void Accumulate(Moments& m) {
  for (int r = 1; r < kSide; ++r) {
    // For each blue index, the area arrays hold the sum of this red plane over the green lines so
    // far and the blue cells up to that index.
    int64_t area[kSide] = {}, area_r[kSide] = {}, area_g[kSide] = {}, area_b[kSide] = {};
    double area2[kSide] = {};
    for (int g = 1; g < kSide; ++g) {
      int64_t line = 0, line_r = 0, line_g = 0, line_b = 0;
      double line2 = 0;
      for (int b = 1; b < kSide; ++b) {
        const int at = Cell(r, g, b);
        line += m.wt[at];
        line_r += m.mr[at];
        line_g += m.mg[at];
        line_b += m.mb[at];
        line2 += m.m2[at];
        area[b] += line;
        area_r[b] += line_r;
        area_g[b] += line_g;
        area_b[b] += line_b;
        area2[b] += line2;
        // The plane below is already cumulative, so red must ascend. Each cell's own value was
        // read into the line sums above before being overwritten here.
        const int below = Cell(r - 1, g, b);
        m.wt[at] = m.wt[below] + area[b];
        m.mr[at] = m.mr[below] + area_r[b];
        m.mg[at] = m.mg[below] + area_g[b];
        m.mb[at] = m.mb[below] + area_b[b];
        m.m2[at] = m.m2[below] + area2[b];
      }
    }
  }
}

template <typename T>
T Volume(const Box& c, const std::vector<T>& m) {
  // Inclusion and exclusion over the eight corners: any box is summed in eight reads, whatever its
  // size. The exclusive lower bounds let the corners be used without subtracting 1.
  return m[Cell(c.r1, c.g1, c.b1)] - m[Cell(c.r1, c.g1, c.b0)] - m[Cell(c.r1, c.g0, c.b1)] +
         m[Cell(c.r1, c.g0, c.b0)] - m[Cell(c.r0, c.g1, c.b1)] + m[Cell(c.r0, c.g1, c.b0)] +
         m[Cell(c.r0, c.g0, c.b1)] - m[Cell(c.r0, c.g0, c.b0)];
}

// The part of a box's sum that lies below its lower bound on `axis`.
int64_t Bottom(const Box& c, Axis axis, const std::vector<int64_t>& m) {
  switch (axis) {
    case kRed:
      return -m[Cell(c.r0, c.g1, c.b1)] + m[Cell(c.r0, c.g1, c.b0)] +
             m[Cell(c.r0, c.g0, c.b1)] - m[Cell(c.r0, c.g0, c.b0)];
    case kGreen:
      return -m[Cell(c.r1, c.g0, c.b1)] + m[Cell(c.r1, c.g0, c.b0)] +
             m[Cell(c.r0, c.g0, c.b1)] - m[Cell(c.r0, c.g0, c.b0)];
    case kBlue:
      return -m[Cell(c.r1, c.g1, c.b0)] + m[Cell(c.r1, c.g0, c.b0)] +
             m[Cell(c.r0, c.g1, c.b0)] - m[Cell(c.r0, c.g0, c.b0)];
  }
  return 0;
}

// The sum of a box with its upper bound on `axis` moved to `pos`, less Bottom.
int64_t Top(const Box& c, Axis axis, int pos, const std::vector<int64_t>& m) {
  switch (axis) {
    case kRed:
      return m[Cell(pos, c.g1, c.b1)] - m[Cell(pos, c.g1, c.b0)] - m[Cell(pos, c.g0, c.b1)] +
             m[Cell(pos, c.g0, c.b0)];
    case kGreen:
      return m[Cell(c.r1, pos, c.b1)] - m[Cell(c.r1, pos, c.b0)] - m[Cell(c.r0, pos, c.b1)] +
             m[Cell(c.r0, pos, c.b0)];
    case kBlue:
      return m[Cell(c.r1, c.g1, pos)] - m[Cell(c.r1, c.g0, pos)] - m[Cell(c.r0, c.g1, pos)] +
             m[Cell(c.r0, c.g0, pos)];
  }
  return 0;
}

// The sum of squared distances of the box's pixels from their mean colour, not divided by the
// count. The box must hold at least one pixel, which Cut ensures for both halves.
double Variance(const Box& c, const Moments& m) {
  const double dr = static_cast<double>(Volume(c, m.mr));
  const double dg = static_cast<double>(Volume(c, m.mg));
  const double db = static_cast<double>(Volume(c, m.mb));
  const double xx = Volume(c, m.m2);
  return xx - (dr * dr + dg * dg + db * db) / static_cast<double>(Volume(c, m.wt));
}

struct Best {
  double value = 0;
  int cut = -1;
};

// Tries each cut from `first` to just before `last` and scores it by squared channel sums over
// pixel count, added for both halves. The sum of squares is fixed for the box, so the highest
// score leaves the least variance. One pixel of red 10 and one of red 200, otherwise black, score
// 100 + 40,000 = 40,100 when parted, against 210 * 210 / 2 = 22,050 together.
Best Maximize(const Box& c, Axis axis, int first, int last, const int64_t whole[4],
              const Moments& m) {
  // The Bottom terms do not depend on the cut position, so they are computed once; adding Top
  // gives the lower half's sums.
  const int64_t base_r = Bottom(c, axis, m.mr), base_g = Bottom(c, axis, m.mg);
  const int64_t base_b = Bottom(c, axis, m.mb), base_w = Bottom(c, axis, m.wt);
  Best best;
  for (int i = first; i < last; ++i) {
    double half_r = static_cast<double>(base_r + Top(c, axis, i, m.mr));
    double half_g = static_cast<double>(base_g + Top(c, axis, i, m.mg));
    double half_b = static_cast<double>(base_b + Top(c, axis, i, m.mb));
    double half_w = static_cast<double>(base_w + Top(c, axis, i, m.wt));
    // A half without pixels is no split, and its score would divide by zero.
    if (half_w == 0) continue;
    double temp = (half_r * half_r + half_g * half_g + half_b * half_b) / half_w;
    half_r = static_cast<double>(whole[0]) - half_r;
    half_g = static_cast<double>(whole[1]) - half_g;
    half_b = static_cast<double>(whole[2]) - half_b;
    half_w = static_cast<double>(whole[3]) - half_w;
    if (half_w == 0) continue;
    temp += (half_r * half_r + half_g * half_g + half_b * half_b) / half_w;
    // Strictly greater, so the first of equal cuts wins; in the example above, positions 2 to 25
    // tie and 2 is kept.
    if (temp > best.value) best = {temp, i};
  }
  return best;
}

void SetVolume(Box& c) { c.volume = (c.r1 - c.r0) * (c.g1 - c.g0) * (c.b1 - c.b0); }

// Splits `set1` into itself and `set2`; false when it cannot be split.
bool Cut(Box& set1, Box& set2, const Moments& m) {
  const int64_t whole[4] = {Volume(set1, m.mr), Volume(set1, m.mg), Volume(set1, m.mb),
                            Volume(set1, m.wt)};
  const Best red = Maximize(set1, kRed, set1.r0 + 1, set1.r1, whole, m);
  const Best green = Maximize(set1, kGreen, set1.g0 + 1, set1.g1, whole, m);
  const Best blue = Maximize(set1, kBlue, set1.b0 + 1, set1.b1, whole, m);
  Axis axis;
  // When no axis has a cut, all three values are 0 and red wins the tie, so testing red.cut is
  // enough: green or blue win only with a value above 0, which implies a cut.
  if (red.value >= green.value && red.value >= blue.value) {
    axis = kRed;
    if (red.cut < 0) return false;
  } else if (green.value >= red.value && green.value >= blue.value) {
    axis = kGreen;
  } else {
    axis = kBlue;
  }
  set2.r1 = set1.r1;
  set2.g1 = set1.g1;
  set2.b1 = set1.b1;
  switch (axis) {
    case kRed:
      // The cut index becomes the inclusive upper bound of one box and the exclusive lower bound
      // of the other, so no cell is lost or shared.
      set2.r0 = set1.r1 = red.cut;
      set2.g0 = set1.g0;
      set2.b0 = set1.b0;
      break;
    case kGreen:
      set2.g0 = set1.g1 = green.cut;
      set2.r0 = set1.r0;
      set2.b0 = set1.b0;
      break;
    case kBlue:
      set2.b0 = set1.b1 = blue.cut;
      set2.r0 = set1.r0;
      set2.g0 = set1.g0;
      break;
  }
  SetVolume(set1);
  SetVolume(set2);
  return true;
}

}  // namespace

Palette256 QuantizeWu(const uint8_t* pixels, size_t count) {
  Moments m;
  BuildHistogram(pixels, count, m);
  Accumulate(m);
  std::vector<Box> boxes(kMaxColors);
  std::vector<double> variance(kMaxColors);
  boxes[0].r1 = boxes[0].g1 = boxes[0].b1 = kSide - 1;
  int colors = kMaxColors;
  int next = 0;
  for (int i = 1; i < colors; ++i) {
    if (Cut(boxes[next], boxes[i], m)) {
      variance[next] = boxes[next].volume > 1 ? Variance(boxes[next], m) : 0.0;
      variance[i] = boxes[i].volume > 1 ? Variance(boxes[i], m) : 0.0;
    } else {
      // Zero variance keeps this box from being chosen again, and stepping `i` back reuses the
      // slot that Cut left untouched.
      variance[next] = 0.0;
      --i;
    }
    next = 0;
    double largest = variance[0];
    for (int k = 1; k <= i; ++k)
      if (variance[k] > largest) largest = variance[k], next = k;
    // No box is left worth splitting, so the boxes 0 to `i` are final. A single-coloured image
    // stops here with one box.
    if (largest <= 0.0) {
      colors = i + 1;
      break;
    }
  }
  Palette256 palette{};
  for (int k = 0; k < colors; ++k) {
    const int64_t weight = Volume(boxes[k], m.wt);
    // Cuts leave pixels on both sides, so this happens only for an input of no pixels; the palette
    // then stays black.
    if (weight == 0) continue;
    // The mean colour, rounded down: reds 10 and 13 in one box give 23 / 2 = 11.
    palette[k] = {static_cast<uint8_t>(Volume(boxes[k], m.mr) / weight),
                  static_cast<uint8_t>(Volume(boxes[k], m.mg) / weight),
                  static_cast<uint8_t>(Volume(boxes[k], m.mb) / weight)};
  }
  return palette;
}

}  // namespace vt::crash
