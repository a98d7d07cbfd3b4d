// The multi-column list of the direct-drawn windows (TVellDirectListBox): a header of columns,
// rows drawn from PNG skins with optional check boxes, two skinned scroll bars, selection with
// Shift, Ctrl and a rubber band, and header clicks that cycle a column's sort state. It paints
// everything into a bitmap of its own and blends that, opaque, into its direct form's back
// bitmap. The rows, columns and their layout live in ListBoxModel; this class is the window.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "classlib/font.h"
#include "classlib/image_list.h"
#include "ui/direct/direct_control.h"
#include "ui/direct/list_box_model.h"
#include "ui/direct/scroll_bar_control.h"
#include "ui/skin/png_imaging.h"
#include "ui/skin/popup_menu.h"

namespace vt::direct {

using TVellLbItemEvent = std::function<void(classlib::TObject* Sender, TVellLboxItem* AItem)>;
using TVellLbHeaderEvent =
    std::function<void(classlib::TObject* Sender, TVellLbHeadItem* AheadItem, int Headindex)>;
using TVellLbDrawItemEvent =
    std::function<void(TCanvas& ACanvas, int itemindex, TVellLboxItem* AItem)>;
using TVellLbOwnerDrawItemEvent =
    std::function<void(TCanvas& ACanvas, int itemindex, TVellLboxItem* AItem, bool& DefaultDraw)>;
using TVellLBDrawSubItemEvent =
    std::function<void(TCanvas& ACanvas, TVellLboxItem* AItem, int Subindex)>;
using TVellLbDrawBackEvent =
    std::function<void(TCanvas& ACanvas, const Rect& WorkRect, bool& DefaultDraw)>;

using TSubItemBtnClick = std::function<void(TVellLboxItem* AItem, TVelllboxSubitem* Subitem)>;
using TSubItemMenuBtnClick = std::function<void(int x, int y, TVellLboxItem* AItem)>;

// With VsbCommBtn sub_left_frames_ alone is in use; VsbMenuBtn needs sub_right_frames_ as well.
enum class TVellSubButtonType { VsbCommBtn, VsbMenuBtn };

// Row and column calls mostly pass straight to model_, so its rules apply to them: when a row
// object gets made, which calls ask for a redraw and how long a row pointer stays good. What is
// kept here belongs to the window itself: skins cut into frames, scroll offsets and bars, mouse
// and hint state, and the bitmap that is painted into.
class TVellDirectListBox : public TVellDirectParentControl {
 public:
  explicit TVellDirectListBox(TComponent* owner);
  ~TVellDirectListBox() override;
  std::string ClassName() const override { return "TVellDirectListBox"; }

