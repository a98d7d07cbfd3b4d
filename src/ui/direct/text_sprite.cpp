#include "ui/direct/text_sprite.h"

#include "ui/skin/png_imaging.h"

namespace vt::direct {

std::unique_ptr<classlib::TBitmap> TextSprite(const classlib::TBitmap* back,
                                              const classlib::TRect& box, base::StringView text,
                                              const gdi::Font& font, unsigned format) {
  auto cut = skin::CropBitmap32(back, box);
  if (!cut) return nullptr;
  auto sprite = std::make_unique<classlib::TBitmap>();
  sprite->Assign(cut.get());
  classlib::TCanvas& c = sprite->Canvas();
  c.font() = font;
  c.brush().style = gdi::BrushStyle::kClear;
  gdi::Rect clip = c.ClipBox();
  c.DrawText(text, clip, format | gdi::DT_NOPREFIX);
  skin::MergeBitmapAlpha(sprite.get(), cut.get());
  return sprite;
}

}  // namespace vt::direct
