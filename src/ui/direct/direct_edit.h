// A single-line edit drawn into its direct form's back bitmap: a three-slice background per
// state, an optional icon, the selection, the text (or one glyph per character for a
// password) and a blinking caret. The text is never scrolled; when it does not fit it is cut
// with an ellipsis and shown whole as the hint. The editing rules live in TEditModel.
#pragma once

#include <array>
#include <memory>

#include "classlib/image_list.h"
#include "classlib/timer.h"
#include "ui/direct/direct_control.h"
#include "ui/direct/edit_model.h"

namespace vt::skin {
class TVellPopupMenu;
}

namespace vt::direct {

class TVellDirectEdit : public TVellDirectParentControl {
 public:
  explicit TVellDirectEdit(TComponent* owner);
  ~TVellDirectEdit() override;
  std::string ClassName() const override { return "TVellDirectEdit"; }

  const base::String& Text() const { return model_.Text(); }
  void SetText(const base::String& text) { model_.SetText(text); }
  int SelStart() const { return model_.SelStart(); }
  void SetSelStart(int value);
  int SelLength() const { return model_.SelLength(); }
  void SetSelLength(int value);
  const base::String& SelText() const { return model_.SelText(); }
  void SetSelText(const base::String& value) { model_.SetSelText(value); }
  bool CaretAtStart() const { return model_.CaretAtStart(); }

  uint32_t SelColor() const { return sel_color_; }
  void SetSelColor(uint32_t value);
  int Boxoffset() const { return box_offset_; }
  void SetBoxoffset(int value);
  char16_t PasswordChar() const { return model_.password_char; }
  void SetPasswordChar(char16_t value);
  bool OnlyRead() const { return model_.only_read; }
  void SetOnlyRead(bool value) { model_.only_read = value; }
  bool OnlyNumber() const { return model_.only_number; }
  void SetOnlyNumber(bool value) { model_.only_number = value; }
  int MaxLength() const { return model_.max_length; }
  void SetMaxLength(int value) { model_.max_length = value; }
  int OutWidth() const { return out_width_; }
  void SetOutWidth(int value) { out_width_ = value; }
  int EditStateCount() const { return state_count_; }
  void SetEditStateCount(int value) { state_count_ = value; }
  void SetImgx1(int value) { img_x1_ = value; }
  void SetImgX2(int value) { img_x2_ = value; }
  classlib::TImageList* ImageList() const { return image_list_; }
  void SetImageList(classlib::TImageList* list);
  void SetImgindex(int value) { img_index_ = value; }
  skin::TVellPopupMenu* PopupMenu() const { return popup_menu_; }
  void SetPopupMenu(skin::TVellPopupMenu* menu);
  void SetImgEdit(const TPngImage* png);
  void SetImgInput(const TPngImage* png);
  void SetImgPassWord(const TPngImage* png);

  void RebuildSelectionImage();
  void CopyToClipboard() { model_.Copy(); }
  void CutToClipboard();
  void PasteFromClipboard();
  void ClearSelection();
  void SelectAll() { model_.SelectAll(); }
  void Redraw();

  bool Blinking() const { return blink_timer_ && blink_timer_->Enabled(); }
  int BlinkPhase() const { return blink_phase_; }
  bool TextTooLong() const { return text_too_long_; }
  TRect CaretRect() const { return caret_rect_; }

  void DrawControl(TCanvas& canvas) override;
  void DrawState(TCanvas& canvas) override { DrawControl(canvas); }
  void Loaded() override;
  void WndProc(classlib::TMessage& message) override;

  classlib::TNotifyEvent OnChange;
  classlib::TNotifyEvent OnGetFocus;
  classlib::TNotifyEvent OnLostFocus;
  classlib::TKeyPressEvent OnkeyPress;
  classlib::TKeyEvent OnKeyUp;
  // When set, redraws go to the owner (a combo box) instead of the direct form.
  classlib::TNotifyEvent OnNeedRepaint;

 protected:
  void KeyDown(uint16_t& key, classlib::TShiftState shift) override;
  void KeyUp(uint16_t& key, classlib::TShiftState shift) override;
  void KeyPress(char16_t& key) override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
  void Notification(TComponent* component, classlib::TOperation operation) override;

 private:
  bool PasswordMode() const;
  int GlyphPitch() const;
  int TextLeft() const;
  int PositionFromX(int x) const;
  // The width of the first `count` units, read from the whole text's extents, so the caret and
  // the selection sit where the drawn text has its characters.
  int PrefixWidth(int count) const;
  // The whole text's prefix extents in the edit's font: one measurement of the text.
  std::vector<int> TextExtents() const;
  void FocusArrived();
  void FocusLeft();
  void Blink();
  void PointerEntered();
  void PointerLeft();
  void PlaceComposition();
  void BuildPieces();
  void DrawBackground(TCanvas& canvas);
  void DrawSelection(TCanvas& canvas);
  void DrawText(TCanvas& canvas);
  void DrawCaret(TCanvas& canvas);

  TEditModel model_;
  uint32_t sel_color_ = 0x00FFFF;
  int box_offset_ = 0;
  int out_width_ = 2;
  int state_count_ = 3;
  int img_x1_ = 0, img_x2_ = 0;
  int img_index_ = -1;
  classlib::TImageList* image_list_ = nullptr;
  skin::TVellPopupMenu* popup_menu_ = nullptr;
  std::unique_ptr<TPngImage> img_edit_, img_input_, img_password_, selection_image_;
  std::array<std::array<std::unique_ptr<TPngImage>, 3>, 4> pieces_;
  classlib::TTimer* blink_timer_ = nullptr;
  int blink_phase_ = 0;
  bool popup_open_ = false;
  bool text_too_long_ = false;
  bool hint_shown_ = false;
  base::String saved_hint_;
  TRect caret_rect_ = kNoRect;
  bool loaded_ = false;
};

// Registers TVellDirectEdit for form resources; RegisterDirectClasses calls it.
void RegisterEditClass();

}  // namespace vt::direct
