// Painting one menu item and the scroll buttons onto a level's bitmap.
#include "ui/skin/popup_menu.h"

namespace vt::skin {

namespace {

// The top of something `height` tall centred in the rectangle.
int CentredTop(const Rect& bounds, int height) {
  return bounds.top + (bounds.Height() - height) / 2;
}

bool Exists(const PngPtr& png) {
  return png && !png->Empty();
}

}  // namespace

void TVellPopupMenu::PaintScrollButton(int level, bool down) {
  LevelData& data = Data(level);
  const TVellMenuLevel& s = data.state;
  int frame = down ? 3 : 0;
  if (down ? s.DownPressed : s.UpPressed)
    frame += 2;
  else if (down ? s.DownHot : s.UpHot)
    frame += 1;
  if (!Exists(button_frames_[frame])) return;
  data.bitmap.Canvas().StretchDraw(down ? s.DownRect : s.UpRect, *button_frames_[frame]);
}

void TVellPopupMenu::PaintItem(int level, TVellMenuItem& item) {
  classlib::TCanvas& canvas = Data(level).bitmap.Canvas();
  if (item.IsSeparator()) {
    if (Has(img_line_)) canvas.StretchDraw(item.Bounds, *img_line_);
    return;
  }
  PaintBackground(level, item);
  int x = PaintMark(level, item, item.Bounds.left + 2);
  const classlib::TFont& font = StateFont(item, true);
  if (!item.Caption.empty()) PaintText(level, item.Caption, font, item.CaptionSize, x, item.Bounds);
  const PngPtr& arrow = arrow_frames_[0];
  if (item.ShortCut() != classlib::scNone) {
    int right = item.Bounds.right - TextInset();
    if (item.HasItems() && arrow) right -= arrow->Width();
    PaintText(level, classlib::ShortCutToText(item.ShortCut()), font, item.ShortCutSize,
              right - item.ShortCutSize.cx, item.Bounds);
  }
  if (item.HasItems() && Exists(arrow)) {
    int frame = !item.Enabled ? 2 : &item == hot_item_ ? 1 : 0;
    if (!Exists(arrow_frames_[frame])) return;
    const int top = CentredTop(item.Bounds, arrow->Height());
    const int right = item.Bounds.right - 2;
    canvas.StretchDraw({right - arrow->Width(), top, right, top + arrow->Height()},
                       *arrow_frames_[frame]);
  }
}

// Pressed, hot, selected and open items draw one of the level's stretched frames; others let
// the body show through.
void TVellPopupMenu::PaintBackground(int level, TVellMenuItem& item) {
  LevelData& data = Data(level);
  int frame = -1;
  if (&item == pressed_item_) {
    frame = 1;
  } else if (&item == hot_item_) {
    frame = 0;
  } else if (item.Selected && (level != 1 || Exists(data.item_frames[2]))) {
    frame = 2;
  } else if ((level == 1 && &item == open_item_) || (level == 2 && &item == open_sub_item_)) {
    frame = 0;
  }
  if (frame < 0 || !data.item_frames[frame]) return;
  data.bitmap.Canvas().StretchDraw(item.Bounds, *data.item_frames[frame]);
}

// The check or radio mark, else the icon, else room for a mark; returns where the text starts.
int TVellPopupMenu::PaintMark(int level, TVellMenuItem& item, int x) {
  classlib::TCanvas& canvas = Data(level).bitmap.Canvas();
  const PngPtr& size = check_frames_[0];
  if (item.Checked()) {
    const auto& frames = item.RadioItem ? radio_frames_ : check_frames_;
    const PngPtr& mark = frames[item.Enabled ? 0 : 1];
    if (!Exists(size)) return x + 4;
    const int top = CentredTop(item.Bounds, size->Height());
    if (Exists(mark)) canvas.StretchDraw({x, top, x + size->Width(), top + size->Height()}, *mark);
    return x + size->Width() + 2;
  }
  if (image_list_) {
    if (item.ImageIndex >= 0 && item.ImageIndex < image_list_->Count())
      image_list_->Draw(canvas, x, CentredTop(item.Bounds, image_list_->Height()), item.ImageIndex,
                        item.Enabled);
    return x + image_list_->Width() + 2;
  }
  // The same room as a mark takes, so that captions line up whether checked or not.
  return x + (Exists(size) ? size->Width() + 2 : 4);
}

void TVellPopupMenu::PaintText(int level, base::StringView text, const classlib::TFont& font,
                               gdi::Size size, int x, const Rect& bounds) {
  TBitmap& bitmap = Data(level).bitmap;
  const int top = CentredTop(bounds, size.cy);
  const Rect rect{x, top, x + size.cx, top + size.cy};
  PngPtr sprite = PngFromBitmapRegion(&bitmap, text, font.Gdi(), rect);
  if (sprite) bitmap.Canvas().Draw(rect.left, rect.top, *sprite);
}

}  // namespace vt::skin
