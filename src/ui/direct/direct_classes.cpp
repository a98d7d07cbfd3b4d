#include "ui/direct/direct_classes.h"

#include "classlib/class_registry.h"
#include "classlib/property_setters.h"
#include "ui/direct/direct_edit.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/message_box.h"
#include "ui/skin/popup_menu.h"
#include "ui/skin/skin_classes.h"

namespace vt::direct {

namespace prop = classlib::prop;
using classlib::FactoryOf;
using classlib::RegisterClass;

namespace {

void RegisterBases() {
  using C = TVellDirectControl;
  RegisterClass("TVellDirectControl", "TGraphicControl", FactoryOf<C>())
      .Property("Onclick", prop::Event(&C::Onclick));
  using P = TVellDirectParentControl;
  RegisterClass("TVellDirectParentControl", "TCustomControl", FactoryOf<P>())
      .Property("Alpha", prop::Int(&P::SetAlpha))
      .Property("Onclick", prop::Event(&P::Onclick));
  using F = TVellDirectFrameControl;
  RegisterClass("TVellDirectFrameControl", "TForm", FactoryOf<F>())
      .Property("Alpha", prop::Int(&F::SetAlpha));
  using B = TVDFButton;
  RegisterClass("TVDFButton", "TVellDirectControl", FactoryOf<B>())
      .Property("BtnNormal", prop::PngAssign(&B::SetBtnNormal))
      .Property("BtnOver", prop::PngAssign(&B::SetBtnOver))
      .Property("BtnDown", prop::PngAssign(&B::SetBtnDown))
      .Property("BtnBack", prop::PngAssign(&B::SetBtnBack));
}

void RegisterImages(classlib::TClassInfo& c) {
  using D = TVellDirectForm;
  c.Property("ImgForm", prop::PngAssign(&D::SetImgForm))
      .Property("ImgShadow", prop::PngAssign(&D::SetImgShadow))
      .Property("ImgBtnMin", prop::PngAssign(&D::SetImgBtnMin))
      .Property("ImgBtnMax", prop::PngAssign(&D::SetImgBtnMax))
      .Property("ImgBtnRestore", prop::PngAssign(&D::SetImgBtnRestore))
      .Property("ImgBtnClose", prop::PngAssign(&D::SetImgBtnClose))
      .Property("ImgBtnSkin", prop::PngAssign(&D::SetImgBtnSkin))
      .Property("ImgBtnSingleClose", prop::PngAssign(&D::SetImgBtnSingleClose))
      .Property("ImgBtnSingleMin", prop::PngAssign(&D::SetImgBtnSingleMin))
      .Property("ImgBtnMenu", prop::PngAssign(&D::SetImgBtnMenu))
      .Property("ImgLogo", prop::PngAssign(&D::SetImgLogo))
      .Property("ImgCaption", prop::PngAssign(&D::SetImgCaption));
}

void RegisterEvents(classlib::TClassInfo& c) {
  using D = TVellDirectForm;
  c.Property("OnLogoClick", prop::Event(&D::OnLogoClick))
      .Property("OnBtnMenuClick", prop::Event(&D::OnBtnMenuClick))
      .Property("OnBtnSkinClick", prop::Event(&D::OnBtnSkinClick))
      .Property("FirstFormShow", prop::Event(&D::FirstFormShow))
      .Property("OnBackGroundPaint", prop::Event(&D::OnBackGroundPaint))
      .Property("OnVellFormPaint", prop::Event(&D::OnVellFormPaint))
      .Property("OnMinSize", prop::Event(&D::OnMinSize))
      .Property("OnVellFormMouseMove", prop::Event(&D::OnVellFormMouseMove))
      .Property("OnVellCloseQuery", prop::Event(&D::OnVellCloseQuery))
      .Property("OnVellFormLeave", prop::Event(&D::OnVellFormLeave))
      .Property("OnVellSkinChange", prop::Event(&D::OnVellSkinChange))
      .Property("OnVellFormMax", prop::Event(&D::OnVellFormMax))
      .Property("OnVellFormRestore", prop::Event(&D::OnVellFormRestore))
      .Property("OnVellFormClick", prop::Event(&D::OnVellFormClick));
}

void RegisterForm() {
  using D = TVellDirectForm;
  auto& c =
      RegisterClass("TVellDirectForm", "TCustomControl", FactoryOf<D>())
          .Property("AlphaWidth", prop::Int(&D::SetAlphaWidth))
          .Property("Alpha", prop::Int(&D::SetAlpha))
          .Property("SkinColor", prop::Color(&D::SetSkinColor))
          .Object("CaptionFont", prop::Object(&D::CaptionFont))
          .Property("Caption", prop::Text(&D::SetCaption))
          .Object("FormSplit", prop::Object(&D::FormSplit))
          .Property("InDLL", prop::Bool(&D::SetInDLL))
          .Property("SupportResize", prop::Bool(&D::SetSupportResize))
          .Property("CanMoveAny", prop::Bool(&D::SetCanMoveAny))
          .Property("CanMove", prop::Bool(&D::SetCanMove))
          .Property("FormBtns", prop::Set(&D::SetFormBtns, {"VbiMenu", "VbiSkin", "VbiMinimize",
                                                            "VbiMaximize", "VbiClose"}))
          .Property("BtnTopFix", prop::Int(&D::SetBtnTopFix))
          .Property("BtnRightFix", prop::Int(&D::SetBtnRightFix))
          .Property("LogoHint", prop::Text(&D::SetLogoHint))
          .Property("BtnMargin", prop::Int(&D::SetBtnMargin))
          .Property("BtnMinHint", prop::Text(&D::SetBtnMinHint))
          .Property("BtnMaxHint", prop::Text(&D::SetBtnMaxHint))
          .Property("BtnSkinHint", prop::Text(&D::SetBtnSkinHint))
          .Property("BtnRestoreHint", prop::Text(&D::SetBtnRestoreHint))
          .Property("BtnCloseHint", prop::Text(&D::SetBtnCloseHint))
          .Property("BtnMenuHint", prop::Text(&D::SetBtnMenuHint))
          .Property("FormState", prop::Enum(&D::SetFormState, {"QorNormal", "QorMax"}))
          .Property("LogoTopFix", prop::Int(&D::SetLogoTopFix))
          .Property("LogoLeftFix", prop::Int(&D::SetLogoLeftFix))
          .Property("TitleTopFix", prop::Int(&D::SetTitleTopFix))
          .Property("TitleLeftFix", prop::Int(&D::SetTitleLeftFix))
          .Property("BtnPopuMenu", prop::Ref(&D::SetBtnPopuMenu));
  RegisterImages(c);
  RegisterEvents(c);
}

}  // namespace

void RegisterDirectClasses() {
  skin::RegisterSkinClasses();
  RegisterBases();
  RegisterForm();
  RegisterEditClass();
  RegisterMessageBoxClass();
}

}  // namespace vt::direct
