/*
 * Draws text on a copy of the ground and blends the result into a target, and fits caption boxes
 * for buttons.
 */
#include "ui/direct/text_sprite.h"

#include <algorithm>

#include "ui/skin/png_imaging.h"

namespace vt::direct {

std::unique_ptr<classlib::TBitmap> TextSprite(const classlib::TBitmap* back,
                                              const classlib::TRect& box, base::StringView text,
                                              const gdi::Font& font, unsigned format) {
  auto cut = skin::CropBitmap32(back, box);
  if (!cut) return nullptr;
  auto sprite = std::make_unique<classlib::TBitmap>();
  // The cut must stay free of text, since MergeBitmapAlpha finds the text's pixels by comparing
  // the sprite with it.
  sprite->Assign(cut.get());
  classlib::TCanvas& c = sprite->Canvas();
  c.font() = font;
  c.brush().style = gdi::BrushStyle::kClear;
  gdi::Rect clip = c.ClipBox();
  c.DrawText(text, clip, format | gdi::DT_NOPREFIX);
  skin::MergeBitmapAlpha(sprite.get(), cut.get());
  return sprite;
}

void DrawTextSprite(const classlib::TBitmap* ground, classlib::TBitmap* target,
                    const classlib::TRect& box, base::StringView text, const gdi::Font& font,
                    unsigned format, uint8_t alpha) {
  if (auto sprite = TextSprite(ground, box, text, font, format))
    skin::AlphaBlendBitmapOnBitmap(sprite.get(), target, box, alpha);
}

classlib::TRect FitCaption(int x, int text_width, int text_height, int width, int height,
                           int top_fix, bool& truncated) {
  truncated = x <= 0;
  // A start of 0 or less counts as cut, even if the text would fit from 6.
  if (truncated) x = 6;
  classlib::TRect r{x, 0, x + text_width, 0};
  // Width 100, x 10 and text 95 wide would end at 105, so the box stops at 98.
  if (r.right > width - 2) r.right = width - 2, truncated = true;
  // Height 30, text 12 high and top_fix 1 give 10..22.
  r.top = (height - text_height) / 2 + top_fix;
  r.bottom = std::min(r.top + text_height, height - 2);
  return r;
}

}  // namespace vt::direct
