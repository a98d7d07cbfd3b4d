// A caption button of the classic skinned form: a strip of three frames (normal, hot,
// pressed), hot while the mouse is over it and pressed while a button is held on it.
#pragma once

#include <array>

#include "ui/skin/graphic_control.h"
#include "ui/skin/png_imaging.h"

namespace vt::skin {

class TVellCaptionBtn : public TVellGraphicControl {
 public:
  explicit TVellCaptionBtn(classlib::TComponent* owner);
  std::string ClassName() const override { return "TVellCaptionBtn"; }

  TPngImage* ImgBtn() const { return img_btn_.get(); }
  // Copies the picture; CutFrames (or Loaded) cuts it.
  void SetImgBtn(const TPngImage* png);
  // The three frames of the strip; the button takes the size of the first.
  void CutFrames();
  bool Hot() const { return hot_; }
  bool Down() const { return down_; }
  const TPngImage* Frame(int index) const { return frames_[index].get(); }

  void Loaded() override;
  void WndProc(classlib::TMessage& message) override;

 protected:
  void Paint() override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;

 private:
  void SetFlag(bool& flag, bool value);

  PngPtr img_btn_;
  std::array<PngPtr, 3> frames_;
  bool hot_ = false;
  bool down_ = false;
};

}  // namespace vt::skin
