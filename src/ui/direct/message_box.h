// A short modal message in the program's own skin: a frameless per-pixel-alpha window with a
// logo and title in its caption band, an icon for the kind of message, the wrapped text, a
// close button and either an Ok button or a Yes and a No button. Everything is painted into
// one bitmap and pushed with UpdateLayeredWindow; the box has no child controls. Without its
// skin images it draws the same texts and buttons in plain colours, and it always keeps within
// the work area, wrapping a long message onto more rows.
#pragma once

#include <array>
#include <memory>

#include "classlib/bitmap.h"
#include "classlib/font.h"
#include "classlib/form.h"
#include "classlib/picture.h"
#include "classlib/png_image.h"
#include "ui/direct/message_box_model.h"
#include "ui/skin/padding.h"
#include "ui/skin/png_imaging.h"

namespace vt::direct {

using classlib::TBitmap;
using classlib::TCanvas;
using classlib::TPngImage;
using skin::TMessageKind;

// The box's window: borderless, layered, never activated by a click, painting nothing itself.
class TVellMessageForm : public classlib::TForm {
 public:
  explicit TVellMessageForm(classlib::TComponent* owner);
  std::string ClassName() const override { return "TVellMessageForm"; }
  void WndProc(classlib::TMessage& message) override;

 protected:
  void CreateParams(classlib::TCreateParams& params) override;
};

class TVellMessageBox : public classlib::TComponent {
 public:
  explicit TVellMessageBox(classlib::TComponent* owner);
  ~TVellMessageBox() override;
  std::string ClassName() const override { return "TVellMessageBox"; }

  // Shows the box modally and answers 1 (Ok, close button, Escape), 6 (Yes) or 7 (No). Without
  // an owner form the box is centred over the component's owner.
  int Execute(const base::String& title, const base::String& text, TMessageKind kind,
              TMessageButtons buttons, classlib::TForm* owner = nullptr,
              bool center_on_screen = false);
  void Loaded() override;

  void SetAlpha(int value) { alpha_ = value; }
  void SetAlphaWidth(int value) { skin_.alpha_width = value; }
  void SetMsgRowCount(int value) { skin_.msg_row_count = value; }
  int MsgRowCount() const { return skin_.msg_row_count; }
  void SetCaptionHeight(int value) { skin_.caption_height = value; }
  void SetBtnCloseLeft(int value) { skin_.btn_close_left = value; }
  classlib::TFont* FontTitle() const { return font_title_.get(); }
  classlib::TFont* FontMsg() const { return font_msg_.get(); }
  classlib::TFont* FontBtn() const { return font_btn_.get(); }
  skin::TVellPadding* FormSplit() const { return form_split_.get(); }
  void SetImgForm(const TPngImage* png);
  void SetImgShadow(const TPngImage* png);
  void SetImgClose(const TPngImage* png);
  void SetImgLogo(const TPngImage* png);
  void SetImgBtn(const TPngImage* png);
  void SetImgMsg(const TPngImage* png);
  void SetImgCustom(const TPngImage* png);
  void SetBtnCloseHint(const base::String& value) { btn_close_hint_ = value; }
  void SetBtnCaptionYes(const base::String& value) { caption_yes_ = value; }
  void SetBtnCaptionNo(const base::String& value) { caption_no_ = value; }
  void SetBtnCaptionOk(const base::String& value) { caption_ok_ = value; }
  void SetSkinColor(classlib::TColor value) { skin_color_ = value; }
  // A picture inside the skin: the skin lies over it, and ImgShadow mends the four corners.
  classlib::TPicture* Pic() const { return pic_.get(); }
  void SetPic(const classlib::TPicture* picture);

  // What the box shows, or last showed.
  const base::String& Title() const { return title_; }
  const base::String& Text() const { return text_; }
  TVellMessageForm* Form() const { return form_; }
  const TMessageBoxLayout& Layout() const { return layout_; }
  const TMessageBoxState& State() const { return state_; }
  // The finished picture the window last showed.
  const TBitmap* WorkBitmap() const { return &work_; }

 private:
  bool BuildMessage(const base::String& title, const base::String& text, TMessageKind kind,
                    TMessageButtons buttons);
  skin::PngPtr SkinImage();
  bool ComposePlainSkin();
  // The picture variant: message_box_picture.cpp.
  bool HasPicture() const;
  bool ComposePictureSkin();
  void LayPicture();
  void RepairCorners();
  // Without its skin images the box is drawn in plain colours: message_box_fallback.cpp.
  void SizeFallbackSkin();
  bool ComposeFallbackBody();
  void DrawFallbackClose(const TPartState& state);
  void DrawFallbackButton(const TPartState& state, const gdi::Rect& rect);
  void DrawCaptionBand(const base::String& title);
  gdi::Rect DrawIcon(TMessageKind kind);
  void DrawButton(TMessageBoxState::Part part, const gdi::Rect& rect);
  void MakeForm();
  void Place(classlib::TForm* owner, bool center_on_screen);
  void Show();
  void Handle(TMessageBoxState::Outcome outcome);

  int alpha_ = 255;
  TMessageBoxSkin skin_;
  std::unique_ptr<classlib::TFont> font_title_, font_msg_, font_btn_;
  std::unique_ptr<skin::TVellPadding> form_split_;
  std::unique_ptr<TPngImage> img_form_, img_shadow_, img_close_, img_logo_, img_btn_, img_msg_,
      img_custom_;
  std::array<skin::PngPtr, 4> icons_, btn_frames_;
  std::array<skin::PngPtr, 3> close_frames_;
  base::String btn_close_hint_, caption_yes_, caption_no_, caption_ok_;
  base::String title_, text_;
  classlib::TColor skin_color_;
  std::unique_ptr<classlib::TPicture> pic_;
  TBitmap message_, work_;
  TMessageBoxLayout layout_;
  bool fallback_ = false;  // a skin image is missing: the plain look
  TMessageButtons buttons_{TMessageButton::mbOK};
  TMessageBoxState state_;
  TVellMessageForm* form_ = nullptr;
};

// Registers TVellMessageBox for form resources; RegisterDirectClasses calls it.
void RegisterMessageBoxClass();

}  // namespace vt::direct
