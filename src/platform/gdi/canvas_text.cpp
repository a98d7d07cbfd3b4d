/*
 * Measures and draws text for the canvas. Measuring asks the text engine directly, while drawing
 * turns the text into lines, has the engine render each one into a coverage mask, and tints the
 * surface through that mask. TextOut builds its single line by hand and DrawText takes its lines
 * from the layout code; both end in DrawLine, which fills the background before the glyphs go on
 * top.
 */
#include "platform/gdi/canvas.h"
#include "platform/gdi/system.h"

namespace vt::gdi {

FontMetrics Canvas::TextMetrics() {
  return text_engine().Metrics(state_.font);
}

Size Canvas::TextExtent(base::StringView text) {
  return {text_engine().Width(state_.font, text), TextMetrics().height};
}

Size Canvas::TextExtentEx(base::StringView text, int max_width, int* fit,
                          std::vector<int>* extents) {
  std::vector<int> ext = text_engine().PrefixExtents(state_.font, text);
  if (fit) {
    // Counts prefixes up to the first that is too wide: extents 7, 15, 22 with a max_width of 15
    // give 2.
    int n = 0;
    while (n < static_cast<int>(ext.size()) && ext[n] <= max_width) ++n;
    *fit = n;
  }
  // The size is taken before ext is moved into the caller's vector.
  Size size{ext.empty() ? 0 : ext.back(), TextMetrics().height};
  if (extents) *extents = std::move(ext);
  return size;
}

void Canvas::ApplyCoverage(const CoverageMask& mask, int mask_x, int mask_y, const Rect& area,
                           ColorRef color) {
  color = ResolveColor(color);
  const uint32_t text = OpaquePixel(color);
  ForEachVisible(area, [&](const Rect& r) {
    for (int y = r.top; y < r.bottom; ++y) {
      // Shifted by mask_x so that cov[x] can be indexed with the surface column. The mask must
      // cover the visible part of area.
      const uint8_t* cov = mask.Row(y - mask_y) - mask_x;
      uint32_t* row = surface_.Row(y);
      for (int x = r.left; x < r.right; ++x) {
        // Coverage is the weight of the text colour: 255 replaces the colour bytes, 0 leaves the
        // pixel alone.
        const uint32_t c = cov[x];
        if (c == 0) continue;
        const uint32_t p = row[x];
        // Text changes the colour bytes only; the destination keeps its alpha.
        row[x] = (p & 0xFF000000u) | (Mix(text, p, c) & 0x00FFFFFFu);
      }
    }
  });
}

void Canvas::ColourFill(const Rect& device, const Rect& within, ColorRef color) {
  const uint32_t rgb = OpaquePixel(ResolveColor(color)) & 0x00FFFFFFu;
  ForEachVisible(Intersect(device, within), [&](const Rect& r) {
    for (int y = r.top; y < r.bottom; ++y) {
      uint32_t* row = surface_.Row(y);
      for (int x = r.left; x < r.right; ++x) row[x] = (row[x] & 0xFF000000u) | rgb;
    }
  });
}

void Canvas::DrawLine(const TextLine& line, const Rect& device_clip) {
  const FontMetrics m = TextMetrics();
  const int x = line.x + state_.origin.x, y = line.y + state_.origin.y;
  const Rect cell{x, y, x + line.width, y + m.height};
  // The background spans the line's advance width, not the wider area that the glyphs may use.
  if (state_.brush.style == BrushStyle::kSolid) ColourFill(cell, device_clip, state_.brush.color);
  // Italic and overhanging glyphs may reach past the advance; give them room.
  const Rect area = Intersect(Intersect(cell.Inflate(m.height, 0), device_clip), SurfaceRect());
  if (area.IsEmpty()) return;
  // The mask is no larger than the area left after clipping, so a very long line does not need a
  // mask of its full length.
  CoverageMask mask(area.Width(), area.Height());
  // The text start is given relative to the mask. With x = 40, a height of 16 and no clipping,
  // area.left is 24 and the text starts at mask column 16.
  text_engine().Render(state_.font, line.text, x - area.left, y - area.top, mask);
  if (line.underline_right > line.underline_left) {
    // One row thick, placed at the font's ascent below the top of the cell. Going into the mask,
    // it gets the same colour and clipping as the glyphs.
    const int uy = y + m.ascent - area.top;
    mask.Fill(x + line.underline_left - area.left, uy, x + line.underline_right - area.left,
              uy + 1);
  }
  ApplyCoverage(mask, area.left, area.top, area, state_.font.color);
}

void Canvas::TextOut(int x, int y, base::StringView text) {
  const ChangeScope change(*this);
  TextLine line;
  line.text = base::String(text);
  line.x = x;
  line.y = y;
  line.width = text_engine().Width(state_.font, text);
  DrawLine(line, SurfaceRect());
}

int Canvas::DrawText(base::StringView text, Rect& rect, unsigned format) {
  TextLayout layout = LayoutText(text_engine(), state_.font, text, rect, format);
  // Measuring returns before the ChangeScope exists, so it does not call the change handler.
  if (format & DT_CALCRECT) {
    rect = layout.calc_rect;
    return layout.height;
  }
  const ChangeScope change(*this);
  const Rect clip = (format & DT_NOCLIP) ? SurfaceRect() : ToDevice(rect);
  for (const TextLine& line : layout.lines) DrawLine(line, clip);
  return layout.height;
}

}  // namespace vt::gdi
