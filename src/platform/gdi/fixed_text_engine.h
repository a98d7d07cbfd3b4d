// A text engine with made-up, exact metrics for layout tests: every character is `glyph_width`
// pixels wide (plus `bold_extra` for bold fonts), whatever the face or size; every line is
// `line_height` high with the baseline `ascent` below its top. A glyph is drawn as a solid
// box: columns x + 1 to x + width - 2, rows top + 1 to top + ascent - 1; a space draws nothing.
// The underline is the row at the baseline, the strike-out the row at top + ascent / 2, both
// across the whole advance.
#pragma once

#include "platform/gdi/text_engine.h"

namespace vt::gdi {

class FixedTextEngine : public TextEngine {
 public:
  struct Params {
    int glyph_width = 7;
    int line_height = 16;
    int ascent = 13;
    int bold_extra = 1;
  };
  FixedTextEngine() = default;
  explicit FixedTextEngine(Params p) : p_(p) {}

  FontMetrics Metrics(const Font& font) override;
  std::vector<int> PrefixExtents(const Font& font, base::StringView text) override;
  void Render(const Font& font, base::StringView text, int x, int y, CoverageMask& mask) override;

 private:
  int Advance(const Font& font) const { return p_.glyph_width + (font.Bold() ? p_.bold_extra : 0); }
  Params p_;
};

}  // namespace vt::gdi