  // The owner's operations.
  ListBoxModel& Rows() { return model_; }
  // Asks for no redraw; a caller that adds rows follows up with Invalidate, or with EndUpdate
  // after a batch.
  TVellLboxItem* AddItem() { return model_.AddItem(); }
  // Makes the row if it came from AddDataItems and was not read before, so a loop over this call
  // builds every row of a large list. Null outside 0 to GetCount() - 1.
  TVellLboxItem* GetItem(int index) const { return model_.GetItem(index); }
  // Rows made when first read (see ListBoxModel::AddDataItems).
  void AddDataItems(std::span<void* const> data) { model_.AddDataItems(data); }
  // The count is the total number of rows expected, not the number still to come.
  void ReserveRows(size_t count) { model_.ReserveRows(count); }
  // The handler fills a row from AddDataItems when that row is made; rows from AddItem never pass
  // through it.
  void SetOnMakeItem(TVellLbMakeItem handler) { model_.SetOnMakeItem(std::move(handler)); }
  // Null means either that the index is out of range or that the row has not been made yet. Use
  // it, RowSelected and RowData to look through a long list without building its rows.
  TVellLboxItem* PeekItem(int index) const { return model_.PeekItem(index); }
  // Works on unmade rows too, whose selection is kept as a mark in place of the row pointer.
  bool RowSelected(int index) const { return model_.RowSelected(index); }
  void SetRowSelected(int index, bool selected) { model_.SetRowSelected(index, selected); }
  // For a made row this is its Data(), so a later SetData shows here; before that it is the
  // pointer given to AddDataItems.
  void* RowData(int index) const { return model_.RowData(index); }
  // order[i] is the present index of the row that is to stand at i: {2, 0, 1} turns A, B, C into
  // C, A, B. Each index must occur exactly once, otherwise the result is false and nothing moves.
  // Unmade rows stay unmade, unlike with SortItems.
  bool Reorder(std::span<const int> order) { return model_.Reorder(order); }
  int GetCount() const { return model_.GetCount(); }
  TVellLbHeadItem* AddHeadItem(std::unique_ptr<TVellLbHeadItem> column);
  // Column 0 has no cell: cell i of a row belongs to column i + 1, so GetSubItem(0) goes with
  // GetHeadItem(1).
  TVellLbHeadItem* GetHeadItem(int index) const { return model_.GetHeadItem(index); }
  int HeadCount() const { return model_.HeadCount(); }
  // Frees the columns, and with them every pointer AddHeadItem or GetHeadItem gave out. The model
  // asks for no redraw here.
  void ClearHeadItems() { model_.ClearHeadItems(); }
  // Makes the row it returns, but none of those it passes on the way.
  TVellLboxItem* FirstSelected() const { return model_.FirstSelected(); }
  // Counted afresh by walking all rows on each call, so keep the result rather than calling it
  // inside a loop.
  int SelectedCount() const { return model_.SelectedCount(); }
  // Frees every row and both scroll bars and scrolls back to the top; no redraw.
  void Clear();
  // Pointers to the deleted rows end here; the kept rows keep their addresses and their order,
  // though their indexes move down.
  void DeleteSelected() { model_.DeleteSelected(); }
  // A negative result from compare puts its first row ahead. Rows that compare equal may change
  // places, so add a tie-breaker where their order matters.
  void SortItems(const TVellLbCompare& compare) { model_.SortItems(compare); }
  void BeginUpdate() { model_.BeginUpdate(); }
  void EndUpdate() { model_.EndUpdate(); }
  void Invalidate();
  void FocusScrollBar();

  // Published properties.
  bool MultiSelect = false;
  classlib::TColor FontColorNormal = 0x000000;
  classlib::TColor FontColorOver = 0xFF0000;
  classlib::TColor FontColorDown = 0x800000;
  classlib::TColor FontColorDisable = 0x808080;
  TPngImage* ImgBack() const { return images_[0].get(); }
  TPngImage* Imgitem() const { return images_[1].get(); }
  TPngImage* ImgCheck() const { return images_[2].get(); }
  TPngImage* ImgSelBox() const { return images_[3].get(); }
  TPngImage* ImgHeader() const { return images_[4].get(); }
  TPngImage* ImgHeaderSplit() const { return images_[5].get(); }
  TPngImage* ImgHeaderArrow() const { return images_[6].get(); }
  TPngImage* ThridBtnImage() const { return images_[7].get(); }
  void SetThridBtnImage(const TPngImage* png) { AssignImage(7, png); }
  int ThridBtnStateCount = 3;
  TVellSubButtonType SubBtnType = TVellSubButtonType::VsbCommBtn;
  int MenuBtnSplitX = 0;
  void SetImgBack(const TPngImage* png) { AssignImage(0, png); }
  void SetImgitem(const TPngImage* png) { AssignImage(1, png); }
  void SetImgCheck(const TPngImage* png) { AssignImage(2, png); }
  void SetImgSelBox(const TPngImage* png) { AssignImage(3, png); }
  void SetImgHeader(const TPngImage* png) { AssignImage(4, png); }
  void SetImgHeaderSplit(const TPngImage* png) { AssignImage(5, png); }
  void SetImgHeaderArrow(const TPngImage* png) { AssignImage(6, png); }
  skin::TVellPadding* itemsplit() const { return item_split_.get(); }
  int ItemStateCount = 2;
  int CheckStateCount = 4;
  bool ShowCheckBox = false;
  // The height of a row unless a measure handler changes it: the handler receives this value and
  // may overwrite it.
  int Itemheight() const { return model_.ItemHeight(); }
  void SetItemheight(int value);
  int ItemLeftFix = 0;
  int MarginCheckBox = 2;
  int MarginImageList = 2;
  classlib::TImageList* Imagelist = nullptr;
  classlib::TImageList* HeadImglist = nullptr;
  int MarginText = 2;
  classlib::TColor BorderColor = 0xF0CAA6;
  TVellScrollBarRes* VerScrollRes = nullptr;
  TVellScrollBarRes* HorScrollRes = nullptr;
  bool HotTrack = true;
  bool HaveHeader() const { return have_header_; }
  void SetHaveHeader(bool value);
  classlib::TFont* HeaderFont() const { return header_font_.get(); }
  int HeaderHeight() const { return header_height_; }
  void SetHeaderHeight(int value);
  int HeaderSplitWidth = 3;
  int HeaderStateCount() const { return header_state_count_; }
  void SetHeaderStateCount(int value);
  int HeaderSplitStateCount() const { return split_state_count_; }
  void SetHeaderSplitStateCount(int value);
  skin::TVellPopupMenu* PopupMenu = nullptr;
  bool SupportRightSelect = false;

