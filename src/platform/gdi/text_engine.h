// The one interface text goes through. An engine measures and rasterises single lines; line
// breaking, ellipses, prefixes and alignment are done above it (text_layout.h), the same for
// every engine. The Pango engine draws real text; the fixed-metric engine gives layout tests
// exact, font-independent numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text.h"
#include "platform/gdi/font.h"

namespace vt::gdi {

// 8-bit coverage, one byte a pixel, rows of `stride` bytes (a multiple of 4, as cairo's A8).
struct CoverageMask {
  CoverageMask(int w, int h);
  int width;
  int height;
  int stride;
  std::vector<uint8_t> data;
  uint8_t* Row(int y) { return data.data() + static_cast<size_t>(y) * stride; }
  const uint8_t* Row(int y) const { return data.data() + static_cast<size_t>(y) * stride; }
  // Sets coverage 255 over r (clipped to the mask).
  void Fill(int left, int top, int right, int bottom);
};

class TextEngine {
 public:
  virtual ~TextEngine() = default;
  virtual FontMetrics Metrics(const Font& font) = 0;
  // extents[i] is the width of text[0..i], as GetTextExtentExPoint reports it for each
  // character; a surrogate pair's two units share the pair's extent. Never decreasing.
  virtual std::vector<int> PrefixExtents(const Font& font, base::StringView text) = 0;
  // Adds the coverage of one line, underline and strike-out included, with the top of its
  // line cell at (x, y) in mask pixels. Line breaks in the text are not interpreted.
  virtual void Render(const Font& font, base::StringView text, int x, int y,
                      CoverageMask& mask) = 0;

  // The width of the whole line: the last prefix extent, 0 for no text. Engines that keep
  // their extents answer without building a copy.
  virtual int Width(const Font& font, base::StringView text) {
    if (text.empty()) return 0;
    return PrefixExtents(font, text).back();
  }
};

// The engine new canvases use: the Pango engine unless a test set another. Main thread.
std::shared_ptr<TextEngine> DefaultTextEngine();
void SetDefaultTextEngine(std::shared_ptr<TextEngine> engine);

}  // namespace vt::gdi
