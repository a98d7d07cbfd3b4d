// The classic skinned form and its caption button as form resources name them.
#include "classlib/class_registry.h"
#include "classlib/property_setters.h"
#include "ui/skin/skin_classes.h"
#include "ui/skin/vell_form.h"

namespace vt::skin {

namespace prop = classlib::prop;
using classlib::FactoryOf;
using classlib::RegisterClass;

namespace {

void RegisterCaptionButton() {
  // The base is registered without a factory, unlike the button, and comes first because the
  // button names it as its parent class.
  RegisterClass("TVellGraphicControl", "TGraphicControl")
      .Property("Transparent", prop::Bool(&TVellGraphicControl::SetTransparent));
  using B = TVellCaptionBtn;
  RegisterClass("TVellCaptionBtn", "TVellGraphicControl", FactoryOf<B>())
      .Property("Showhint", prop::Bool(&B::SetShowHint))
      .Property("ImgBtn", prop::PngAssign(&B::SetImgBtn));
}

// The button pictures are strips of three frames side by side, so a strip 90 pixels wide gives a
// button 30 wide. CloseImage and MinImage choose between a usual strip and its Single one. ImgForm
// and ImgShadowForm are cut by FormSplit, ImgBorder by BoderSplit, and a non-empty ImgCaption is
// drawn in place of the caption text.
void RegisterPictures(classlib::TClassInfo& c) {
  using F = TVellForm;
  c.Property("ImgForm", prop::PngAssign(&F::SetImgForm))
      .Property("ImgShadowForm", prop::PngAssign(&F::SetImgShadowForm))
      .Property("ImgGrip", prop::PngAssign(&F::SetImgGrip))
      .Property("ImgBorder", prop::PngAssign(&F::SetImgBorder))
      .Property("ImgBtnClose", prop::PngAssign(&F::SetImgBtnClose))
      .Property("ImgBtnSingleClose", prop::PngAssign(&F::SetImgBtnSingleClose))
      .Property("ImgBtnMax", prop::PngAssign(&F::SetImgBtnMax))
      .Property("ImgBtnRestore", prop::PngAssign(&F::SetImgBtnRestore))
      .Property("ImgBtnMin", prop::PngAssign(&F::SetImgBtnMin))
      .Property("ImgBtnSingleMin", prop::PngAssign(&F::SetImgBtnSingleMin))
      .Property("ImgBtnMenu", prop::PngAssign(&F::SetImgBtnMenu))
      .Property("ImgBtnSkin", prop::PngAssign(&F::SetImgBtnSkin))
      .Property("ImgLogo", prop::PngAssign(&F::SetImgLogo))
      .Property("ImgCaption", prop::PngAssign(&F::SetImgCaption));
}

// The strings are the names that form resources use, odd spellings such as BtnPopuMenu included,
// so changing one here breaks the match with the resources. The Fix values are pixel offsets added
// to a computed position and may be negative to shift the other way.
void RegisterCaptionBand(classlib::TClassInfo& c) {
  using F = TVellForm;
  // SetFormBtns only stores the set while the form is loading. After that it frees the caption
  // buttons, makes the wanted ones again and lays the caption out anew.
  c.Property("FormBtns", prop::Set(&F::SetFormBtns, {"VbiMenu", "VbiSkin", "VbiMinimize",
                                                     "VbiMaximize", "VbiClose"}))
      .Property("BtnPopuMenu", prop::Ref(&F::SetBtnPopuMenu))
      .Property("BtnTopFix", prop::Int(&F::SetBtnTopFix))
      .Property("BtnRightFix", prop::Int(&F::SetBtnRightFix))
      .Property("BtnMargin", prop::Int(&F::SetBtnMargin))
      .Property("BtnMinHint", prop::Text(&F::SetBtnMinHint))
      .Property("BtnMaxHint", prop::Text(&F::SetBtnMaxHint))
      .Property("BtnRestoreHint", prop::Text(&F::SetBtnRestoreHint))
      .Property("BtnCloseHint", prop::Text(&F::SetBtnCloseHint))
      .Property("BtnMenuHint", prop::Text(&F::SetBtnMenuHint))
      .Property("BtnSkinHint", prop::Text(&F::SetBtnSkinHint))
      .Property("BtnShowHint", prop::Field(&F::BtnShowHint))
      .Property("Caption", prop::Text(&F::SetCaption))
      .Object("CaptionFont", prop::Object(&F::CaptionFont))
      .Property("CaptionHeight", prop::Int(&F::SetCaptionHeight))
      .Property("LogoTopFix", prop::Int(&F::SetLogoTopFix))
      .Property("LogoLeftFix", prop::Int(&F::SetLogoLeftFix))
      .Property("TitleTopFix", prop::Int(&F::SetTitleTopFix))
      .Property("TitleLeftFix", prop::Int(&F::SetTitleLeftFix));
}

// A handler may be left unset: the form tests OnLogoClick, OnBtnSkinClick and OnVellTitleChange
// before it calls them.
void RegisterEvents(classlib::TClassInfo& c) {
  using F = TVellForm;
  c.Property("OnBtnMenuClick", prop::Event(&F::OnBtnMenuClick))
      .Property("OnBtnSkinClick", prop::Event(&F::OnBtnSkinClick))
      .Property("OnLogoClick", prop::Event(&F::OnLogoClick))
      .Property("OnSkinChanged", prop::Event(&F::OnSkinChanged))
      .Property("OnVellCloseQuery", prop::Event(&F::OnVellCloseQuery))
      .Property("OnVellFormMax", prop::Event(&F::OnVellFormMax))
      .Property("OnVellFormRestore", prop::Event(&F::OnVellFormRestore))
      .Property("OnUserChangeFormSize", prop::Event(&F::OnUserChangeFormSize))
      .Property("OnVellSkinColorChange", prop::Event(&F::OnVellSkinColorChange))
      .Property("OnVellTitleChange", prop::Event(&F::OnVellTitleChange));
}

void RegisterForm() {
  using F = TVellForm;
  // Field binds the data member itself, so a write there runs no setter of the form and causes no
  // layout or redraw. Properties that must show a change at once go through a setter instead, as
  // FormState and Exborder do. The reference c has to stay a reference, since the helpers below
  // add their properties to this same registered class.
  auto& c = RegisterClass("TVellForm", "TCustomControl", FactoryOf<F>())
                .Property("AlphaAnimationEffect", prop::Field(&F::AlphaAnimationEffect))
                .Object("FormSplit", prop::Object(&F::FormSplit))
                .Property("FormKillColor", prop::ColorField(&F::FormKillColor))
                .Object("BoderSplit", prop::Object(&F::BoderSplit))
                .Property("ShadowWidth", prop::Field(&F::ShadowWidth))
                .Property("FormState", prop::Enum(&F::SetFormState, {"QorNormal", "QorMax"}))
                .Property("SupportResize", prop::Field(&F::SupportResize))
                .Property("CanMoveAny", prop::Field(&F::CanMoveAny))
                .Property("CanMove", prop::Field(&F::CanMove))
                .Property("Exborder", prop::Bool(&F::SetExborder))
                .Property("ExBorderRgn", prop::Field(&F::ExBorderRgn))
                .Property("SkinColor", prop::Color(&F::SetSkinColor))
                .Property("SupportWin7AutoSize", prop::Field(&F::SupportWin7AutoSize))
                .Property("CanShowKeyMenu", prop::Field(&F::CanShowKeyMenu));
  RegisterPictures(c);
  RegisterCaptionBand(c);
  RegisterEvents(c);
}

}  // namespace

// The caption button is registered before the form whose code creates it.
void RegisterVellFormClasses() {
  RegisterCaptionButton();
  RegisterForm();
}

}  // namespace vt::skin
