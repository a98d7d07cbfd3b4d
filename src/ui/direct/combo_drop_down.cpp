// The combo box's drop-down: the window, its place below or above the box, its layered
// painting (nine-sliced background, rows, scroll bar) and its mouse.
#include <algorithm>

#include "classlib/bitmap.h"
#include "platform/win/window.h"
#include "ui/direct/combo_box.h"
#include "ui/direct/combo_watch.h"
#include "ui/direct/direct_edit.h"
#include "ui/direct/owned_png.h"
#include "ui/direct/scroll_bar_control.h"

namespace vt::direct {

using classlib::TMouseButton;
using classlib::TShiftState;

// The window.

TVellListForm::TVellListForm(classlib::TComponent* owner) : TForm(owner) {
  SetBorderStyle(classlib::TFormBorderStyle::bsNone);
  SetPosition(classlib::TPosition::poDesigned);
}

// UpdateLayeredWindow in PaintDropDown works only on a window with WS_EX_LAYERED, and
// WS_EX_NOACTIVATE keeps a click from activating the drop-down. With the box's form as its owner
// window, the drop-down stays above that form; a box without a form leaves the base class's
// choice.
void TVellListForm::CreateParams(classlib::TCreateParams& p) {
  TForm::CreateParams(p);
  p.ex_style |= win::WS_EX_LAYERED | win::WS_EX_NOACTIVATE;
  auto* box = dynamic_cast<classlib::TControl*>(Owner());
  if (classlib::TCustomForm* form = box ? classlib::GetParentForm(box) : nullptr)
    p.owner = form->Handle();
}

void TVellListForm::ShowNoActivate() {
  InitVisible(true);
  win::ShowWindow(Handle(), win::SW_SHOWNOACTIVATE);
}

void TVellListForm::WndProc(classlib::TMessage& m) {
  switch (m.Msg) {
    // MA_NOACTIVATE refuses the activation but lets the click through, so the press still reaches
    // the mouse handlers.
    case win::WM_MOUSEACTIVATE:
      m.Result = win::MA_NOACTIVATE;
      return;
    case win::WM_ERASEBKGND:
      m.Result = 1;
      return;
    case win::WM_ACTIVATE: {
      // The owner's frame keeps the look of the activation.
      auto* box = dynamic_cast<classlib::TControl*>(Owner());
      classlib::TCustomForm* form = box ? classlib::GetParentForm(box) : nullptr;
      // The low word of wParam is the activation state and the high word the minimized flag, so
      // only the low word is passed on as the frame's new state.
      if (form && form->HasOwnWindow())
        win::SendMessage(form->Handle(), win::WM_NCACTIVATE, win::LOWORD(m.WParam), 0);
      break;
    }
    default:
      break;
  }
  TForm::WndProc(m);
}

namespace {

// The drop-down's bar never takes the focus from the box or its edit.
class TDropDownScrollBar : public TVellDirectScrollBar {
 public:
  using TVellDirectScrollBar::TVellDirectScrollBar;
  bool CanFocus() const override { return false; }
};

}  // namespace

// Opening and closing.

bool TVellDirectCombobox::DroppedDown() const {
  // Visibility is asked of the window itself and kept in no flag, so hiding the window by other
  // means cannot leave a stale answer.
  return drop_down_ && drop_down_->HasOwnWindow() && win::IsWindowVisible(drop_down_->Handle());
}

// A toggle: a call while the drop-down is open closes it, and an empty list opens nothing. The
// steps build on each other: the bar must exist before SizeDropDown places it, PlaceDropDown and
// BuildBackground need the final size, and the picture is painted before the window shows so that
// it never appears blank.
void TVellDirectCombobox::DropDown() {
  if (list_.Count() == 0) return;
  if (DroppedDown()) {
    HideDropDown();
    return;
  }
  // With a limit of 8, a list of 3 items gets 3 rows and a list of 20 gets 8, with the scroll bar
  // for the rest.
  const int rows = std::min(list_.Count(), show_item_count_);
  if (!drop_down_) MakeDropDown(rows);
  if (list_.Count() > show_item_count_ && !scroll_bar_ && ver_scroll_res_) MakeScrollBar();
  SizeDropDown(rows);
  WatchDropDown(this);
  PlaceDropDown();
  BuildBackground();
  PaintDropDown();
  drop_down_->ShowNoActivate();
}

// Closes and also puts the box's text back into the edit, so a caption taken over by Choose shows
// there too. HideDropDown alone leaves the edit as it is.
void TVellDirectCombobox::CloseUp() {
  if (!drop_down_) return;
  if (edit_) {
    edit_->SetText(text_);
    edit_->SetSelLength(static_cast<int>(text_.size()));
  }
  HideDropDown();
}

// Every way of closing ends here: the window hides, nothing in it stays hot or pressed, and
// the application's handlers are given back.
void TVellDirectCombobox::HideDropDown() {
  // Does nothing for a box that is not watched, so HideDropDown may be called on a closed
  // drop-down.
  UnwatchDropDown(this);
  list_.DropHover();
  if (DroppedDown()) drop_down_->Hide();
}

void TVellDirectCombobox::DropDownDeactivated() {
  // A press on the box's button, or anywhere on a box that takes no input, leaves the drop-down
  // open here. DropDown is a toggle, so if this closed it first, a DropDown call from the same
  // press would open it again.
  if (btn_hot_ || (Hot() && !can_input_)) return;
  if (!DroppedDown()) return;
  HideDropDown();
  if (Hot()) {
    btn_hot_ = false;
    Redraw();
  }
}

void TVellDirectCombobox::ApplicationDeactivated() {
  // Unlike DropDownDeactivated, this closes wherever the pointer is.
  HideDropDown();
}

// Runs once: later openings reuse the window, which is only hidden in between. The bounds are
// provisional, since SizeDropDown and PlaceDropDown set them again before each showing.
void TVellDirectCombobox::MakeDropDown(int rows) {
  drop_down_ = new TVellListForm(this);
  drop_down_->FreeNotification(this);
  drop_down_->SetBounds(0, 0, Width(), rows * (item_height_ + 2) + 4);
  drop_down_->OnMouseMove = [this](classlib::TObject*, TShiftState, int x, int y) {
    DropMove(x, y);
  };
  drop_down_->OnMouseLeave = [this](classlib::TObject*) { DropLeave(); };
  drop_down_->OnMouseDown = [this](classlib::TObject*, TMouseButton, TShiftState, int, int) {
    DropDownPress();
  };
  drop_down_->OnMouseUp = [this](classlib::TObject*, TMouseButton, TShiftState, int, int) {
    DropUp();
  };
  drop_down_->OnDeactivate = [this](classlib::TObject*) { DropDownDeactivated(); };
}

void TVellDirectCombobox::MakeScrollBar() {
  scroll_bar_ = new TDropDownScrollBar(drop_down_);
  scroll_bar_->FreeNotification(this);
  // A layered window shows only the bitmap handed to UpdateLayeredWindow, so the bar is drawn into
  // that bitmap by PaintDropDown, and its own wish to repaint becomes a repaint of the whole
  // drop-down.
  scroll_bar_->SetOwnerDrawn(true);
  scroll_bar_->SetVisible(false);
  scroll_bar_->SetParent(drop_down_);
  scroll_bar_->SetScrollRes(ver_scroll_res_);
  scroll_bar_->SetMin(0);
  scroll_bar_->OnScroll = [this](classlib::TObject*, int& position) { Scrolled(position); };
  scroll_bar_->OnNeedRepaint = [this](classlib::TObject* sender) {
    if (sender == scroll_bar_ && DroppedDown()) PaintDropDown();
  };
}

// As wide as the box, or as the widest caption needs (with the check box, the image and the
// scroll bar beside it), up to the work area's width: a long name shows whole.
int TVellDirectCombobox::DropWidth(bool scroll_bar) const {
  // The lead repeats the steps by which DrawRow moves its x, and the two must change together or
  // captions are cut short. With no button offset, a check box 13 wide and images 16 wide it is 6
  // + 15 + 20 = 41.
  int lead = btn_offset_ + 6;
  if (show_check_box_ && check_frames_[0]) lead += check_frames_[0]->Width() + 2;
  if (image_list_) lead += image_list_->Width() + 4;
  int trail = 2 + 2 * alpha_width_ + 4;
  if (scroll_bar && scroll_bar_) trail += scroll_bar_->Width() + 1;
  classlib::TBitmap scratch;
  // Measured in the font that DrawRows uses, or the widths would not match the painted captions.
  scratch.Canvas().font() = Font()->Gdi();
  int widest = 0;
  for (int i = 0; i < list_.Count(); ++i)
    widest = std::max(widest, scratch.Canvas().TextWidth(list_.Get(i)->Caption));
  const win::RECT work = win::GetWorkArea();
  const int most = work.right > work.left ? work.right - work.left : Width();
  // The work area limits only the growth, never the box's own width: a box of 150 whose captions
  // need 400 gets 400, while a box wider than the work area keeps its width.
  return std::max(Width(), std::min(most, lead + widest + trail));
}

void TVellDirectCombobox::SizeDropDown(int rows) {
  // Each row takes its height plus a gap of 2. Eight rows of 22 give 8 * 24 = 192, so 196 without
  // a frame image, and 198 with one and a margin of 2.
  const int height = IsEmptyPng(img_form_.get()) ? rows * (item_height_ + 2) + 4
                                                 : rows * (item_height_ + 2) + 2 * alpha_width_ + 2;
  const bool scrolls = scroll_bar_ && list_.Count() > show_item_count_;
  const int width = DropWidth(scrolls);
  drop_down_->SetBounds(drop_down_->Left(), drop_down_->Top(), width, height);
  if (!scroll_bar_) return;
  // A bar made for an earlier, longer list is kept but hidden.
  if (list_.Count() <= show_item_count_) {
    scroll_bar_->SetVisible(false);
    return;
  }
  // The bar's position is the index of the top item, so 20 items give 0 to 19; Scrolled checks
  // against the same range.
  scroll_bar_->SetMax(list_.Count() - 1);
  scroll_bar_->SetPageSize(show_item_count_);
  // Keeps the bar inside the frame's margin: in a window 200 wide, a bar of 12 with a margin of 2
  // starts at 185 and ends at 197.
  scroll_bar_->SetBounds(width - scroll_bar_->Width() - 1 - alpha_width_, alpha_width_ + 1,
                         scroll_bar_->Width(), height - 2 - 2 * alpha_width_);
  scroll_bar_->SetVisible(true);
}

// Below the box, or above it when the work area ends before the drop-down does.
void TVellDirectCombobox::PlaceDropDown() {
  const classlib::TPoint p = ClientToScreen({0, Height()});
  const int height = drop_down_->Height();
  const win::RECT work = win::GetWorkArea();
  // p.y is the bottom of the box, so going up by both heights rests the drop-down on the box's top
  // edge. With the box's bottom at 1000, its height 25, a drop-down of 196 and a work area ending
  // at 1040, 1196 is too low and the top becomes 779.
  const int top = work.bottom < p.y + height ? p.y - height - Height() : p.y;
  const int width = drop_down_->Width();
  // A drop-down wider than the box that would pass the work area's right edge ends there.
  const bool past = work.right > work.left && p.x + width > work.right;
  // If the drop-down is wider than the room, its left edge wins and stays at the work area's left.
  const int left = past ? std::max<int>(work.left, work.right - width) : p.x;
  drop_down_->SetBounds(left, top, width, height);
}

// The nine-sliced frame at the window's size, kept until the size changes. Without a frame
// image the drop-down is a plain body in the box's colour.
void TVellDirectCombobox::BuildBackground() {
  const int w = drop_down_->Width(), h = drop_down_->Height();
  if (drop_background_ && drop_background_->Width() == w && drop_background_->Height() == h) return;
  // Dropped before the new one is composed, so a failed split leaves no background instead of one
  // in the wrong size; PaintDropDown then draws the rows alone.
  drop_background_.reset();
  if (IsEmptyPng(img_form_.get())) {
    drop_background_ = skin::CreateSolidPng(w, h, Color(), 255);
    return;
  }
  const skin::TVellPadding& s = *form_split_;
  skin::NinePieces pieces;
  // The split points must enclose a centre piece of some width and height.
  if (s.Left() < s.Right() && s.Top() < s.Bottom() &&
      skin::SplitPngNineSlice(img_form_.get(), {s.Left(), s.Top()}, {s.Right(), s.Bottom()},
                              skin::kNoTintColor, 255, pieces))
    drop_background_ = skin::ComposePngNineSlice(w, h, skin::Refs(pieces));
}

// Every change repaints the whole picture, because UpdateLayeredWindow replaces the content,
// position and size together. The window must exist, but may still be hidden, as it is on opening.
void TVellDirectCombobox::PaintDropDown() {
  if (!drop_down_) return;
  const int w = drop_down_->Width(), h = drop_down_->Height();
  drop_bitmap_.SetSize(w, h);
  // The bitmap is reused between paints, so the last picture has to go before translucent parts
  // are drawn again.
  skin::ClearBitmap32(&drop_bitmap_);
  TCanvas& canvas = drop_bitmap_.Canvas();
  if (drop_background_) canvas.Draw(0, 0, *drop_background_);
  DrawRows(canvas);
  if (scroll_bar_ && scroll_bar_->Visible()) scroll_bar_->PaintTo(canvas);
  const win::POINT dst{drop_down_->Left(), drop_down_->Top()}, src{0, 0};
  const win::SIZE size{w, h};
  // alpha_ fades the whole window on top of the bitmap's per-pixel alpha, which AC_SRC_ALPHA
  // switches on.
  const win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, static_cast<win::BYTE>(alpha_ & 0xFF),
                                 win::AC_SRC_ALPHA};
  win::UpdateLayeredWindow(drop_down_->Handle(), &dst, &size, &drop_bitmap_.Surface(), &src, 0,
                           &blend, win::ULW_ALPHA);
}

