// The windowless push button of the classic skinned toolkit, painted from a PNG state strip of
// ButtonStateCount frames of equal width (normal, hover, pressed, disabled, selected, focused).
// The frames are cut once, by Loaded, and stretched to the button's size by a three-band or
// nine-piece split of ImgSplit. On the frame go an optional glyph (a PNG or an image-list
// entry) and the caption in the state's font. Selectable buttons with ButtonTab on act as tabs:
// selecting one deselects the others of its group.
#pragma once

#include <array>

#include "classlib/font.h"
#include "classlib/image_list.h"
#include "ui/skin/graphic_control.h"
#include "ui/skin/padding.h"
#include "ui/skin/png_imaging.h"

namespace vt::skin {

// Also the index of the state's frame in the strip.
enum class TVellBtnStatus { bsNormal, bsOver, bsDown, bsDisable, bsSelect, bsFocus };
enum class TVellLayout { vlGlphyLeft, vlGlphyTop, vlGlphyRight, vlGlphyBottom };

using TVellPngBtnDraw = std::function<void(classlib::TObject* Sender, classlib::TCanvas& ACanvas)>;

class TVellPngButton : public TVellGraphicControl {
 public:
  static constexpr int kStateCount = 6;

  explicit TVellPngButton(classlib::TComponent* owner);
  ~TVellPngButton() override;
  std::string ClassName() const override { return "TVellPngButton"; }

  TPngImage* ImgButton() const { return img_button_.get(); }
  void SetImgButton(const TPngImage* png);
  TPngImage* ImgChange() const { return img_change_.get(); }
  void SetImgChange(const TPngImage* png);
  bool ChangedState() const { return changed_state_; }
  void SetChangedState(bool value);
  int ButtonStateCount() const { return state_count_; }
  void SetButtonStateCount(int value);
  TVellPadding* ImgSplit() const { return split_.get(); }
  TVellBtnStatus BtnStatus() const { return status_; }
  void SetBtnStatus(TVellBtnStatus value);
  void SetCaption(const base::String& caption);
  // The caption font of a state.
  classlib::TFont* StateFont(TVellBtnStatus state) const {
    return fonts_[static_cast<int>(state)].get();
  }
  void SetStateFont(TVellBtnStatus state, const classlib::TFont* font);
  TPngImage* Graph() const { return graph_.get(); }
  void SetGraph(const TPngImage* png);
  classlib::TImageList* ImgList() const { return img_list_; }
  void SetImgList(classlib::TImageList* list);
  int ImgIndex = -1;
  TVellLayout Layout() const { return layout_; }
  void SetLayout(TVellLayout value) { SetAndRepaint(layout_, value); }
  int GraphLeftFix() const { return graph_left_fix_; }
  void SetGraphLeftFix(int value) { SetAndRepaint(graph_left_fix_, value); }
  int GraphTopFix() const { return graph_top_fix_; }
  void SetGraphTopFix(int value) { SetAndRepaint(graph_top_fix_, value); }
  int CaptionLeftFix() const { return caption_left_fix_; }
  void SetCaptionLeftFix(int value) { SetAndRepaint(caption_left_fix_, value); }
  int CaptionTopFix() const { return caption_top_fix_; }
  void SetCaptionTopFix(int value) { SetAndRepaint(caption_top_fix_, value); }
  bool OnlyUseCaptionLeftFix() const { return only_caption_left_fix_; }
  void SetOnlyUseCaptionLeftFix(bool value) { SetAndRepaint(only_caption_left_fix_, value); }
  bool ButtonTab() const { return button_tab_; }
  void SetButtonTab(bool value) { SetAndRepaint(button_tab_, value); }
  bool CanSelect = false;
  bool CanFocus = false;
  int GroupIndex = -1;

  classlib::TNotifyEvent OnSelect;
  classlib::TNotifyEvent OnSelectChange;
  TVellPngBtnDraw OnBeforeDraw;
  TVellPngBtnDraw OnAfterDraw;

  // Cuts the strip into the state images; code that makes a button at run time calls it
  // after setting the strip.
  void Loaded() override;
  void WndProc(classlib::TMessage& message) override;

  // The state image a state shows (its own or its fallback), or null.
  const TPngImage* StateImage(TVellBtnStatus state) const;
  // Set by the last paint when the caption did not fit.
  bool CaptionClipped() const { return caption_clipped_; }
  // Where the last paint put the caption and the glyph (empty when none was drawn).
  const Rect& CaptionRect() const { return caption_rect_; }
  const Rect& GlyphRect() const { return glyph_rect_; }

 protected:
  void Notification(classlib::TComponent* component, classlib::TOperation operation) override;
  void Paint() override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;

 private:
  template <class T>
  void SetAndRepaint(T& field, T value) {
    if (field == value) return;
    field = value;
    RepaintControl();
  }
  void SetPng(PngPtr& field, const TPngImage* png, bool rebuild);
  void SetStatus(TVellBtnStatus value);
  void RebuildStateImages();
  PngPtr StateImageFrom(TPngImage* strip, int index);
  void Select();
  void ShowCaptionHint();
  void RestoreCaptionHint();
  void DrawGlyph(classlib::TCanvas& canvas);
  void DrawCaption(classlib::TCanvas& canvas);
  void OnEnabledChanged();
  void OnMouseEnterButton();
  void OnMouseLeaveButton();

  PngPtr img_button_, img_change_, graph_;
  std::unique_ptr<TVellPadding> split_;
  std::array<std::unique_ptr<classlib::TFont>, kStateCount> fonts_;
  std::array<PngPtr, kStateCount> states_;
  classlib::TImageList* img_list_ = nullptr;
  bool changed_state_ = false;
  int state_count_ = 4;
  TVellBtnStatus status_ = TVellBtnStatus::bsNormal;
  TVellLayout layout_ = TVellLayout::vlGlphyLeft;
  int graph_left_fix_ = 0, graph_top_fix_ = 0, caption_left_fix_ = 0, caption_top_fix_ = 0;
  bool only_caption_left_fix_ = false;
  bool button_tab_ = false;
  bool caption_clipped_ = false;
  bool hint_saved_ = false;
  base::String saved_hint_;
  bool saved_show_hint_ = false;
  int glyph_right_ = -1;
  Rect caption_rect_, glyph_rect_;
};

}  // namespace vt::skin
