// One scroll-bar skin shared by several bars (TVellScrollBarRes): the five strips and the
// settings that say how to cut and lay them out. A bar given a resource copies all of it.
#pragma once

#include <memory>

#include "classlib/component.h"
#include "classlib/png_image.h"
#include "ui/skin/padding.h"

namespace vt::direct {

using classlib::TPngImage;

class TVellScrollBarRes : public classlib::TComponent {
 public:
  explicit TVellScrollBarRes(classlib::TComponent* owner);
  ~TVellScrollBarRes() override;
  std::string ClassName() const override { return "TVellScrollBarRes"; }

  TPngImage* ImgBack() const { return img_back_.get(); }
  TPngImage* ImgSlider() const { return img_slider_.get(); }
  TPngImage* ImgBtnLT() const { return img_btn_lt_.get(); }
  TPngImage* ImgBtnRB() const { return img_btn_rb_.get(); }
  TPngImage* ImgCenter() const { return img_center_.get(); }
  // The setters copy the picture into the owned image.
  void SetImgBack(const TPngImage* value) { AssignImage(*img_back_, value); }
  void SetImgSlider(const TPngImage* value) { AssignImage(*img_slider_, value); }
  void SetImgBtnLT(const TPngImage* value) { AssignImage(*img_btn_lt_, value); }
  void SetImgBtnRB(const TPngImage* value) { AssignImage(*img_btn_rb_, value); }
  void SetImgCenter(const TPngImage* value) { AssignImage(*img_center_, value); }

  skin::TVellPadding* SliderSplit() const { return slider_split_.get(); }
  void SetSliderSplit(const skin::TVellPadding* value);

  int SliderStateCount = 4;
  int BtnoffSet = 0;
  int BtnStateCount = 4;
  int BackStateCount = 2;
  int CenterStateCount = 4;
  bool ShowButton = true;
  bool JoinButton = false;
  bool BackUseThree = false;

 private:
  static void AssignImage(TPngImage& owned, const TPngImage* value);

  std::unique_ptr<TPngImage> img_back_, img_slider_, img_btn_lt_, img_btn_rb_, img_center_;
  std::unique_ptr<skin::TVellPadding> slider_split_;
};

}  // namespace vt::direct
