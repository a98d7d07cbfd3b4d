// The message box with a picture inside its skin: the skin is laid over the picture, and the
// four corners of the body are mended from ImgShadow.
#include "ui/direct/message_box.h"
#include "ui/direct/owned_png.h"

namespace vt::direct {

bool TVellMessageBox::HasPicture() const {
  return pic_->Graphic() && !pic_->Graphic()->Empty();
}

bool TVellMessageBox::ComposePictureSkin() {
  const int w = layout_.width, h = layout_.height;
  if (w == img_form_->Width() && h == img_form_->Height()) {
    message_.SetSize(w, h);
    skin::ClearBitmap32(&message_);
    message_.Canvas().Draw(0, 0, *img_form_);
  } else {
    skin::NinePieces pieces;
    const gdi::Point p1{form_split_->Left(), form_split_->Top()};
    const gdi::Point p2{form_split_->Right(), form_split_->Bottom()};
    if (!skin::SplitPngNineSlice(img_form_.get(), p1, p2, skin_color_, 255, pieces)) return false;
    skin::DrawNinePartFrame(&message_, w, h, skin::Refs(pieces));
  }
  LayPicture();
  RepairCorners();
  return true;
}

// The picture fills the rectangle inside the translucent band (a smaller one is stretched, a
// larger one cut at its right and bottom); the skin is then blended back over it.
void TVellMessageBox::LayPicture() {
  const int aw = skin_.alpha_width;
  const gdi::Rect inner{aw, aw, message_.Width() - aw, message_.Height() - aw};
  if (inner.IsEmpty()) return;
  TBitmap picture;
  picture.SetSize(pic_->Width(), pic_->Height());
  skin::ClearBitmap32(&picture);
  picture.Canvas().Draw(0, 0, *pic_->Graphic());
  skin::SetBitmapAlphaOpaque(&picture);
  TBitmap skin_copy;
  skin_copy.Assign(&message_);
  const gdi::BlendFunction blend{gdi::kAcSrcOver, 0, 255, gdi::kAcSrcAlpha};
  const gdi::Rect part{0, 0, std::min(picture.Width(), inner.Width()),
                       std::min(picture.Height(), inner.Height())};
  message_.Canvas().AlphaBlend(inner, picture.Surface(), part, blend);
  message_.Canvas().AlphaBlend(inner, skin_copy.Surface(), inner, blend);
}

// In the 2 x 2 block at each inner corner, the three pixels other than the innermost one take
// ImgShadow's pixels; the right and bottom corners take them from its right and bottom edges.
// Pixels that would lie outside either image are left alone.
void TVellMessageBox::RepairCorners() {
  if (IsEmptyPng(img_shadow_.get())) return;
  const int aw = skin_.alpha_width, w = message_.Width(), h = message_.Height();
  const int sw = img_shadow_->Width(), sh = img_shadow_->Height();
  for (const bool right : {false, true}) {
    for (const bool bottom : {false, true}) {
      for (int d = 0; d < 4; ++d) {
        const int dx = d % 2, dy = d / 2;
        if (dx == (right ? 0 : 1) && dy == (bottom ? 0 : 1)) continue;  // the innermost
        const int x = right ? w - aw - 2 + dx : aw + dx;
        const int y = bottom ? h - aw - 2 + dy : aw + dy;
        const int sx = right ? sw - (w - x) : x, sy = bottom ? sh - (h - y) : y;
        if (x < 0 || y < 0 || x >= w || y >= h || sx < 0 || sy < 0 || sx >= sw || sy >= sh)
          continue;
        const classlib::TPngPixel& p = img_shadow_->Scanline(sy)[sx];
        const uint8_t* alpha = img_shadow_->AlphaScanline(sy);
        message_.Surface().Row(y)[x] =
            gdi::PremultipliedPixel(p.r, p.g, p.b, alpha ? alpha[sx] : 255);
      }
    }
  }
}

}  // namespace vt::direct