  TVellLbItemEvent OnItemClick, OnItemDbClick, OnItemCheck, OnItemDataChange, OnGetImgindex;
  TVellLbHeaderEvent OnHeadCheckedEvent, OnHeadClickEvent;
  // Setting a handler discards the known content height. It needs a real row to measure, so
  // walking the rows for their heights then makes each one, and the saving of AddDataItems is
  // lost.
  void SetOnMeasureItem(TVellLbMeasureItemEvent handler) {
    model_.SetOnMeasureItem(std::move(handler));
  }
  TVellLbDrawItemEvent OnBeforeItemDraw, OnAfterItemDraw;
  // DefaultDraw is passed by reference, so the handler's answer comes back to the painting code
  // through it.
  TVellLbOwnerDrawItemEvent OnItemOwnerDraw;
  TVellLBDrawSubItemEvent OnSubItemDraw;
  TVellLbDrawBackEvent OnDrawBackGround;
  TSubItemBtnClick OnThirdButtonClick;
  TSubItemMenuBtnClick OnThirdMenuButtonClick;

  // State that tests and owners may read.
  int VerticalOffset() const { return v_offset_; }
  int HorizontalOffset() const { return h_offset_; }
  TVellDirectScrollBar* VerticalBar() const { return v_bar_; }
  TVellDirectScrollBar* HorizontalBar() const { return h_bar_; }
  // Points into this object, so it must not be freed or kept beyond the control's life.
  TBitmap* PaintBitmap() { return &paint_bitmap_; }
  const Rect& HeaderRect() const { return header_rect_; }
  int ContentHeight() const { return content_height_; }
  int ListHeight() const { return list_height_; }

  void Loaded() override;
  void DrawControl(TCanvas& canvas) override;
  // A change of state is drawn as a complete paint of the control, not as a patch over the old
  // picture.
  void DrawState(TCanvas& canvas) override { DrawControl(canvas); }
  void Resize() override;
  void WndProc(classlib::TMessage& message) override;

 protected:
  void Notification(TComponent* component, classlib::TOperation operation) override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
  bool DoMouseWheel(classlib::TShiftState shift, int delta, classlib::TPoint mouse_pos) override;

 private:
  // Borrowed pointers: the columns belong to model_. Null means that no column has that role at
  // the moment. Hot and pressed are kept apart, so the mouse can be over one column while another
  // is held.
  struct ColumnRefs {
    TVellLbHeadItem* hot_title = nullptr;
    TVellLbHeadItem* hot_title_check = nullptr;
    TVellLbHeadItem* hot_splitter = nullptr;
    TVellLbHeadItem* pressed_title = nullptr;
    TVellLbHeadItem* pressed_title_check = nullptr;
    TVellLbHeadItem* pressed_splitter = nullptr;
    int drag_start_x = 0;
    int drag_start_width = 0;
  };

