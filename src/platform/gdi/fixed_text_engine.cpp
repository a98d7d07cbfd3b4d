/*
 * Measures and draws text on an even grid in which Advance gives each character its width. Render
 * takes its positions from PrefixExtents, so the boxes it draws agree with the measured widths. No
 * call leaves state behind for the next.
 */
#include "platform/gdi/fixed_text_engine.h"

namespace vt::gdi {
using base::IsHighSurrogate;
using base::IsLowSurrogate;

FontMetrics FixedTextEngine::Metrics(const Font& font) {
  FontMetrics m;
  m.height = p_.line_height;
  m.ascent = p_.ascent;
  m.descent = p_.line_height - p_.ascent;
  m.internal_leading = 0;
  m.ave_char_width = Advance(font);
  return m;
}

std::vector<int> FixedTextEngine::PrefixExtents(const Font& font, base::StringView text) {
  std::vector<int> out(text.size());
  int x = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool pair_tail = i > 0 && IsLowSurrogate(text[i]) && IsHighSurrogate(text[i - 1]);
    if (!pair_tail) x += Advance(font);
    out[i] = x;
  }
  // The lead unit of a pair reports the whole pair.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && IsLowSurrogate(text[i + 1])) out[i] = out[i + 1];
  }
  return out;
}

void FixedTextEngine::Render(const Font& font, base::StringView text, int x, int y,
                             CoverageMask& mask) {
  const int w = Advance(font);
  const std::vector<int> ext = PrefixExtents(font, text);
  for (size_t i = 0; i < text.size(); ++i) {
    // An extent is the right edge of its character, so the left edge lies one advance back: with
    // width 7, the second character's extent 14 gives x + 7.
    const int left = x + ext[i] - w;
    // Equal extents mark the tail of a surrogate pair, whose box was drawn at the lead unit.
    if (i > 0 && ext[i] == ext[i - 1]) continue;
    if (text[i] != u' ') mask.Fill(left + 1, y + 1, left + w - 1, y + p_.ascent);
  }
  const int right = x + (ext.empty() ? 0 : ext.back());
  if (font.underline) mask.Fill(x, y + p_.ascent, right, y + p_.ascent + 1);
  if (font.strike_out) mask.Fill(x, y + p_.ascent / 2, right, y + p_.ascent / 2 + 1);
}

}  // namespace vt::gdi
