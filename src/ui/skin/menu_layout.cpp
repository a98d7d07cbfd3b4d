// Measuring a menu level, its body and side bar, its stretched item frames, and where its
// items go.
#include <algorithm>

#include "platform/gdi/system.h"
#include "ui/skin/popup_menu.h"

namespace vt::skin {

namespace {
constexpr Rect kNoRect{-1, -1, -1, -1};
}

// A first-level item has no Parent, so depth is read from that: level 2 accepts only items without
// a parent, level 3 only items with one, and a mismatch or an item without sub-items gives null.
TVellMenuItem* TVellPopupMenu::LevelOwner(int level, TVellMenuItem* item) const {
  if (level == 1) return const_cast<TVellMenuItem*>(&root_);
  if (!item || !item->HasItems()) return nullptr;
  const bool first_level = item->Parent() == nullptr;
  return (level == 2) == first_level ? item : nullptr;
}

// The order of the tests is the priority: disabled comes before hot, and hot before pressed, so a
// pressed item under the pointer still takes the kOver font.
const classlib::TFont& TVellPopupMenu::StateFont(const TVellMenuItem& item,
                                                 bool open_selects) const {
  if (!item.Enabled) return *fonts_[kDisable];
  if (&item == hot_item_) return *fonts_[kOver];
  if (&item == pressed_item_) return *fonts_[kDown];
  const bool open = &item == open_item_ || &item == open_sub_item_;
  if (item.Selected || (open_selects && open)) return *fonts_[kSelect];
  return *fonts_[kNormal];
}

int TVellPopupMenu::ItemRowHeight(const TVellMenuItem& item) const {
  if (item.IsSeparator()) return Has(img_line_) ? img_line_->Height() : 0;
  return item.OwnHeight == -1 ? item_height_ : item.OwnHeight;
}

// A state count of 0 or less leaves no arrow to cut, so there is no arrow column.
int TVellPopupMenu::ArrowColumn() const {
  if (!Has(img_sub_arrow_) || sub_arrow_state_count_ <= 0) return 0;
  // The states lie side by side: a 64 pixel wide image with 4 states gives 16, and the gap makes
  // 18.
  return img_sub_arrow_->Width() / sub_arrow_state_count_ + 2;
}

int TVellPopupMenu::TextInset() const {
  if (image_list_) return 2 + image_list_->Width() + 2;
  const PngPtr& mark = check_frames_[0];
  return 2 + (mark && !mark->Empty() ? mark->Width() + 2 : 4);
}

bool TVellPopupMenu::BarShown(int level) const {
  return level == 1 && have_bar_ && Has(img_bar_);
}

void TVellPopupMenu::MeasureLevel(int level, TVellMenuItem* item) {
  TVellMenuItem* owner = LevelOwner(level, item);
  if (!owner) return;
  LevelData& data = Data(level);
  TVellMenuLevel& s = data.state;
  // Cleared only once an owner is found; without one the level keeps its last measurements.
  s.Width = s.Height = 0;
  s.Scrolling = false;
  s.UpRect = s.DownRect = kNoRect;
  const int image_column = image_list_ ? image_list_->Width() + 2 : 0;
  const int check_column = Has(img_check_) ? img_check_->Width() + 2 : menu_bar_width_;
  const int arrow_column = ArrowColumn();
  classlib::TCanvas& canvas = data.bitmap.Canvas();
  bool any = false;
  for (const auto& sub : owner->items_) {
    TVellMenuItem& it = *sub;
    if (!it.Visible) continue;
    any = true;
    s.Height += ItemRowHeight(it) + 2;
    // Set before the text is measured, since TextExtent depends on it; false keeps an item from
    // being measured in the kSelect font merely because it is open.
    canvas.font() = StateFont(it, false).Gdi();
    it.CaptionSize = {-1, -1};
    it.ShortCutSize = {-1, -1};
    if (!it.Caption.empty()) it.CaptionSize = canvas.TextExtent(it.Caption);
    if (it.ShortCut() != classlib::scNone)
      it.ShortCutSize = canvas.TextExtent(classlib::ShortCutToText(it.ShortCut()));
    const int arrow = it.HasItems() ? arrow_column : 0;
    // With a check column of 18, no image list, a caption of 100 and a shortcut of 50, this sum is
    // 170. The second formula, at a text inset of 20, gives 214 and wins.
    int row = std::max(it.ShortCutSize.cx, 0) + check_column + image_column +
              std::max(it.CaptionSize.cx, 0) + 2 + arrow;
    // The row's edges lie 2 pixels inside the level's body on either side.
    if (it.ShortCutSize.cx >= 0)
      row = std::max(
          row, 3 * TextInset() + std::max(it.CaptionSize.cx, 0) + it.ShortCutSize.cx + 4 + arrow);
    s.Width = std::max(s.Width, row);
  }
  // A level with nothing to show stays 0 by 0, so that it is never shown.
  if (!any) {
    s.Height = 0;
    return;
  }
  s.Width += 2 * alpha_width_;
  if (level == 1) {
    if (BarShown(1)) s.Width += img_bar_->Width();
    // Tested after the margins and the bar are added, so the minimum covers the whole window
    // width.
    if (min_width_ != 0 && s.Width < min_width_) s.Width = min_width_;
  }
  s.Height += 2 * alpha_width_ + (level == 1 ? 4 : 2);
  FitToWorkArea(data);
}

// A level taller than the work area scrolls, and the whole of it, buttons included, keeps 20
// pixels inside the work area's height.
void TVellPopupMenu::FitToWorkArea(LevelData& data) const {
  TVellMenuLevel& s = data.state;
  const int work_height = gdi::GetDisplayInfo().work_area.Height();
  // Without a button image a level that is too tall keeps its full height and does not scroll.
  if (work_height >= s.Height || !Has(img_btn_updown_)) return;
  const int bw = img_btn_updown_->Width() / 6, bh = img_btn_updown_->Height();
  // In a work area 1040 high, a level of 1300 becomes 1020. With a margin of 4 and buttons 12
  // high, the up button takes 6 to 18 and the down button 1002 to 1014; the lower limit, here 36,
  // leaves room for both.
  s.Height = std::max(work_height - 20, 2 * (alpha_width_ + 2 + bh));
  s.Scrolling = true;
  const int x = (s.Width - bw) / 2;
  s.UpRect = {x, alpha_width_ + 2, x + bw, alpha_width_ + 2 + bh};
  s.DownRect = {x, s.Height - alpha_width_ - bh - 2, x + bw, s.Height - alpha_width_ - 2};
}

void TVellPopupMenu::BuildLevelBack(int level, TVellMenuItem* item) {
  MeasureLevel(level, item);
  LevelData& data = Data(level);
  const TVellMenuLevel& s = data.state;
  // Size is the only key, so new images at the same size show up only after back_cache is reset.
  // Assigning the cache also wipes the items painted over the bitmap before.
  if (data.back_cache && data.back_cache->Width() == s.Width &&
      data.back_cache->Height() == s.Height) {
    data.bitmap.Assign(data.back_cache.get());
    return;
  }
  data.back_cache.reset();
  if (!Has(img_back_) || s.Width == 0 || s.Height == 0) return;
  auto cache = std::make_unique<TBitmap>();
  NinePieces pieces;
  if (SplitPngNineSlice(img_back_.get(), {img_split_->Left(), img_split_->Top()},
                        {img_split_->Right(), img_split_->Bottom()}, kNoTintColor, 255, pieces)) {
    DrawNinePartFrame(cache.get(), s.Width, s.Height, Refs(pieces));
  }
  if (level == 1 && have_bar_) DrawBar(*cache, s.Height);
  data.back_cache = std::move(cache);
  data.bitmap.Assign(data.back_cache.get());
}

// The side bar down the left of level 1, with its logo at the bottom and its caption above.
void TVellPopupMenu::DrawBar(TBitmap& cache, int height) {
  if (cache.Empty()) return;
  classlib::TCanvas& canvas = cache.Canvas();
  const int aw = alpha_width_;
  if (Has(img_bar_)) canvas.StretchDraw({aw, aw, aw + img_bar_->Width(), height - aw}, *img_bar_);
  // The logo and caption stack upward from here: at height 300 with a margin of 4 this is 294, a
  // logo 40 high spans 254 to 294, and the caption then ends at 252.
  int bottom = height - aw - 2;
  if (Has(img_bar_logo_)) {
    const int top = height - aw - 2 - img_bar_logo_->Height();
    canvas.StretchDraw({aw, top, aw + img_bar_logo_->Width(), height - aw - 2}, *img_bar_logo_);
    bottom = top - 2;
  }
  if (Has(img_bar_caption_)) {
    canvas.StretchDraw(
        {aw, bottom - img_bar_caption_->Height(), aw + img_bar_caption_->Width(), bottom},
        *img_bar_caption_);
  }
}

void TVellPopupMenu::CutItemFrames(int level) {
  LevelData& data = Data(level);
  // Has to equal the width of the Bounds that LayoutLevel sets: 214 less two margins of 4 and 4
  // more is 202, and a bar of 24 brings both to 176.
  int w = data.state.Width - 2 * alpha_width_ - 4;
  if (BarShown(level)) w -= img_bar_->Width() + 2;
  if (data.item_frames[0] && data.item_frames[0]->Width() == w) return;
  for (auto& frame : data.item_frames) frame.reset();
  if (!Has(img_item_) || item_state_count_ <= 0) return;
  for (int i = 0; i < 3 && i < item_state_count_; ++i) {
    PngPtr frame = GetPngFrame(img_item_.get(), item_state_count_, i);
    if (!frame) continue;
    data.item_frames[i] = StretchPngHorzTiled(frame.get(), item_split_->Left(),
                                              item_split_->Right(), w, kNoTintColor, 255);
  }
}

void TVellPopupMenu::LayoutLevel(int level, TVellMenuItem* item) {
  if (level != 1 && (!item || !item->Enabled)) return;
  BuildLevelBack(level, item);
  CutItemFrames(level);
  LevelData& data = Data(level);
  TVellMenuLevel& s = data.state;
  if (data.bitmap.Empty()) return;
  TVellMenuItem* owner = level == 1 ? &root_ : item;
  int x = alpha_width_ + 2;
  if (BarShown(level)) x = alpha_width_ + img_bar_->Width() + 4;
  int y = alpha_width_ + 2;
  if (s.Scrolling) {
    PaintScrollButton(level, false);
    y += img_btn_updown_->Height();
  }
  const int bottom = data.bitmap.Height();
  s.VisibleCount = 0;
  // MouseMoveOn starts at the same index, so the old Bounds of items scrolled off the top are not
  // tested.
  for (int i = std::max(s.TopIndex, 0); i < owner->GetCount(); ++i) {
    if (y > bottom) break;
    TVellMenuItem& it = *owner->items_[static_cast<size_t>(i)];
    // Invisible items count too, because TopIndex and the limit in Step count list entries, not
    // rows on screen.
    ++s.VisibleCount;
    it.Bounds = kNoRect;
    if (!it.Visible) continue;
    it.Bounds = {x, y, s.Width - alpha_width_ - 2, y + ItemRowHeight(it)};
    y = it.Bounds.bottom + 2;
    if (it.Bounds.bottom < bottom)
      PaintItem(level, it);
    else
      --s.VisibleCount;
  }
  // Painted last so that it covers a row reaching into its place.
  if (s.Scrolling) PaintScrollButton(level, true);
}

}  // namespace vt::skin