  void AssignImage(int index, const TPngImage* png);
  // The border's width in pixels: clNone removes the line together with the space it takes, and
  // any other colour, the default included, gives 1.
  int Border() const { return BorderColor == classlib::clNone ? 0 : 1; }
  bool VerticalBarShown() const;
  void LayOutHeaderRect();
  // Skins.
  void CutSkins();
  void PrepareRowFrames();
  void CutHeaderFrames();
  void CutSplitFrames();
  // Painting.
  void Paint(TCanvas& target);
  void PaintRows();
  void PaintRow(int index, TVellLboxItem* item);
  void PaintCells(TVellLboxItem* item);
  void PaintSubButton(TVellLboxItem* item, TVelllboxSubitem* cell);
  void CutSubButtonFrames();
  bool TrackSubButtons(TVellLboxItem* item, gdi::Point p);
  void PaintHeader(int header_end);
  void PaintRubberBand();
  void UpdateVerticalBar();
  void UpdateHorizontalBar();
  TVellDirectScrollBar* MakeBar(TVellScrollkind kind, TVellScrollBarRes* res);
  void BarNeedsRepaint(classlib::TObject* sender);
  int DrawIcon(const classlib::TImageList* list, int index, int x, int top, int height);
  // Hints for cut texts.
  void HintTest(TVellLboxItem* item, gdi::Point p);
  void ShowCutText(const base::String& text, gdi::Point p);
  void TakeBackHint();
  // Mouse.
  bool TrackHeader(gdi::Point p);
  void TrackRows(gdi::Point p);
  bool PressHeader(int x);
  void PressRows(classlib::TShiftState shift, int x, int y);
  void ReleaseHeader();
  void ReleaseRows();
  void DoubleClick();
  void RightRelease(int x, int y);
  void MouseLeft();
  void FocusLost();
  bool DragSplitter(int x);

  ListBoxModel model_;
  ColumnRefs columns_;
  // One slot per skin, addressed by fixed numbers: 0 is ImgBack and 7 is ThridBtnImage. A getter
  // and its setter must name the same slot, so a new skin needs a new number and a longer array.
  std::array<std::unique_ptr<TPngImage>, 8> images_;
  std::unique_ptr<skin::TVellPadding> item_split_;
  std::unique_ptr<classlib::TFont> header_font_;
  bool have_header_ = false;
  int header_height_ = 22;
  int header_state_count_ = 4;
  int split_state_count_ = 4;
  Rect header_rect_{0, 0, 0, 0};
  int v_offset_ = 0;
  int h_offset_ = 0;
  int content_height_ = 0;
  int list_height_ = 0;
  // Null while there is no such bar. Clear frees both, so a pointer from VerticalBar or
  // HorizontalBar must not be kept across it.
  TVellDirectScrollBar* v_bar_ = nullptr;
  TVellDirectScrollBar* h_bar_ = nullptr;
  // The row skin has two frames here, as many as the default ItemStateCount.
  skin::PngPtr hot_frame_, selected_frame_;
  // Room for four states each, which matches the defaults of CheckStateCount, HeaderStateCount and
  // HeaderSplitStateCount; a larger count would have no slot for the extra frames.
  std::array<skin::PngPtr, 4> check_frames_, title_frames_, split_frames_;
  // One for each sort direction; SortState 0 needs none, and DescendingFirst swaps the two.
  std::array<skin::PngPtr, 2> arrow_frames_;
  // Sub-button frames: whole (VsbCommBtn) in the left parts, or split into the button's left
  // part and its menu part (VsbMenuBtn).
  std::array<skin::PngPtr, 4> sub_left_frames_, sub_right_frames_;
  bool loaded_ = false;
  bool painting_ = false;
  bool hint_shown_ = false;
  base::String saved_hint_;
  bool saved_show_hint_ = false;
  // Both corners start at (-1, -1), outside the control's area, so there is no band at first.
  gdi::Point band_start_{-1, -1};
  gdi::Point band_current_{-1, -1};
  TBitmap paint_bitmap_;
  TCanvas* canvas_ = nullptr;  // the paint bitmap's canvas while painting
};

// Registers TVellDirectListBox and TVellScrollBarRes for form resources.
void RegisterListBoxClasses();

}  // namespace vt::direct
