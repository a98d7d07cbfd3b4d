// The skin of the non-client painter: the caption-button records, the caption, client and
// border records, the layer skin and the resource component that holds them and shows the
// caption buttons' hints. Several painters may share one resource. The records' ImgSplit
// fields are margins from the four edges: an image splits at (Left, Top) and
// (width - Right, height - Bottom).
#pragma once

#include <array>
#include <memory>

#include "classlib/font.h"
#include "classlib/hint_window.h"
#include "ui/skin/padding.h"
#include "ui/skin/png_imaging.h"

namespace vt::skin {

enum class TVellNcBtnEnum : uint8_t {
  vnbNULL,
  vnbLogo,
  vnbCustom1,
  vnbSkin,
  vnbMenu,
  vnbMinimize,
  vnbMaximize,
  vnbClose
};
using TVellShowNcBtns = classlib::TSet<TVellNcBtnEnum>;
inline constexpr int kNcBtnCount = 8;
// The hit-test code of each button, by its number (none for vnbNULL).
inline constexpr win::LRESULT kNcBtnHitCodes[kNcBtnCount] = {0, 5, 102, 101, 100, 8, 9, 20};

namespace nc {

// One caption button's skin: a strip of BtnStateCount frames (normal, hot, pressed). Form
// resources fill it in place and never name its class, so it is known to them as
// "TVellNcCaptionBtn": "TVellCaptionBtn" is the classic skinned form's caption button control.
class TVellCaptionBtn : public classlib::TPersistent {
 public:
  explicit TVellCaptionBtn(TVellNcBtnEnum id) : id_(id) {}
  std::string ClassName() const override { return "TVellNcCaptionBtn"; }
  virtual void RebuildFrames();
  // Frame `index`, frame 0 when out of range, none without frames.
  virtual const TPngImage* GetFrame(int index) const;

  TVellNcBtnEnum Id() const { return id_; }
  TPngImage* ImgBtn() const { return img_btn_.get(); }
  void SetImgBtn(const TPngImage* png) { img_btn_->Assign(png); }
  int BtnStateCount = 3;
  base::String Hint;

 protected:
  static void Cut(TPngImage* strip, int count, std::vector<PngPtr>& frames);
  static const TPngImage* Pick(const std::vector<PngPtr>& frames, int index);

 private:
  TVellNcBtnEnum id_;
  PngPtr img_btn_ = std::make_unique<TPngImage>();
  std::vector<PngPtr> frames_;
};

// The maximise button: frames from 10 on are those of ImgRestore.
class TVellMaxBtn : public TVellCaptionBtn {
 public:
  TVellMaxBtn() : TVellCaptionBtn(TVellNcBtnEnum::vnbMaximize) {}
  std::string ClassName() const override { return "TVellMaxBtn"; }
  void RebuildFrames() override;
  const TPngImage* GetFrame(int index) const override;
  TPngImage* ImgRestore() const { return img_restore_.get(); }
  void SetImgRestore(const TPngImage* png) { img_restore_->Assign(png); }

 private:
  PngPtr img_restore_ = std::make_unique<TPngImage>();
  std::vector<PngPtr> restore_frames_;
};

// The logo, placed Left and Top from the caption band's left and middle.
class TVellFormLogo : public TVellCaptionBtn {
 public:
  TVellFormLogo() : TVellCaptionBtn(TVellNcBtnEnum::vnbLogo) {}
  std::string ClassName() const override { return "TVellFormLogo"; }
  int Left = 4, Top = 0;
  gdi::Size Size() const;
};

}  // namespace nc

struct TVellWndFixSize : classlib::TPersistent {
  std::string ClassName() const override { return "TVellWndFixSize"; }
  int MinWidth = -1, MinHeight = -1, MaxWidth = -1, MaxHeight = -1;
};

// A background image with its margins.
class TVellNcImage : public classlib::TPersistent {
 public:
  TPngImage* ImgBkgr() const { return img_.get(); }
  void SetImgBkgr(const TPngImage* png) { img_->Assign(png); }
  TVellPadding* ImgSplit() const { return split_.get(); }

 private:
  PngPtr img_ = std::make_unique<TPngImage>();
  std::unique_ptr<TVellPadding> split_ = std::make_unique<TVellPadding>();
};

class TVellFormCaption : public TVellNcImage {
 public:
  TVellFormCaption();
  std::string ClassName() const override { return "TVellFormCaption"; }
  classlib::TColor ColorBkgr() const { return color_; }
  void SetColorBkgr(classlib::TColor color);
  classlib::TFont* Font() const { return font_.get(); }
  // The solid 10 x 10 image of ColorBkgr.
  const TPngImage* Solid() const { return solid_.get(); }
  // At load: the solid image, or ImgBkgr as an RGBA copy.
  void Prepare();
  int TextTopFix = 0, TextLeftFix = 2;
  base::String Text;
  int Height;

