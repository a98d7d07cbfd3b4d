/*
 * Turns a string into placed lines in stages: prefixes are resolved, tabs expanded, paragraphs
 * split and, if asked, broken into lines. Then the lines are either measured for DT_CALCRECT or
 * limited to the rectangle, given ellipses and positioned. Underline marks travel beside the text
 * through each stage, so they stay on their character when text is inserted or cut. Engine extents
 * are cumulative, so a span's width is the difference of two of them.
 */
#include "platform/gdi/text_layout.h"

#include <algorithm>

namespace vt::gdi {
namespace {

// Text with a flag per code unit: true for the character a prefix underlines.
struct Marked {
  base::String text;
  std::vector<bool> mark;
  void Add(char16_t c, bool m) {
    text.push_back(c);
    mark.push_back(m);
  }
  // Takes the half-open range [from, to), text and marks alike, so the two stay the same length.
  Marked Slice(size_t from, size_t to) const {
    return {text.substr(from, to - from),
            std::vector<bool>(mark.begin() + from, mark.begin() + to)};
  }
};

Marked ResolvePrefixes(base::StringView s, unsigned format) {
  Marked out;
  const bool prefixes = !(format & DT_NOPREFIX);
  for (size_t i = 0; i < s.size(); ++i) {
    if (prefixes && s[i] == u'&') {
      if (++i >= s.size()) break;
      // The character after "&" is taken as it is: "&File" marks the F, while "a&&b" becomes "a&b"
      // with no mark.
      out.Add(s[i], s[i] != u'&');
    } else {
      out.Add(s[i], false);
    }
  }
  return out;
}

Marked ExpandTabs(const Marked& in) {
  Marked out;
  size_t column = 0;
  for (size_t i = 0; i < in.text.size(); ++i) {
    const char16_t c = in.text[i];
    if (c == u'\t') {
      // Writes at least one space, so a tab at column 8 goes on to 16; after "ab" it writes six.
      do {
        out.Add(u' ', false);
      } while (++column % 8 != 0);
      continue;
    }
    out.Add(c, in.mark[i]);
    column = (c == u'\r' || c == u'\n') ? 0 : column + 1;
  }
  return out;
}

std::vector<Marked> SplitParagraphs(const Marked& in, bool single_line) {
  // Starts with one empty paragraph, so empty text still gives one line and "a\r\n" gives "a" and
  // an empty one.
  std::vector<Marked> out(1);
  for (size_t i = 0; i < in.text.size(); ++i) {
    const char16_t c = in.text[i];
    if (c != u'\r' && c != u'\n') {
      out.back().Add(c, in.mark[i]);
      continue;
    }
    if (single_line) continue;
    if (c == u'\r' && i + 1 < in.text.size() && in.text[i + 1] == u'\n') ++i;
    out.emplace_back();
  }
  return out;
}

class Breaker {
 public:
  // Keeps a reference to para, which must outlive the breaker. The paragraph is measured once, and
  // every candidate line is then computed from those extents.
  Breaker(TextEngine& engine, const Font& font, const Marked& para, int width, bool edit)
      : para_(para), ext_(engine.PrefixExtents(font, para.text)), width_(width), edit_(edit) {}

  void AppendLines(std::vector<Marked>& out) {
    const size_t n = para_.text.size();
    if (n == 0) out.push_back({});
    size_t s = 0;
    while (s < n) {
      // e moves to the first unit that no longer fits, so [s, e) is the longest run within the
      // width.
      size_t e = s;
      while (e < n && Width(s, e + 1) <= width_) ++e;
      if (e == n) {
        out.push_back(para_.Slice(s, n));
        break;
      }
      // A space at e itself counts, since it is dropped at the break. With 10-pixel characters and
      // width 25, "ab cd" stops at e = 2, the space, and gives "ab" and "cd".
      size_t end = LastSpace(s, e);
      if (end == s) {
        // With no space to break at, edit mode cuts where the width ends, but takes at least one
        // unit so that the loop advances; otherwise the word runs on past the width to the next
        // space.
        end = edit_ ? std::max(e, s + 1) : NextSpace(e);
        if (end < n && base::IsHighSurrogate(para_.text[end - 1]) && end - 1 > s) --end;
        end = std::max(end, s + 1);
      }
      size_t trimmed = end;
      while (trimmed > s && para_.text[trimmed - 1] == u' ') --trimmed;
      out.push_back(para_.Slice(s, trimmed));
      // Skipping the spaces here also means that spaces at the paragraph's end add no empty line.
      s = end;
      while (s < n && para_.text[s] == u' ') ++s;
    }
  }

 private:
  int Width(size_t s, size_t e) const {
    if (e <= s) return 0;
    return ext_[e - 1] - (s > 0 ? ext_[s - 1] : 0);
  }
  // The last space at or before e that ends a non-empty line starting at s; s when none.
  size_t LastSpace(size_t s, size_t e) const {
    // Stops before s, so a space that opens the line is never taken as its break.
    for (size_t k = e; k > s; --k) {
      if (para_.text[k] == u' ') return k;
    }
    return s;
  }
  size_t NextSpace(size_t from) const {
    while (from < para_.text.size() && para_.text[from] != u' ') ++from;
    return from;
  }

