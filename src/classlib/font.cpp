/*
 * Keeps a gdi::Font in step with its owner: the setters here return early when the value is
 * already held, and otherwise store it and end in Changed, which fires OnChange. Without the early
 * return an owner would be notified for nothing.
 */
#include "classlib/font.h"

namespace vt::classlib {

void TFont::SetName(const base::String& name) {
  if (name.empty() || name == font_.face) return;
  font_.face = name;
  Changed();
}

// Points become a negative height at 96 dots per inch: 9 points give -12, 12 points give -16. GDI
// reads a negative height as character height without internal leading.
void TFont::SetSize(int points) {
  SetHeight(-gdi::MulDiv(points, 96, 72));
}

void TFont::SetHeight(int height) {
  if (height == font_.height) return;
  font_.height = height;
  Changed();
}

void TFont::SetColor(TColor color) {
  if (color == font_.color) return;
  font_.color = color;
  Changed();
}

TFontStyles TFont::Style() const {
  TFontStyles s;
  if (font_.Bold()) s.Include(TFontStyle::fsBold);
  if (font_.italic) s.Include(TFontStyle::fsItalic);
  if (font_.underline) s.Include(TFontStyle::fsUnderline);
  if (font_.strike_out) s.Include(TFontStyle::fsStrikeOut);
  return s;
}

void TFont::SetStyle(TFontStyles style) {
  if (style == Style()) return;
  font_.weight = style.Contains(TFontStyle::fsBold) ? gdi::FW_BOLD : gdi::FW_NORMAL;
  font_.italic = style.Contains(TFontStyle::fsItalic);
  font_.underline = style.Contains(TFontStyle::fsUnderline);
  font_.strike_out = style.Contains(TFontStyle::fsStrikeOut);
  Changed();
}

// A source that is not a TFont goes to the base class.
void TFont::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TFont*>(source)) {
    if (other == this) return;
    font_ = other->font_;
    charset_ = other->charset_;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

void TFont::Changed() {
  if (OnChange) OnChange(this);
}

}  // namespace vt::classlib