 private:
  classlib::TColor color_ = 0xFF000002;
  std::unique_ptr<classlib::TFont> font_ = std::make_unique<classlib::TFont>();
  PngPtr solid_;
};

class TVellFormClient : public TVellNcImage {
 public:
  std::string ClassName() const override { return "TVellFormClient"; }
  classlib::TColor ColorBkgr = 0xFF000005;
};

class TVellFormBorder : public TVellNcImage {
 public:
  TVellFormBorder();
  std::string ClassName() const override { return "TVellFormBorder"; }
  classlib::TColor ColorBkgr() const { return color_; }
  void SetColorBkgr(classlib::TColor color);
  // The nine pieces: 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom-left,
  // 6 bottom, 7 left, 8 centre.
  void MakePieces();
  const TPngImage* Piece(int index) const { return pieces_[index].get(); }
  int Right, Bottom, Top, Left;
  bool ShowNotDWM = true;

 private:
  classlib::TColor color_ = 0xFF00000A;
  std::array<PngPtr, 9> pieces_;
};

// A skin laid over the whole window: Skin with Shadow stretched over it.
class TVellFormSkin : public classlib::TPersistent {
 public:
  std::string ClassName() const override { return "TVellFormSkin"; }
  bool Active = false;
  TPngImage* Shadow() const { return shadow_.get(); }
  TPngImage* Skin() const { return skin_.get(); }
  void Compose(int caption_height);
  const TBitmap* Composed() const { return composed_.get(); }
  const TBitmap* CaptionPart() const { return caption_.get(); }
  const TBitmap* ClientPart() const { return client_.get(); }

 private:
  PngPtr shadow_ = std::make_unique<TPngImage>(), skin_ = std::make_unique<TPngImage>();
  std::unique_ptr<TBitmap> composed_, caption_, client_;
};

// The hint of a caption button: shown 2 s after it is armed, hidden 1.5 s later.
class TVellNcHintWnd : public classlib::THintWindow {
 public:
  static constexpr win::UINT_PTR kShowTimer = 0, kHideTimer = 1;
  explicit TVellNcHintWnd(classlib::TComponent* owner);
  std::string ClassName() const override { return "TVellNcHintWnd"; }
  void Arm(const base::String& text);
  void Stop();
  void WndProc(classlib::TMessage& message) override;
  const classlib::TRect& HintRect() const { return rect_; }
  const base::String& HintText() const { return text_; }

 private:
  classlib::TRect rect_{};
  base::String text_;
};

class TVellNcResource : public classlib::TComponent {
 public:
  explicit TVellNcResource(classlib::TComponent* owner);
  ~TVellNcResource() override;
  std::string ClassName() const override { return "TVellNcResource"; }
  void Loaded() override;

  nc::TVellCaptionBtn* Button(TVellNcBtnEnum id) const { return buttons_[static_cast<int>(id)]; }
  nc::TVellFormLogo* FormLogo() const { return logo_.get(); }
  nc::TVellMaxBtn* BtnMaximize() const { return max_.get(); }
  TVellFormCaption* FormCaption() const { return caption_.get(); }
  TVellFormClient* FormClient() const { return client_.get(); }
  TVellFormBorder* FormBorder() const { return border_.get(); }
  TVellFormSkin* LayerSkin() const { return layer_.get(); }
  int BtnTopFix = 0, BtnRightFix = 4;
  bool ShowHint = true;

  void PopHint(const base::String& text);
  void HideHint();
  TVellNcHintWnd* HintWindow() const { return hint_; }

 private:
  std::unique_ptr<nc::TVellFormLogo> logo_;
  std::unique_ptr<nc::TVellMaxBtn> max_;
  std::array<std::unique_ptr<nc::TVellCaptionBtn>, 5> plain_;  // Custom1, Skin, Menu, Min, Close
  std::array<nc::TVellCaptionBtn*, kNcBtnCount> buttons_{};
  std::unique_ptr<TVellFormCaption> caption_;
  std::unique_ptr<TVellFormClient> client_;
  std::unique_ptr<TVellFormBorder> border_;
  std::unique_ptr<TVellFormSkin> layer_;
  TVellNcHintWnd* hint_ = nullptr;
};

}  // namespace vt::skin