  const Marked& para_;
  std::vector<int> ext_;
  int width_;
  bool edit_;
};

// Cuts the line and adds dots if it is too wide, or in any case when forced, which tells the
// reader that more lines follow.
Marked WithEllipsis(TextEngine& engine, const Font& font, Marked line, int width, bool forced) {
  const base::StringView kDots = u"...";
  size_t n = line.text.size();
  if (forced) {
    while (n > 0 && line.text[n - 1] == u' ') --n;
  }
  // The extents may cover only the start of a long line. That is enough: they then already pass
  // the width, so the cut lies inside them.
  const std::vector<int> ext =
      ExtentsPast(engine, font, base::StringView(line.text).substr(0, n), width);
  if (!forced && (ext.empty() || ext.back() <= width)) return line;
  const int dots = engine.Width(font, kDots);
  // Counts the units that leave room for the dots: extents 10, 20, 30 with dots of 15 and width 35
  // keep two. If the dots alone are too wide, they are returned with no text before them.
  size_t fit = 0;
  while (fit < ext.size() && ext[fit] + dots <= width) ++fit;
  if (fit > 0 && fit < n && base::IsHighSurrogate(line.text[fit - 1])) --fit;
  while (fit > 0 && line.text[fit - 1] == u' ') --fit;
  Marked out = line.Slice(0, fit);
  for (char16_t c : kDots) out.Add(c, false);
  return out;
}

TextLine Place(TextEngine& engine, const Font& font, const Marked& m, const Rect& rect,
               unsigned format, int y) {
  TextLine line;
  line.text = m.text;
  const std::vector<int> ext = engine.PrefixExtents(font, m.text);
  line.width = ext.empty() ? 0 : ext.back();
  if (format & DT_CENTER) {
    // A line wider than the rectangle gets a negative offset and sticks out on both sides: 130 in
    // 100 starts 15 pixels left of it.
    line.x = rect.left + (rect.Width() - line.width) / 2;
  } else if (format & DT_RIGHT) {
    line.x = rect.right - line.width;
  } else {
    line.x = rect.left;
  }
  line.y = y;
  // Only the first marked character gets an underline, even if the text had several prefixes.
  auto it = std::find(m.mark.begin(), m.mark.end(), true);
  if (it != m.mark.end()) {
    const size_t i = it - m.mark.begin();
    line.underline_left = i > 0 ? ext[i - 1] : 0;
    line.underline_right = ext[i];
  }
  return line;
}

}  // namespace

// The result can be shorter than the text, so callers must not index it by the text's length.
std::vector<int> ExtentsPast(TextEngine& engine, const Font& font, base::StringView text,
                             int width) {
  constexpr size_t kFirstProbe = 256;
  if (text.empty()) return {};
  size_t probe = std::min(text.size(), kFirstProbe);
  for (;;) {
    // Never half a pair at the probe's end.
    if (probe < text.size() && base::IsHighSurrogate(text[probe - 1])) ++probe;
    std::vector<int> ext = engine.PrefixExtents(font, text.substr(0, probe));
    if (probe == text.size() || ext.back() > width) return ext;
    probe = std::min(text.size(), probe * 4);
  }
}

TextLayout LayoutText(TextEngine& engine, const Font& font, base::StringView text, const Rect& rect,
                      unsigned format) {
  const bool single = format & DT_SINGLELINE;
  const bool calc = format & DT_CALCRECT;
  const int h = engine.Metrics(font).height;
  Marked all = ResolvePrefixes(text, format);
  if (format & DT_EXPANDTABS) all = ExpandTabs(all);

  std::vector<Marked> lines;
  for (const Marked& para : SplitParagraphs(all, single)) {
    if (!single && (format & DT_WORDBREAK)) {
      Breaker(engine, font, para, rect.Width(), format & DT_EDITCONTROL).AppendLines(lines);
    } else {
      lines.push_back(para);
    }
  }

  TextLayout out;
  // Measures before lines are dropped or given ellipses, so the reported rectangle holds the full
  // text and may be larger than the one passed in.
  if (calc) {
    int widest = 0;
    for (const Marked& m : lines) widest = std::max(widest, engine.Width(font, m.text));
    out.height = h * static_cast<int>(lines.size());
    out.calc_rect = {rect.left, rect.top, rect.left + widest, rect.top + out.height};
    return out;
  }

  const size_t total = lines.size();
  size_t shown = total;
  // Counts whole lines only: 50 pixels at line height 16 hold 3. The checks also prevent a
  // division by zero.
  const size_t fitting = rect.Height() > 0 && h > 0 ? rect.Height() / h : 0;
  if (!single && (format & DT_EDITCONTROL)) shown = std::min(shown, fitting);
  bool cut_below = false;
  // When not even one line fits, this limit is not applied, so the ellipsis flag alone never
  // removes every line.
  if (!single && (format & DT_END_ELLIPSIS) && fitting > 0 && fitting < total) {
    shown = std::min(shown, fitting);
    cut_below = true;
  }
  lines.resize(shown);

  int y = rect.top;
  if (single && (format & DT_VCENTER)) y = rect.top + (rect.Height() - h) / 2;
  // Runs after the centring, so DT_BOTTOM wins when both flags are set.
  if (single && (format & DT_BOTTOM)) y = rect.bottom - h;
  for (size_t i = 0; i < lines.size(); ++i) {
    Marked m = lines[i];
    if (format & DT_END_ELLIPSIS) {
      m = WithEllipsis(engine, font, m, rect.Width(), cut_below && i + 1 == lines.size());
    }
    out.lines.push_back(Place(engine, font, m, rect, format, y + h * static_cast<int>(i)));
  }
  // Example: top 10, bottom 50 and line height 16 centre the line at y = 22, and the result is 22
  // + 16 - 10 = 28.
  out.height = single && (format & (DT_VCENTER | DT_BOTTOM)) ? y + h - rect.top
                                                             : h * static_cast<int>(lines.size());
  return out;
}

}  // namespace vt::gdi
