/*
 * Fits skins, a header and scroll bars around model_, which holds the columns and the content
 * height and asks for redraws through OnInvalidate. Setters store a value, then lay out or cut
 * again what depends on it. Loaded prepares everything before it sets loaded_, and until then
 * Invalidate drops requests. Scroll bars are made when the content first needs them and a skin is
 * assigned; their positions come back as negative offsets, and the paint canvas must be set before
 * the bars are updated.
 */
#include "ui/direct/list_box_control.h"

#include "ui/direct/direct_form.h"

namespace vt::direct {

TVellDirectListBox::TVellDirectListBox(TComponent* owner)
    : TVellDirectParentControl(owner),
      item_split_(std::make_unique<skin::TVellPadding>()),
      header_font_(std::make_unique<classlib::TFont>()) {
  for (auto& image : images_) image = std::make_unique<TPngImage>();
  SetColor(0xFFFFFF);
  SetTabStop(true);
  SetBounds(Left(), Top(), 200, 150);
  model_.OnInvalidate = [this] { Invalidate(); };
}

TVellDirectListBox::~TVellDirectListBox() {
  // The callback captures this, so it is unhooked before Clear, which could otherwise ask a
  // half-destroyed control to redraw.
  model_.OnInvalidate = nullptr;
  Clear();
}

void TVellDirectListBox::AssignImage(int index, const TPngImage* png) {
  // Assigning an image to itself is skipped. Null empties the image but keeps the object, so the
  // getters can be used without a null check.
  if (png == images_[index].get()) return;
  TPngImage empty;
  images_[index]->Assign(png ? png : &empty);
}

TVellLbHeadItem* TVellDirectListBox::AddHeadItem(std::unique_ptr<TVellLbHeadItem> column) {
  return model_.AddHeadItem(std::move(column));
}

void TVellDirectListBox::Clear() {
  model_.Clear();
  // The bars are deleted and not just hidden; the update methods make new ones when the content
  // overflows again.
  delete v_bar_;
  delete h_bar_;
  v_bar_ = h_bar_ = nullptr;
  v_offset_ = h_offset_ = 0;
}

void TVellDirectListBox::Invalidate() {
  // Requests are dropped here, not queued, which is why Loaded ends with a call of its own.
  if (!loaded_ || Designing() || model_.Updating() || painting_) return;
  if (DirectForm()) DirectForm()->DrawParentControl(this);
}

void TVellDirectListBox::FocusScrollBar() {
  if (v_bar_ && v_bar_->Visible() && !v_bar_->Focused() && v_bar_->CanFocus()) v_bar_->SetFocus();
}

void TVellDirectListBox::SetItemheight(int value) {
  if (!model_.SetItemHeight(value)) return;
  LayOutHeaderRect();
  Invalidate();
}

void TVellDirectListBox::SetHaveHeader(bool value) {
  have_header_ = value;
  LayOutHeaderRect();
  Invalidate();
}

void TVellDirectListBox::SetHeaderHeight(int value) {
  header_height_ = value;
  LayOutHeaderRect();
  Invalidate();
}

void TVellDirectListBox::SetHeaderStateCount(int value) {
  if (value == header_state_count_) return;
  header_state_count_ = value;
  CutHeaderFrames();
}

void TVellDirectListBox::SetHeaderSplitStateCount(int value) {
  if (value == split_state_count_) return;
  split_state_count_ = value;
  CutSplitFrames();
}

void TVellDirectListBox::LayOutHeaderRect() {
  if (Designing()) return;
  int b = Border();
  // With a border of 1, a header height of 20 and a width of 200, the rectangle runs from 1,1 to
  // 199,21.
  header_rect_ = have_header_ ? Rect{b, b, Width() - b, b + header_height_} : Rect{0, 0, 0, 0};
}

bool TVellDirectListBox::VerticalBarShown() const {
  return v_bar_ && v_bar_->Visible();
}

void TVellDirectListBox::Notification(TComponent* component, classlib::TOperation operation) {
  TVellDirectParentControl::Notification(component, operation);
  // The fields are plain pointers and would dangle once their component is gone. The tests are
  // separate because one component may fill two fields, such as one image list for both rows and
  // header.
  if (operation != classlib::TOperation::opRemove) return;
  if (component == VerScrollRes) VerScrollRes = nullptr;
  if (component == HorScrollRes) HorScrollRes = nullptr;
  if (component == PopupMenu) PopupMenu = nullptr;
  if (component == Imagelist) {
    Imagelist = nullptr;
    Invalidate();
  }
  if (component == HeadImglist) {
    HeadImglist = nullptr;
    if (!Designing()) Invalidate();
  }
  if (component == v_bar_) v_bar_ = nullptr;
  if (component == h_bar_) h_bar_ = nullptr;
}

void TVellDirectListBox::Loaded() {
  TVellDirectParentControl::Loaded();
  if (loaded_ || Designing()) return;
  paint_bitmap_.SetSize(Width(), Height());
  CutSkins();
  LayOutHeaderRect();
  CutSubButtonFrames();
  // Set last, so nothing is drawn from skins that are only partly cut.
  loaded_ = true;
  Invalidate();  // a form that is already showing composed it before it could draw
}

void TVellDirectListBox::CutSkins() {
  if (!ImgCheck()->Empty() && CheckStateCount == 4)
    for (int i = 0; i < 4; ++i) check_frames_[i] = skin::GetPngFrame(ImgCheck(), 4, i);
  PrepareRowFrames();
  CutSplitFrames();
  CutHeaderFrames();
  for (int i = 0; i < 2; ++i) arrow_frames_[i] = skin::GetPngFrame(ImgHeaderArrow(), 2, i);
}

void TVellDirectListBox::PrepareRowFrames() {
  hot_frame_.reset();
  selected_frame_.reset();
  if (Imgitem()->Empty() || (ItemStateCount != 1 && ItemStateCount != 2)) return;
  // The row width depends on whether the vertical bar shows, so the frames are prepared again
  // whenever it appears or goes. A control 200 wide gives 196, or 180 beside a bar of 16.
  int width = Width() - 4 - (VerticalBarShown() ? v_bar_->Width() : 0);
  const skin::TVellPadding& s = *item_split_;
  auto prepare = [&](int index) {
    skin::PngPtr frame = ItemStateCount == 1 ? std::make_unique<TPngImage>(*Imgitem())
                                             : skin::GetPngFrame(Imgitem(), 2, index);
    // Without a middle part between Left and Right the frame is used at its own width.
    if (!frame || s.Left() >= s.Right()) return frame;
    return skin::StretchPngHorzTiled(frame.get(), s.Left(), s.Right(), width, skin::kNoTintColor,
                                     255);
  };
  // In a strip of two, frame 0 is the hot row and frame 1 the selected one. A single image serves
  // the selected row only, and hot_frame_ stays null.
  if (ItemStateCount == 2) hot_frame_ = prepare(0);
  selected_frame_ = prepare(ItemStateCount == 2 ? 1 : 0);
  // The skin decides the row height, overriding an Itemheight set earlier.
  if (selected_frame_ && !selected_frame_->Empty()) model_.SetItemHeight(selected_frame_->Height());
}

void TVellDirectListBox::CutSubButtonFrames() {
  int count = ThridBtnStateCount;
  if (ThridBtnImage()->Empty() || count > 4) return;
  bool menu = SubBtnType == TVellSubButtonType::VsbMenuBtn;
  // The split column must lie within the image, or no frames are cut at all.
  if (menu && (MenuBtnSplitX < 1 || MenuBtnSplitX > ThridBtnImage()->Width())) return;
  for (int i = 0; i < count; ++i) {
    skin::PngPtr frame = skin::GetPngFrame(ThridBtnImage(), count, i);
    // A plain button keeps its whole frame on the left side; a menu button has it divided at
    // MenuBtnSplitX into two.
    if (!menu || !frame)
      sub_left_frames_[i] = std::move(frame);
    else
      skin::SplitPngAtX(frame.get(), MenuBtnSplitX, sub_left_frames_[i], sub_right_frames_[i]);
  }
}

void TVellDirectListBox::CutHeaderFrames() {
  for (auto& frame : title_frames_) frame.reset();
  if (ImgHeader()->Empty() || header_state_count_ <= 0) return;
  // The strip is divided by the full count, but at most four frames are kept.
  for (int i = 0; i < std::min(header_state_count_, 4); ++i)
    title_frames_[i] = skin::GetPngFrame(ImgHeader(), header_state_count_, i);
}

void TVellDirectListBox::CutSplitFrames() {
  for (auto& frame : split_frames_) frame.reset();
  if (ImgHeaderSplit()->Empty() || split_state_count_ <= 0) return;
  for (int i = 0; i < std::min(split_state_count_, 4); ++i)
    split_frames_[i] = skin::GetPngFrame(ImgHeaderSplit(), split_state_count_, i);
}

void TVellDirectListBox::Resize() {
  TVellDirectParentControl::Resize();
  LayOutHeaderRect();
  if (!loaded_) return;
  // paint_bitmap_ still has the old width here, and the difference goes to the column: from 200 to
  // 250, a column of 80 becomes 130. It must therefore be resized only after this step.
  if (have_header_ && paint_bitmap_.Width() != Width()) {
    for (int i = 0; i < model_.HeadCount(); ++i) {
      TVellLbHeadItem* column = model_.GetHeadItem(i);
      if (!column->Visible || !column->AutoSize) continue;
      int width = column->Width + Width() - paint_bitmap_.Width();
      // A column that would shrink to nothing keeps its width.
      if (width > 0) column->Width = width;
      break;  // only the first visible AutoSize column is looked at
    }
  }
  paint_bitmap_.SetSize(Width(), Height());
  int b = Border();
  content_height_ = model_.ContentHeight();
  list_height_ = Height() - 2 * b - (have_header_ ? header_rect_.bottom : 0) -
                 (h_bar_ && h_bar_->Visible() ? h_bar_->Height() : 0);
  if (VerticalBarShown()) {
    // Offsets are zero or negative. With content 500 and a list height grown from 200 to 250, the
    // lowest offset rises from -300 to -250, so no gap opens below the last row. If the content is
    // shorter than the list this limit is positive, and the next line puts the offset back to 0.
    if (v_offset_ < list_height_ - content_height_) v_offset_ = list_height_ - content_height_;
    if (content_height_ < list_height_) v_offset_ = 0;
  }
  Invalidate();
}

TVellDirectScrollBar* TVellDirectListBox::MakeBar(TVellScrollkind kind, TVellScrollBarRes* res) {
  // The list box is the owner of the bar, and Clear deletes it.
  auto* bar = new TVellDirectScrollBar(this);
  bar->SetOwnerDrawn(true);
  bar->Setkind(kind);
  // Hidden while it is set up, so BarNeedsRepaint ignores what the setters below may raise.
  bar->SetVisible(false);
  bar->SetParent(this);
  bar->SetDirectForm(DirectForm());
  bar->SetScrollRes(res);
  bool vertical = kind == TVellScrollkind::skVer;
  // One small step moves the list by one row, at the row height known when the bar is made.
  if (vertical) bar->SetSmallChange(model_.ItemHeight());
  // The offset follows the position the bar announces, which it takes only after the handler.
  bar->OnScroll = [this, vertical](classlib::TObject*, int& position) {
    int& offset = vertical ? v_offset_ : h_offset_;
    // Position 40 becomes offset -40, which moves the content up; an unchanged position causes no
    // redraw.
    if (offset == -position) return;
    offset = -position;
    Invalidate();
  };
  bar->OnNeedRepaint = [this](classlib::TObject* sender) { BarNeedsRepaint(sender); };
  return bar;
}

void TVellDirectListBox::BarNeedsRepaint(classlib::TObject* sender) {
  auto* bar = dynamic_cast<TVellDirectScrollBar*>(sender);
  if (bar && bar->Visible()) Invalidate();
}

void TVellDirectListBox::UpdateVerticalBar() {
  int b = Border();
  content_height_ = model_.ContentHeight();
  list_height_ = Height() - 2 * b - (have_header_ ? header_rect_.bottom : 0) -
                 (h_bar_ && h_bar_->Visible() ? h_bar_->Height() : 0);
  // When everything fits, the bar is hidden and the row frames are cut again for the wider space.
  if (list_height_ >= content_height_) {
    if (VerticalBarShown()) {
      v_bar_->SetVisible(false);
      PrepareRowFrames();
    }
    return;
  }
  // Without VerScrollRes no bar is made, and the method ends on the next line.
  if (!v_bar_ && VerScrollRes) v_bar_ = MakeBar(TVellScrollkind::skVer, VerScrollRes);
  if (!v_bar_) return;
  if (!v_bar_->Visible()) {
    v_bar_->SetVisible(true);
    // Must follow SetVisible, since PrepareRowFrames takes the bar's width off only while it
    // shows.
    PrepareRowFrames();
  }
  v_bar_->SetMin(0);
  v_bar_->SetMax(content_height_);
  v_bar_->SetPageSize(list_height_);
  int left = Width() - v_bar_->Width() - b;
  int top = b + (have_header_ ? header_rect_.bottom : 0);
  int height = Height() - top - b;
  if (v_bar_->Left() != left || v_bar_->Top() != top || v_bar_->Height() != height)
    v_bar_->SetBounds(left, top, v_bar_->Width(), height);
  v_bar_->PaintTo(*canvas_);
}

void TVellDirectListBox::UpdateHorizontalBar() {
  int b = Border();
  // Each bar leaves room for the other by its visibility at the time of the call, so the order of
  // the two updates affects the result.
  int available = Width() - 2 * b - (VerticalBarShown() ? v_bar_->Width() : 0);
  int total = 0;
  for (int i = 0; i < model_.HeadCount(); ++i)
    if (model_.GetHeadItem(i)->Visible) total += model_.GetHeadItem(i)->Width;
  if (!have_header_ || total < available) {
    // The offset returns to 0 with the bar, or columns scrolled out of view could not be brought
    // back.
    h_offset_ = 0;
    if (h_bar_) h_bar_->SetVisible(false);
    return;
  }
  if (!h_bar_ && HorScrollRes) h_bar_ = MakeBar(TVellScrollkind::skHor, HorScrollRes);
  if (!h_bar_) return;
  h_bar_->SetVisible(true);
  h_bar_->SetBounds(b, Height() - h_bar_->Height() - b, available, h_bar_->Height());
  h_bar_->SetMin(0);
  h_bar_->SetMax(total);
  // The page is the bar's own width, so it must be set after SetBounds.
  h_bar_->SetPageSize(h_bar_->Width());
  h_bar_->PaintTo(*canvas_);
}

}  // namespace vt::direct