void TVellDirectCombobox::DrawRows(TCanvas& canvas) {
  if (list_.Count() == 0) return;
  TComboRowMetrics m;
  m.width = drop_down_->Width();
  m.height = drop_down_->Height();
  m.alpha_width = alpha_width_;
  m.item_height = item_height_;
  m.show_count = show_item_count_;
  if (list_.Count() > show_item_count_ && scroll_bar_ && scroll_bar_->Visible())
    m.right_inset = scroll_bar_->Width() + alpha_width_ + 1;
  canvas.font() = Font()->Gdi();
  canvas.brush().style = gdi::BrushStyle::kClear;
  // Layout also stores the rectangles that the mouse is tested against, so hits match the last
  // painted rows.
  for (TVellCboxItem* item : list_.Layout(m)) DrawRow(canvas, item);
}

void TVellDirectCombobox::DrawRow(TCanvas& canvas, TVellCboxItem* item) {
  const TRect row = item->ItemRect;
  // The selected item looks pressed. Without a second frame it takes the hover frame, and without
  // that no highlight.
  const bool down = item == list_.Pressed || item == list_.Selected;
  const TPngImage* highlight = down ? (item_frames_[1] ? item_frames_[1] : item_frames_[0]).get()
                               : item == list_.Hot ? item_frames_[0].get()
                                                   : nullptr;
  if (highlight) canvas.StretchDraw(row, *highlight);
  // The item's own handler draws on top of the highlight and replaces the check box, image and
  // caption.
  if (item->OnDrawItem) {
    item->OnDrawItem(canvas, item);
    return;
  }
  int x = btn_offset_ + 6;
  // Cleared first, so that a check box no longer shown cannot be hit at its old place.
  item->CheckRect = kNoRect;
  if (show_check_box_ && check_frames_[0]) {
    const TPngImage& c = *check_frames_[0];
    const int top = row.top + (item_height_ - c.Height()) / 2;
    item->CheckRect = {x, top, x + c.Width(), top + c.Height()};
    const bool hot = item == list_.HotCheck;
    // Frames 0 and 1 are unchecked and checked, 2 and 3 the same under the pointer; a missing
    // frame falls back to frame 0.
    const int frame = item->Checked ? (hot ? 3 : 1) : (hot ? 2 : 0);
    const TPngImage* image = check_frames_[static_cast<size_t>(frame)].get();
    canvas.Draw(x, top, image ? *image : c);
    x = item->CheckRect.right + 2;
  }
  if (image_list_) {
    if (item->ImageIndex >= 0 && item->ImageIndex < image_list_->Count())
      image_list_->Draw(canvas, x, row.top + (item_height_ - image_list_->Height()) / 2,
                        item->ImageIndex);
    // The indent is kept for an item without an image, so that all captions line up.
    x += image_list_->Width() + 4;
  }
  if (item->Caption.empty()) return;
  canvas.font().color = !item->Enabled      ? FontItemColorDisable
                        : down              ? FontItemColorDown
                        : item == list_.Hot ? FontItemColorOver
                                            : FontItemColorNormal;
  const int h = canvas.TextHeight(item->Caption);
  const int top = row.top + (item_height_ - h) / 2;
  gdi::Rect text{x, top, row.right - 2, top + h};
  canvas.DrawText(item->Caption, text,
                  gdi::DT_LEFT | gdi::DT_SINGLELINE | gdi::DT_END_ELLIPSIS | gdi::DT_NOPREFIX);
}

