// TVellDirectPanel: the container of the direct-drawn windows. It paints a colour fill at its
// Alpha, or a picture cut into three bands (side by side, or stacked when ImgSplit's Left and
// Right are equal) and drawn scaled to its size. With Alpha 0 and no picture it paints nothing
// and only groups its children. Hover and press never repaint it.
#pragma once

#include <memory>

#include "ui/direct/direct_control.h"
#include "ui/skin/padding.h"

namespace vt::direct {

class TVellDirectPanel : public TVellDirectParentControl {
 public:
  explicit TVellDirectPanel(TComponent* owner);
  ~TVellDirectPanel() override;
  std::string ClassName() const override { return "TVellDirectPanel"; }

  TPngImage* ImgBack() const { return img_back_.get(); }
  void SetImgBack(const TPngImage* png);
  skin::TVellPadding* ImgSplit() const { return img_split_.get(); }

  // Builds the colour picture, or the bands of ImgBack.
  void UpdateBuffer() override;
  void DrawControl(TCanvas& canvas) override;
  void Loaded() override;
  void WndProc(classlib::TMessage& message) override;

 private:
  std::unique_ptr<TPngImage> img_back_;
  std::unique_ptr<skin::TVellPadding> img_split_;
  std::unique_ptr<TPngImage> colour_;
  std::unique_ptr<TPngImage> first_, middle_, last_;
  bool loaded_ = false;
};

}  // namespace vt::direct
