// Regions as Windows keeps them: a set of pixels stored as y-x banded rectangles (rows of equal
// extent share one band; inside a band the rectangles are sorted and never touch). Window
// regions, clip regions and the skins' keyed regions are built from these.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/gdi/geometry.h"

namespace vt::gdi {

// CombineRgn modes, with their Windows values.
enum class CombineMode { kAnd = 1, kOr = 2, kXor = 3, kDiff = 4, kCopy = 5 };

class Region {
 public:
  Region() = default;
  explicit Region(const Rect& r);  // CreateRectRgn; an empty or inverted rectangle gives nothing
  // The union of any rectangles, in any order, overlapping or not.
  static Region FromRects(std::span<const Rect> rects);
  // CreateRoundRectRgn(left, top, right, bottom, w, h): the region covers left..right - 1 and
  // top..bottom - 1 less four corners cut by a w x h ellipse (clamped to the box); a pixel
  // belongs to the region when its centre lies inside the rounded outline.
  static Region RoundRect(int left, int top, int right, int bottom, int w, int h);

  bool IsEmpty() const { return bands_.empty(); }
  Rect Bounds() const;              // GetRgnBox; all zero when empty
  bool Contains(Point p) const;     // PtInRegion
  void Offset(int dx, int dy);      // OffsetRgn
  std::vector<Rect> Rects() const;  // top to bottom, left to right
  // One rectangle exactly (SIMPLEREGION), told without building Rects().
  bool IsSingleRect() const { return bands_.size() == 1 && bands_.front().edges.size() == 2; }
  // Calls visit(piece) for every non-empty intersection of `area` with one of Rects(), in the
  // same order, without allocating.
  template <typename Visit>
  void ForEachRectIn(const Rect& area, Visit&& visit) const;

  static Region Combine(const Region& a, const Region& b, CombineMode mode);
  Region Union(const Region& o) const { return Combine(*this, o, CombineMode::kOr); }
  Region Intersect(const Region& o) const { return Combine(*this, o, CombineMode::kAnd); }
  Region Subtract(const Region& o) const { return Combine(*this, o, CombineMode::kDiff); }

  // The bytes GetRegionData writes: a 32-byte RGNDATAHEADER (dwSize 32, iType RDH_RECTANGLES,
  // nCount, nRgnSize, rcBound) followed by nCount RECTs, little-endian 32-bit fields.
  std::vector<uint8_t> ToData() const;
  // ExtCreateRegion without a transform. Nothing (no region) when the header is malformed or
  // the rectangle count runs past the data; rectangles themselves may come in any order.
  static std::optional<Region> FromData(std::span<const uint8_t> data);

  friend bool operator==(const Region&, const Region&) = default;

 private:
  struct Band {
    int top = 0;
    int bottom = 0;
    std::vector<int> edges;  // left0, right0, left1, right1, ...
    friend bool operator==(const Band&, const Band&) = default;
  };
  void AppendBand(int top, int bottom, std::vector<int> edges);

  std::vector<Band> bands_;
};

template <typename Visit>
void Region::ForEachRectIn(const Rect& area, Visit&& visit) const {
  for (const Band& b : bands_) {
    if (b.bottom <= area.top) continue;
    if (b.top >= area.bottom) break;
    for (size_t i = 0; i + 1 < b.edges.size(); i += 2) {
      if (b.edges[i + 1] <= area.left) continue;
      if (b.edges[i] >= area.right) break;
      const Rect piece = gdi::Intersect(Rect{b.edges[i], b.top, b.edges[i + 1], b.bottom}, area);
      if (!piece.IsEmpty()) visit(piece);
    }
  }
}

}  // namespace vt::gdi