// The mouse on the drop-down.

void TVellDirectCombobox::DropMove(int x, int y) {
  if (list_.Move({x, y}, show_check_box_)) PaintDropDown();
}

void TVellDirectCombobox::DropLeave() {
  if (list_.Leave()) PaintDropDown();
}

void TVellDirectCombobox::DropDownPress() {
  list_.Down();
  PaintDropDown();
}

void TVellDirectCombobox::DropUp() {
  TVellCboxItem* item = nullptr;
  switch (list_.Up(item)) {
    case TComboRelease::kToggleCheck:
      if (OnItemCheck) OnItemCheck(this, item);
      // The handler may have closed the drop-down.
      if (DroppedDown()) PaintDropDown();
      break;
    case TComboRelease::kRepaint:
      PaintDropDown();
      break;
    case TComboRelease::kChoose:
      Choose(item);
      break;
    case TComboRelease::kNothing:
      break;
  }
}

// The box takes the item first, then the handlers hear of it: the box's item click, the
// change (the item is its Sender), the item's own click; then the drop-down closes. A
// handler that frees the item ends the round.
void TVellDirectCombobox::Choose(TVellCboxItem* item) {
  list_.Selected = item;
  text_ = item->Caption;
  if (Hot()) btn_hot_ = false;
  Redraw();
  // IndexOf compares pointers without reading the item, so it can be asked about an item that a
  // handler has just freed.
  const auto listed = [this, item] { return list_.IndexOf(item) >= 0; };
  if (OnItemClick) OnItemClick(this, item);
  if (listed() && OnChange) OnChange(item);
  if (listed() && item->OnClick) item->OnClick(item);
  // Up leaves Pressed set when it reports a choice, so it is let go here.
  list_.Pressed = nullptr;
  CloseUp();
}

void TVellDirectCombobox::Scrolled(int position) {
  if (position < 0 || position > list_.Count() - 1) return;
  TVellCboxItem* item = list_.Get(position);
  // Small moves of the bar that end on the same item cost no repaint.
  if (item == list_.Top) return;
  list_.Top = item;
  PaintDropDown();
}

}  // namespace vt::direct
