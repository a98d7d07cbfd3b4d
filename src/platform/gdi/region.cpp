/*
 * Builds, combines, queries and serialises pixel sets held as bands of rows. Every construction
 * cuts the plane into horizontal slabs at the y values where something changes, works out the x
 * spans of each slab, and passes them top to bottom to AppendBand, which joins equal neighbours.
 * Queries rely on the resulting order to stop early, and the default operator== relies on one
 * pixel set having one band list.
 */
#include "platform/gdi/region.h"

#include <algorithm>
#include <cmath>

#include "base/le.h"

namespace vt::gdi {
namespace {

// Decides one pixel from its membership in each operand. No mode keeps a pixel that is in neither,
// so gaps between bands stay empty in a combination.
bool Keep(CombineMode mode, bool in_a, bool in_b) {
  switch (mode) {
    case CombineMode::kAnd:
      return in_a && in_b;
    case CombineMode::kOr:
      return in_a || in_b;
    case CombineMode::kXor:
      return in_a != in_b;
    case CombineMode::kDiff:
      return in_a && !in_b;
    case CombineMode::kCopy:
      return in_a;
  }
  return false;
}

// Spans are half-open: with edges {2, 5, 8, 10}, x = 5 is past the first span and left of the
// second, so it is outside.
bool InSpans(const std::vector<int>& edges, int x) {
  for (size_t i = 0; i + 1 < edges.size(); i += 2) {
    if (x < edges[i]) return false;
    if (x < edges[i + 1]) return true;
  }
  return false;
}

// Appends [l, r) to sorted, non-touching edges, merging with the last span when they meet.
void AddSpan(std::vector<int>& edges, int l, int r) {
  // Spans must arrive by ascending l. Using >= joins touching spans, so [0, 4) and [4, 9) become
  // {0, 9}; the max keeps a span nested in the last one from shortening it.
  if (!edges.empty() && edges.back() >= l) {
    edges.back() = std::max(edges.back(), r);
  } else {
    edges.push_back(l);
    edges.push_back(r);
  }
}

std::vector<int> CombineSpans(const std::vector<int>& a, const std::vector<int>& b,
                              CombineMode mode) {
  std::vector<int> xs(a);
  xs.insert(xs.end(), b.begin(), b.end());
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::vector<int> out;
  // Between two neighbouring edges membership cannot change, so testing the left end settles the
  // whole interval. For kDiff with a = {0, 10} and b = {4, 6}, the cuts 0, 4, 6, 10 yield {0, 4,
  // 6, 10}.
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    if (Keep(mode, InSpans(a, xs[i]), InSpans(b, xs[i]))) AddSpan(out, xs[i], xs[i + 1]);
  }
  return out;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

constexpr size_t kHeaderSize = 32;
constexpr uint32_t kRdhRectangles = 1;

}  // namespace

Region::Region(const Rect& r) {
  if (!r.IsEmpty()) bands_.push_back({r.top, r.bottom, {r.left, r.right}});
}

void Region::AppendBand(int top, int bottom, std::vector<int> edges) {
  if (edges.empty() || top >= bottom) return;
  // Joining a touching band with the same edges keeps the form unique; otherwise the same pixels
  // could be stored as one band or two and compare unequal. Callers must append from top to
  // bottom.
  if (!bands_.empty() && bands_.back().bottom == top && bands_.back().edges == edges) {
    bands_.back().bottom = bottom;
    return;
  }
  bands_.push_back({top, bottom, std::move(edges)});
}

Region Region::FromRects(std::span<const Rect> rects) {
  std::vector<Rect> live;
  std::vector<int> ys;
  for (const Rect& r : rects) {
    if (r.IsEmpty()) continue;
    live.push_back(r);
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::sort(live.begin(), live.end(), [](const Rect& a, const Rect& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  Region out;
  // Each slab lies between neighbouring cuts, so a rectangle covers all of its rows or none.
  // Rectangles (0, 0, 4, 4) and (4, 2, 8, 6) give rows 0-2 {0, 4}, 2-4 {0, 8} and 4-6 {4, 8}.
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    std::vector<std::pair<int, int>> spans;
    for (const Rect& r : live) {
      if (r.top > ys[i]) break;
      if (r.bottom > ys[i]) spans.emplace_back(r.left, r.right);
    }
    // The rectangles are ordered by top first, so the lefts gathered from different tops can be
    // out of order, which AddSpan does not accept.
    std::sort(spans.begin(), spans.end());
    std::vector<int> edges;
    for (auto [l, r] : spans) AddSpan(edges, l, r);
    out.AppendBand(ys[i], ys[i + 1], std::move(edges));
  }
  return out;
}

Region Region::RoundRect(int left, int top, int right, int bottom, int w, int h) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  --right;
  --bottom;
  const double rx = std::clamp(w, 0, right - left) / 2.0;
  const double ry = std::clamp(h, 0, bottom - top) / 2.0;
  Region out;
  for (int y = top; y < bottom; ++y) {
    const double cy = y + 0.5;
    // d is how far the row's centre reaches into the upper or lower corner zone; it stays 0 on the
    // straight part, where the inset is then 0.
    double d = 0;
    if (cy < top + ry) d = top + ry - cy;
    if (cy > bottom - ry) d = cy - (bottom - ry);
    int inset = 0;
    if (ry > 0 && rx > 0) {
      if (d >= ry) continue;
      const double half = rx * std::sqrt(1.0 - (d / ry) * (d / ry));
      // Counts the pixels at each end whose centres fall outside the ellipse. With rx = ry = 2 on
      // the top row, d = 1.5 and half is about 1.32, so ceil(0.18) cuts one pixel.
      inset = std::max(0, static_cast<int>(std::ceil(rx - half - 0.5)));
    }
    if (left + inset < right - inset) out.AppendBand(y, y + 1, {left + inset, right - inset});
  }
  return out;
}

Rect Region::Bounds() const {
  if (bands_.empty()) return {};
  Rect r{bands_.front().edges.front(), bands_.front().top, bands_.front().edges.back(),
         bands_.back().bottom};
  // The first and last bands settle top and bottom, but any band may reach furthest left or right.
  for (const Band& b : bands_) {
    r.left = std::min(r.left, b.edges.front());
    r.right = std::max(r.right, b.edges.back());
  }
  return r;
}

bool Region::Contains(Point p) const {
  for (const Band& b : bands_) {
    if (p.y < b.top) return false;
    if (p.y < b.bottom) return InSpans(b.edges, p.x);
  }
  return false;
}

void Region::Offset(int dx, int dy) {
  for (Band& b : bands_) {
    b.top += dy;
    b.bottom += dy;
    for (int& e : b.edges) e += dx;
  }
}

std::vector<Rect> Region::Rects() const {
  std::vector<Rect> out;
  for (const Band& b : bands_) {
    for (size_t i = 0; i + 1 < b.edges.size(); i += 2) {
      out.push_back({b.edges[i], b.top, b.edges[i + 1], b.bottom});
    }
  }
  return out;
}

Region Region::Combine(const Region& a, const Region& b, CombineMode mode) {
  if (mode == CombineMode::kCopy) return a;
  Region out;
  // Bands of one operand lying wholly above the other need no span work: they are kept as
  // they are or dropped, as the mode treats pixels of that operand alone.
  size_t ia = 0, ib = 0;
  if (!a.IsEmpty() && !b.IsEmpty()) {
    // Tells whether the mode keeps pixels that belong to one operand alone, which holds for all
    // the rows skipped below.
    const bool keep_a = Keep(mode, true, false), keep_b = Keep(mode, false, true);
    // At most one of these two loops advances, since both operands cannot start above each other.
    // The copied bands are already in merged form, and AppendBand can still extend the last one if
    // the next slab continues it.
    for (; ia < a.bands_.size() && a.bands_[ia].bottom <= b.bands_.front().top; ++ia) {
      if (keep_a) out.bands_.push_back(a.bands_[ia]);
    }
    for (; ib < b.bands_.size() && b.bands_[ib].bottom <= a.bands_.front().top; ++ib) {
      if (keep_b) out.bands_.push_back(b.bands_[ib]);
    }
  }
  const size_t head_a = ia, head_b = ib;
  std::vector<int> ys;
  for (size_t i = head_a; i < a.bands_.size(); ++i) {
    ys.push_back(a.bands_[i].top);
    ys.push_back(a.bands_[i].bottom);
  }
  for (size_t i = head_b; i < b.bands_.size(); ++i) {
    ys.push_back(b.bands_[i].top);
    ys.push_back(b.bands_[i].bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  static const std::vector<int> kNone;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    while (ia < a.bands_.size() && a.bands_[ia].bottom <= ys[i]) ++ia;
    while (ib < b.bands_.size() && b.bands_[ib].bottom <= ys[i]) ++ib;
    // The band's bottom is already known to lie below ys[i]; as its edges are among the cuts,
    // starting at or above ys[i] means it spans the whole slab. Both indices only move forward.
    const bool has_a = ia < a.bands_.size() && a.bands_[ia].top <= ys[i];
    const bool has_b = ib < b.bands_.size() && b.bands_[ib].top <= ys[i];
    out.AppendBand(
        ys[i], ys[i + 1],
        CombineSpans(has_a ? a.bands_[ia].edges : kNone, has_b ? b.bands_[ib].edges : kNone, mode));
  }
  return out;
}

std::vector<uint8_t> Region::ToData() const {
  const std::vector<Rect> rects = Rects();
  const Rect box = Bounds();
  std::vector<uint8_t> out;
  out.reserve(kHeaderSize + 16 * rects.size());
  PutU32(out, kHeaderSize);
  PutU32(out, kRdhRectangles);
  PutU32(out, static_cast<uint32_t>(rects.size()));
  PutU32(out, static_cast<uint32_t>(16 * rects.size()));
  // Negative coordinates are written as their two's complement bits, which FromData turns back by
  // casting to int32_t.
  for (int v : {box.left, box.top, box.right, box.bottom}) PutU32(out, static_cast<uint32_t>(v));
  for (const Rect& r : rects) {
    for (int v : {r.left, r.top, r.right, r.bottom}) PutU32(out, static_cast<uint32_t>(v));
  }
  return out;
}

std::optional<Region> Region::FromData(std::span<const uint8_t> data) {
  if (data.size() < kHeaderSize) return std::nullopt;
  if (base::Le32(data, 0) != kHeaderSize || base::Le32(data, 4) != kRdhRectangles)
    return std::nullopt;
  const uint64_t count = base::Le32(data, 8);
  // Dividing the space left bounds the count before anything is allocated: 64 bytes allow at most
  // (64 - 32) / 16 = 2 rectangles. The size check above keeps the subtraction from wrapping.
  if (count > (data.size() - kHeaderSize) / 16) return std::nullopt;
  std::vector<Rect> rects(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kHeaderSize + 16 * i;
    rects[i] = {static_cast<int32_t>(base::Le32(data, at)),
                static_cast<int32_t>(base::Le32(data, at + 4)),
                static_cast<int32_t>(base::Le32(data, at + 8)),
                static_cast<int32_t>(base::Le32(data, at + 12))};
  }
  // Rebuilding the bands here drops empty rectangles and merges overlapping ones, so the stored
  // bounding box is not needed.
  return FromRects(rects);
}

}  // namespace vt::gdi
