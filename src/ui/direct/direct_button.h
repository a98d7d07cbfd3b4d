// TVellDirectButton: the skinned push button of the direct-drawn windows. Its look in up to six
// states is cut once from a PNG strip (normal, over, down, disabled, selected, focus) and
// stretched to the button; an optional icon sits beside a caption drawn in the font of the
// state, cut short with an ellipsis and then shown whole as the hint. Buttons with ButtonTab
// form groups (by GroupIndex) in which one button stays selected.
#pragma once

#include <array>
#include <memory>

#include "classlib/font.h"
#include "classlib/image_list.h"
#include "ui/direct/direct_control.h"
#include "ui/direct/truncation_hint.h"
#include "ui/skin/padding.h"

namespace vt::direct {

enum class TVellLayout { vlGlphyLeft, vlGlphyTop, vlGlphyRight, vlGlphyBottom };
enum class TVellBtnStatus { bsNormal, bsOver, bsDown, bsDisable, bsSelect, bsFocus };

class TVellDirectButton : public TVellDirectControl {
 public:
  explicit TVellDirectButton(TComponent* owner);
  ~TVellDirectButton() override;
  std::string ClassName() const override { return "TVellDirectButton"; }

  TPngImage* ImgBtn() const { return img_btn_.get(); }
  // Once the button is loaded, a new strip is cut into state images at once.
  void SetImgBtn(const TPngImage* png);
  int BtnStateCount() const { return btn_state_count_; }
  void SetBtnStateCount(int value) { btn_state_count_ = value; }
  skin::TVellPadding* BtnSplit() const { return btn_split_.get(); }
  const base::String& Caption() const { return caption_; }
  void SetCaption(const base::String& value);
  TPngImage* Graph() const { return graph_.get(); }
  void SetGraph(const TPngImage* png);
  int RightLimite() const { return right_limite_; }
  void SetRightLimite(int value) { right_limite_ = value; }
  TVellLayout Layout() const { return layout_; }
  void SetLayout(TVellLayout value) { layout_ = value; }
  int GroupIndex() const { return group_index_; }
  void SetGroupIndex(int value) { group_index_ = value; }
  bool RightJustify() const { return right_justify_; }
  void SetRightJustify(bool value) { right_justify_ = value; }
  bool CenterJustify() const { return center_justify_; }
  void SetCenterJustify(bool value) { center_justify_ = value; }
  bool JustCaptionLeft() const { return just_caption_left_; }
  void SetJustCaptionLeft(bool value) { just_caption_left_ = value; }
  bool ButtonTab() const { return button_tab_; }
  void SetButtonTab(bool value) { button_tab_ = value; }
  TVellBtnStatus BtnStatus() const { return btn_status_; }
  void SetBtnStatus(TVellBtnStatus value) { btn_status_ = value; }
  int GraphTopFix() const { return graph_top_fix_; }
  void SetGraphTopFix(int value) { graph_top_fix_ = value; }
  int GraphLeftFix() const { return graph_left_fix_; }
  void SetGraphLeftFix(int value) { graph_left_fix_ = value; }
  int CaptionTopFix() const { return caption_top_fix_; }
  void SetCaptionTopFix(int value) { caption_top_fix_ = value; }
  int CaptionLeftFix() const { return caption_left_fix_; }
  void SetCaptionLeftFix(int value) { caption_left_fix_ = value; }
  classlib::TImageList* Imagelist() const { return imagelist_; }
  void SetImagelist(classlib::TImageList* list);
  int Imgindex() const { return imgindex_; }
  void SetImgindex(int value);

  // The font of each state, in the order of TVellBtnStatus.
  classlib::TFont* StateFont(TVellBtnStatus status) const;
  classlib::TFont* FontNormal() const { return StateFont(TVellBtnStatus::bsNormal); }
  classlib::TFont* FontOver() const { return StateFont(TVellBtnStatus::bsOver); }
  classlib::TFont* FontDown() const { return StateFont(TVellBtnStatus::bsDown); }
  classlib::TFont* FontDisable() const { return StateFont(TVellBtnStatus::bsDisable); }
  classlib::TFont* FontSelect() const { return StateFont(TVellBtnStatus::bsSelect); }
  classlib::TFont* FontFocus() const { return StateFont(TVellBtnStatus::bsFocus); }

  // The state image of a status (none for bsFocus or one not built).
  TPngImage* StateImage(TVellBtnStatus status) const;
  // The image the current status draws: the selected one falls back to the down one.
  TPngImage* CurrentImage() const;
  bool StateImagesBuilt() const { return state_images_built_; }
  TRect TextRect() const { return text_rect_; }
  TRect GraphRect() const { return graph_rect_; }
  bool Truncated() const { return truncated_; }

  // Cuts ImgBtn into the state images and sizes the button after them.
  void BuildStateImages();
  // Works BtnStatus out again from Enabled, Pressed and Hot; a selection stays.
  void UpdateStatus();
  void Redraw();

  void SetEnabled(bool enabled) override;
  void Loaded() override;
  void DrawControl(TCanvas& canvas) override;
  void DrawState(TCanvas& canvas) override { DrawControl(canvas); }

  classlib::TNotifyEvent OnSelect;

 protected:
  void Notification(TComponent* component, classlib::TOperation operation) override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;

 private:
  std::unique_ptr<TPngImage> Prepare(TPngImage* piece) const;
  void FitToImage(const TPngImage* image, bool three_slice);
  void DrawGraph(TCanvas& canvas);
  void DrawCaption();
  int CaptionLeft(int text_width) const;
  void SelectInGroup();

  std::unique_ptr<TPngImage> img_btn_;
  int btn_state_count_ = 4;
  std::unique_ptr<skin::TVellPadding> btn_split_;
  base::String caption_;
  std::unique_ptr<TPngImage> graph_;
  int right_limite_ = 0;
  TVellLayout layout_ = TVellLayout::vlGlphyLeft;
  int group_index_ = -1;
  bool right_justify_ = false;
  bool center_justify_ = false;
  TVellBtnStatus btn_status_ = TVellBtnStatus::bsNormal;
  std::array<std::unique_ptr<classlib::TFont>, 6> fonts_;
  int graph_top_fix_ = 0, graph_left_fix_ = 0, caption_top_fix_ = 0, caption_left_fix_ = 0;
  bool just_caption_left_ = false;
  classlib::TImageList* imagelist_ = nullptr;
  int imgindex_ = -1;
  std::array<std::unique_ptr<TPngImage>, 6> state_images_;
  TRect text_rect_{};
  TRect graph_rect_{};
  bool truncated_ = false;
  bool button_tab_ = false;
  bool state_images_built_ = false;
  TruncationHint hint_;
};

}  // namespace vt::direct
