// The list box's paint: background, rows, header, border, rubber band and scroll bars into the
// paint bitmap, which is then blended, opaque, into the direct form's back bitmap.
#include "platform/gdi/system.h"
#include "platform/gdi/text_layout.h"
#include "ui/direct/list_box_control.h"
#include "ui/direct/list_box_rules.h"

namespace vt::direct {

namespace {

// Tests for null before looking inside, so a frame that passes can be dereferenced.
bool Has(const skin::PngPtr& frame) {
  return frame && !frame->Empty();
}

// Halved toward zero: T + (H - s) / 2.
int Centred(int top, int height, int size) {
  // Top 10, height 22, size 15 gives 10 + 7 / 2 = 13. A size of 25 gives 10 + (-3) / 2 = 9, as the
  // division drops the fraction.
  return top + (height - size) / 2;
}

// A missing frame or an empty rectangle draws nothing, so callers may pass either.
void DrawFrame(TCanvas& canvas, const skin::PngPtr& frame, const Rect& rect) {
  if (Has(frame) && !rect.IsEmpty()) canvas.StretchDraw(rect, *frame);
}

}  // namespace

// Nothing is drawn before loading is done. painting_ is true exactly while Paint runs and is reset
// on an exception too, or it would stay set for good.
void TVellDirectListBox::DrawControl(TCanvas& canvas) {
  if (!loaded_) return;
  painting_ = true;
  try {
    Paint(canvas);
  } catch (...) {
    painting_ = false;
    throw;
  }
  painting_ = false;
}

void TVellDirectListBox::Paint(TCanvas& target) {
  // The bitmap is kept between paints and resized only when the control's size changes; HintTest
  // also measures text on its canvas.
  if (paint_bitmap_.Width() != Width() || paint_bitmap_.Height() != Height())
    paint_bitmap_.SetSize(Width(), Height());
  // The helpers below draw through canvas_, so they may be called only from within Paint, which
  // sets it back to null at its end.
  canvas_ = &paint_bitmap_.Canvas();
  TCanvas& canvas = *canvas_;
  const Rect work{0, 0, Width(), Height()};
  canvas.FillRect(work, gdi::ResolveColor(Color()));
  bool default_draw = true;
  if (OnDrawBackGround) OnDrawBackGround(canvas, work, default_draw);
  // The picture sits in the bottom right corner: 100 wide in a list box 300 wide, it starts at x
  // 200. A handler that clears default_draw suppresses it.
  if (default_draw && !ImgBack()->Empty())
    canvas.Draw(Width() - ImgBack()->Width(), Height() - ImgBack()->Height(), *ImgBack());
  gdi::Point check_size{0, 0};
  // The unchecked frame gives the size for every title's check box; without it the size stays 0 by
  // 0.
  if (Has(check_frames_[0])) check_size = {check_frames_[0]->Width(), check_frames_[0]->Height()};
  // The titles are laid out before the rows, so that the cells follow this paint's columns.
  bool header = have_header_ && model_.HeadCount() > 0;
  int header_end = 0;
  if (header)
    header_end = model_.LayOutHeader(header_rect_, h_offset_, HeaderSplitWidth, check_size);
  PaintRows();
  // Painted over the rows, so that a row scrolled partly under the header is covered by it.
  if (header) PaintHeader(header_end);
  if (BorderColor != classlib::clNone) {
    canvas.brush().color = gdi::ResolveColor(BorderColor);
    canvas.brush().style = gdi::BrushStyle::kSolid;
    canvas.FrameRect(work);
  }
  // This also changes the selection, after the rows were drawn, so newly caught rows show as
  // selected from the next paint on.
  PaintRubberBand();
  UpdateVerticalBar();
  UpdateHorizontalBar();
  // Comes after all drawing, so that border and band turn grey with the rest.
  if (!Enabled()) skin::GrayscaleBitmap(&paint_bitmap_);
  skin::SetBitmapAlphaOpaque(&paint_bitmap_);
  // Constant alpha 255 without per-pixel alpha is a plain copy: the list box is always opaque.
  TRect r = FormRect();
  target.BitBlt(r.left, r.top, Width(), Height(), paint_bitmap_.Surface(), 0, 0);
  canvas_ = nullptr;
}

// The icon at `index` of `list` centred in the height; returns its width, or 0 when it is not
// drawn.
int TVellDirectListBox::DrawIcon(const classlib::TImageList* list, int index, int x, int top,
                                 int height) {
  // An index outside the list, -1 included, means no icon. The 0 lets callers add the result to
  // their x without a test.
  if (!list || index == -1 || index < 0 || index >= list->Count()) return 0;
  list->Draw(*canvas_, x, Centred(top, height, list->Height()), index, true);
  return list->Width();
}

void TVellDirectListBox::PaintRows() {
  TCanvas& canvas = *canvas_;
  canvas.font() = Font()->Gdi();
  canvas.brush().style = gdi::BrushStyle::kClear;
  // Leaves 2 pixels free, and the bar's width while it shows: 300 wide with a bar of 17 gives 281.
  int right = Width() - 2 - (VerticalBarShown() ? v_bar_->Width() : 0);
  // The vertical offset is negative once scrolled down: -100 under a header 24 high puts the first
  // row's top at -76.
  RowArea area{v_offset_ + (have_header_ ? header_height_ : 0), h_offset_ + 2, right, Height()};
  RowRange range = model_.LayOutRows(area);
  for (int i = range.first; i <= range.last; ++i) {
    // GetItem makes a row that is not made yet, so the loop must keep to the range in view for a
    // long list to stay cheap.
    TVellLboxItem* item = model_.GetItem(i);
    // The range can span hidden rows.
    if (item->Visible()) PaintRow(i, item);
  }
}

void TVellDirectListBox::PaintRow(int index, TVellLboxItem* item) {
  TCanvas& canvas = *canvas_;
  const ListBoxItemRefs& refs = model_.Refs();
  const Rect& row = item->ItemRect;
  int h = row.Height();
  if (OnBeforeItemDraw) OnBeforeItemDraw(canvas, index, item);
  bool pressed = refs.pressed == item;
  bool hot = refs.hot == item;
  // Pressed or selected wins over hot or focused; only one of the two frames is drawn.
  if (pressed || item->Selected)
    DrawFrame(canvas, selected_frame_, row);
  else if ((hot && HotTrack) || refs.focused == item)
    DrawFrame(canvas, hot_frame_, row);
  int x = row.left + ItemLeftFix;
  bool default_draw = true;
  // A handler that clears default_draw replaces check box, icon, caption and cells; the frame
  // behind them is already drawn.
  if (OnItemOwnerDraw) OnItemOwnerDraw(canvas, index, item, default_draw);
  if (default_draw) {
    if (ShowCheckBox && Has(check_frames_[0])) {
      int w = check_frames_[0]->Width(), ch = check_frames_[0]->Height();
      int top = Centred(row.top, h, ch);
      // Kept in the row because TrackRows tests the pointer against it on later mouse moves.
      item->CheckRect = {x + MarginCheckBox, top, x + MarginCheckBox + w, top + ch};
      bool hot_check = refs.hot_check == item;
      // Frames 0 and 1 are unchecked and checked, 2 and 3 the same two while hot.
      int frame = item->Checked ? (hot_check ? 3 : 1) : (hot_check ? 2 : 0);
      DrawFrame(canvas, check_frames_[frame], item->CheckRect);
      x = item->CheckRect.right;
    }
    if (Imagelist) {
      // Asked before the index is read, so the handler can still set the icon for this paint.
      if (OnGetImgindex) OnGetImgindex(this, item);
      DrawIcon(Imagelist, item->ImageIndex(), x + MarginImageList, row.top, h);
      x += Imagelist->Width();  // the caption keeps its place whether or not an icon was drawn
    }
    // The first match decides: a disabled row keeps the disabled colour even when selected.
    canvas.font().color = !item->Enabled              ? FontColorDisable
                          : pressed || item->Selected ? FontColorDown
                          : hot && HotTrack           ? FontColorOver
                                                      : FontColorNormal;
    if (!item->Caption().empty()) {
      int text_height = canvas.TextHeight(item->Caption());
      int right = row.right - 2;
      TVellLbHeadItem* first = model_.GetHeadItem(0);
      // Under a header the caption ends with the first title, so it does not run into the cells.
      if (have_header_ && first && first->Visible) right = first->HeadRect.right;
      int top = Centred(row.top, h, text_height);
      // HintTest compares the caption's width with this rectangle to tell whether it was cut.
      item->TextRect = {x + MarginText, top, right, top + text_height};
      Rect text = item->TextRect;
      canvas.DrawText(item->Caption(), text,
                      gdi::DT_LEFT | gdi::DT_END_ELLIPSIS | gdi::DT_NOPREFIX | gdi::DT_SINGLELINE);
    }
    PaintCells(item);
  }
  if (OnAfterItemDraw) OnAfterItemDraw(canvas, index, item);
}

void TVellDirectListBox::PaintCells(TVellLboxItem* item) {
  // The first column shows the caption, so cells need at least a second one.
  if (!have_header_ || model_.HeadCount() < 2 || item->SubItemCount() < 1) return;
  TCanvas& canvas = *canvas_;
  model_.LayOutCells(item);
  const Rect& row = item->ItemRect;
  // Cell i belongs to column i + 1: with 4 columns, cells 0 to 2 are drawn and further ones have
  // no column.
  for (int i = 0; i < item->SubItemCount() && i <= model_.HeadCount() - 2; ++i) {
    TVelllboxSubitem* cell = item->GetSubItem(i);
    // Skips cells whose column has no title rectangle and cells that start beyond the row's right
    // edge.
    if (cell->CellRect == kNoRect || cell->CellRect.left >= row.right) continue;
    if (cell->IsButton || cell->Text().empty()) {
      if (cell->IsButton) PaintSubButton(item, cell);
      continue;
    }
    const Rect& head = model_.GetHeadItem(i + 1)->HeadRect;
    // The text moves right by the icon's width, or by nothing when no icon was drawn.
    int x = head.left + DrawIcon(Imagelist, cell->ImageIndex, head.left, row.top, row.Height());
    // A cell's text may be a very long path: nothing here measures more of it than shows.
    int text_height = canvas.TextMetrics().height;
    int top = Centred(row.top, row.Height(), text_height);
    Rect text{x + MarginText, top, head.right, top + text_height};
    if (OnSubItemDraw) OnSubItemDraw(canvas, item, i);
    // Tells HintTest to offer the full text when the pointer enters the row over this cell.
    if (canvas.TextWiderThan(cell->Text(), text.Width())) cell->TextCut = true;
    canvas.DrawText(cell->Text(), text, gdi::DT_LEFT | gdi::DT_END_ELLIPSIS | gdi::DT_SINGLELINE);
  }
}

// Only menu buttons are drawn; plain sub-buttons are hot-tracked and clicked but have no look.
void TVellDirectListBox::PaintSubButton(TVellLboxItem* item, TVelllboxSubitem* cell) {
  if (SubBtnType != TVellSubButtonType::VsbMenuBtn) return;
  if (!Has(sub_left_frames_[0]) || !Has(sub_right_frames_[0])) return;
  const Rect& c = cell->CellRect;
  int lw = sub_left_frames_[0]->Width(), lh = sub_left_frames_[0]->Height();
  int rw = sub_right_frames_[0]->Width();
  // The button is drawn whole or not at all, with 2 pixels' tolerance. At x 200 with parts 40 and
  // 20 wide it ends at 260: a row ending at 258 still shows it, one ending at 257 does not.
  if (item->ItemRect.right + 2 < c.left + lw + rw) return;
  int l = c.left + (c.Width() - lw - rw) / 2;
  int t = Centred(c.top, c.Height(), lh);
  const ListBoxItemRefs& refs = model_.Refs();
  int state = refs.pressed_sub_button == cell ? 2 : refs.hot_sub_button == cell ? 1 : 0;
  // Only the half under the pointer shows the hot or pressed state; the other stays at frame 0.
  bool over_menu = refs.hot_sub_button == cell && refs.over_menu_part;
  auto pick = [](const std::array<skin::PngPtr, 4>& frames, int i) -> const skin::PngPtr& {
    // A state without its own picture falls back to frame 0, which was checked above.
    return Has(frames[i]) ? frames[i] : frames[0];
  };
  TCanvas& canvas = *canvas_;
  DrawFrame(canvas, pick(sub_left_frames_, over_menu ? 0 : state), Rect{l, t, l + lw, t + lh});
  DrawFrame(canvas, pick(sub_right_frames_, over_menu ? state : 0),
            Rect{l + lw, t, l + lw + rw, t + lh});
  if (cell->Text().empty()) return;
  canvas.font() = Font()->Gdi();
  int text_width = canvas.TextWidth(cell->Text());
  int text_height = canvas.TextHeight(cell->Text());
  int left = l + (lw - text_width) / 2;
  int top = Centred(t, lh, text_height);
  // Cut at the left part's edge, so long text cannot cover the menu part. With l 100, lw 60 and
  // text 80 wide it runs from 90 to 160 instead of 170.
  Rect text{left, top, std::min(left + text_width, l + lw), top + text_height};
  canvas.DrawText(cell->Text(), text,
                  gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_END_ELLIPSIS | gdi::DT_SINGLELINE);
}

void TVellDirectListBox::PaintHeader(int header_end) {
  TCanvas& canvas = *canvas_;
  canvas.font() = header_font_->Gdi();
  canvas.brush().style = gdi::BrushStyle::kClear;
  const Rect& header = header_rect_;
  Rect last_split = kNoRect;
  for (int i = 0; i < model_.HeadCount(); ++i) {
    TVellLbHeadItem* column = model_.GetHeadItem(i);
    // LayOutHeader gave this column no place in this paint.
    if (column->HeadRect == kNoRect) continue;
    const Rect& head = column->HeadRect;
    // Disabled wins over pressed, and pressed over hot.
    int state = !column->Enabled                   ? 3
                : columns_.pressed_title == column ? 2
                : columns_.hot_title == column     ? 1
                                                   : 0;
    DrawFrame(canvas, Has(title_frames_[state]) ? title_frames_[state] : title_frames_[0], head);
    int tx = head.left;
    if (column->CheckRect != kNoRect) {
      bool hot = columns_.hot_title_check == column;
      int frame = column->Checked ? (hot ? 3 : 1) : (hot ? 2 : 0);
      DrawFrame(canvas, check_frames_[frame], column->CheckRect);
      tx = column->CheckRect.right;
    }
    // The 2 pixel gap is added only when an icon was drawn.
    if (int w = DrawIcon(HeadImglist, column->ImageIndex, tx + 2, header.top, header_height_))
      tx += 2 + w;
    int text_height = canvas.TextHeight(column->Caption);
    int top = Centred(header.top, header_height_, text_height);
    // With tx 100 and text 50 wide the caption runs from 108 to 158; a title ending at 140 cuts it
    // at 138.
    Rect caption{tx + 8, top, std::min(tx + 8 + canvas.TextWidth(column->Caption), head.right - 2),
                 top + text_height};
    // DrawText gets a copy, because the sort arrow is placed from the caption's own right edge.
    Rect drawn = caption;
    canvas.DrawText(column->Caption, drawn,
                    gdi::DT_LEFT | gdi::DT_END_ELLIPSIS | gdi::DT_SINGLELINE);
    if (std::optional<int> frame = SortArrowFrame(*column)) {
      const skin::PngPtr& arrow = arrow_frames_[*frame];
      if (Has(arrow)) canvas.Draw(caption.right + 2, 0, *arrow);
    }
    // A title without a splitter rectangle ends the walk; the columns after it are not painted.
    if (column->SplitRect == kNoRect) break;
    last_split = column->SplitRect;
    // A state is used only when the skin has that many splitter frames. With 2, hot shows frame 1
    // while pressed and disabled fall back to 0.
    int count = split_state_count_;
    int frame = 0;
    if (!column->Enabled)
      frame = count == 4 ? 3 : 0;
    else if (columns_.pressed_splitter == column)
      frame = count >= 3 ? 2 : 0;
    else if (columns_.hot_splitter == column)
      frame = count >= 2 ? 1 : 0;
    DrawFrame(canvas, split_frames_[frame], column->SplitRect);
  }
  // What the columns leave free on the right, when the walk reached the last one.
  if (header_end < Width() && last_split != kNoRect) {
    // Leaves the last pixel column to the border when there is one.
    int right = BorderColor == classlib::clNone ? Width() : Width() - 1;
    DrawFrame(canvas, title_frames_[0],
              Rect{last_split.right, header.top, right, header.top + header_height_});
  }
}

void TVellDirectListBox::PaintRubberBand() {
  if (!MultiSelect || ImgSelBox()->Empty()) return;
  // MouseUp sets both corners to -1, so a negative coordinate means that no band is being dragged.
  if (band_start_.x < 0 || band_start_.y < 0 || band_current_.x < 0 || band_current_.y < 0) return;
  if (!RubberBandActive(band_start_, band_current_)) return;
  // Keeps the moving corner inside the list box and below the header: with a height of 200 and a
  // header bottom of 24, y 250 becomes 200 and y 10 becomes 24.
  gdi::Point current{std::min(band_current_.x, Width()),
                     std::max(std::min(band_current_.y, Height()), header_rect_.bottom)};
  SelectByRubberBand(model_, band_start_, current, Height());
  // Sorts the corners, since the band may be dragged up or to the left.
  Rect band{std::min(band_start_.x, current.x), std::min(band_start_.y, current.y),
            std::max(band_start_.x, current.x), std::max(band_start_.y, current.y)};
  canvas_->StretchDraw(band, *ImgSelBox());
}

}  // namespace vt::direct
