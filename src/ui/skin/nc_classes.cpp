// The non-client painter, its skin resource and the message dialog as form resources name
// them. The skin records are filled in place through the resource's object properties.
#include "classlib/class_registry.h"
#include "classlib/property_setters.h"
#include "ui/skin/msg_box.h"
#include "ui/skin/nc_paintor.h"
#include "ui/skin/skin_classes.h"

namespace vt::skin {

namespace prop = classlib::prop;
using classlib::PropertyTarget;
using classlib::RegisterClass;
using classlib::TLoadContext;
using classlib::TPersistent;
using classlib::TPropSetter;
using classlib::TPropValue;
using classlib::prop::ColorField;
using classlib::prop::Field;

namespace {

// Makes the resolver for one button property. It captures the id by value and looks the button up
// in whichever resource is being loaded, so nested properties are written into the record that
// resource already holds.
classlib::TPropObject ButtonOf(TVellNcBtnEnum id) {
  return [id](TPersistent& o) -> TPersistent* {
    return PropertyTarget<TVellNcResource>(o).Button(id);
  };
}

// The list carries no enum values, so its order has to agree with TVellNcBtnEnum. The first name,
// vnbNULL, has no button property in RegisterResource.
const std::vector<std::string> kBtnNames = {"vnbNULL", "vnbLogo",     "vnbCustom1",  "vnbSkin",
                                            "vnbMenu", "vnbMinimize", "vnbMaximize", "vnbClose"};

// These classes are registered without a factory: a form resource does not create them by name but
// fills the ones their owner already has.
void RegisterRecords() {
  using B = nc::TVellCaptionBtn;
  // The registered name differs from the C++ type, nc::TVellCaptionBtn. Form resources depend on
  // the string, so renaming the type must leave it alone. The next two classes name this one as
  // their parent and list only what they add.
  RegisterClass("TVellNcCaptionBtn", "")
      .Property("ImgBtn", prop::PngAssign(&B::SetImgBtn))
      .Property("BtnStateCount", Field(&B::BtnStateCount))
      .Property("Hint", Field(&B::Hint));
  RegisterClass("TVellMaxBtn", "TVellNcCaptionBtn")
      .Property("ImgRestore", prop::PngAssign(&nc::TVellMaxBtn::SetImgRestore));
  RegisterClass("TVellFormLogo", "TVellNcCaptionBtn")
      .Property("Left", Field(&nc::TVellFormLogo::Left))
      .Property("Top", Field(&nc::TVellFormLogo::Top));
  // Holds the limits that TVellNcPaintor publishes as FixSize.
  RegisterClass("TVellWndFixSize", "")
      .Property("MinWidth", Field(&TVellWndFixSize::MinWidth))
      .Property("MinHeight", Field(&TVellWndFixSize::MinHeight))
      .Property("MaxWidth", Field(&TVellWndFixSize::MaxWidth))
      .Property("MaxHeight", Field(&TVellWndFixSize::MaxHeight));
  RegisterClass("TVellFormCaption", "")
      .Property("ColorBkgr", prop::Color(&TVellFormCaption::SetColorBkgr))
      .Property("ImgBkgr", prop::PngAssign(&TVellFormCaption::SetImgBkgr))
      .Object("ImgSplit", prop::Object(&TVellFormCaption::ImgSplit))
      .Object("Font", prop::Object(&TVellFormCaption::Font))
      .Property("TextTopFix", Field(&TVellFormCaption::TextTopFix))
      .Property("TextLeftFix", Field(&TVellFormCaption::TextLeftFix))
      .Property("Text", Field(&TVellFormCaption::Text))
      .Property("Height", Field(&TVellFormCaption::Height));
  // The client's colour is a plain member written through ColorField, whereas the caption and the
  // border take theirs through a setter.
  RegisterClass("TVellFormClient", "")
      .Property("ColorBkgr", ColorField(&TVellFormClient::ColorBkgr))
      .Property("ImgBkgr", prop::PngAssign(&TVellFormClient::SetImgBkgr))
      .Object("ImgSplit", prop::Object(&TVellFormClient::ImgSplit));
  RegisterClass("TVellFormBorder", "")
      .Property("ColorBkgr", prop::Color(&TVellFormBorder::SetColorBkgr))
      .Property("ImgBkgr", prop::PngAssign(&TVellFormBorder::SetImgBkgr))
      .Property("Left", Field(&TVellFormBorder::Left))
      .Property("Top", Field(&TVellFormBorder::Top))
      .Property("Right", Field(&TVellFormBorder::Right))
      .Property("Bottom", Field(&TVellFormBorder::Bottom))
      .Property("ShowNotDWM", Field(&TVellFormBorder::ShowNotDWM));
  RegisterClass("TVellFormSkin", "").Property("Active", Field(&TVellFormSkin::Active));
}

void RegisterResource() {
  using R = TVellNcResource;
  using E = TVellNcBtnEnum;
  // Has a factory, so a form resource can create it as a component. The buttons are found by id
  // through ButtonOf; the caption, client, border and layer records each have an accessor of their
  // own.
  RegisterClass("TVellNcResource", "TComponent", classlib::FactoryOf<R>())
      .Object("FormLogo", ButtonOf(E::vnbLogo))
      .Object("BtnCustom1", ButtonOf(E::vnbCustom1))
      .Object("BtnSkin", ButtonOf(E::vnbSkin))
      .Object("BtnMenu", ButtonOf(E::vnbMenu))
      .Object("BtnMinimize", ButtonOf(E::vnbMinimize))
      .Object("BtnMaximize", ButtonOf(E::vnbMaximize))
      .Object("BtnClose", ButtonOf(E::vnbClose))
      .Property("BtnTopFix", Field(&R::BtnTopFix))
      .Property("BtnRightFix", Field(&R::BtnRightFix))
      .Object("FormCaption", prop::Object(&R::FormCaption))
      .Object("FormClient", prop::Object(&R::FormClient))
      .Object("FormBorder", prop::Object(&R::FormBorder))
      .Property("ShowHint", Field(&R::ShowHint))
      .Object("LayerSkin", prop::Object(&R::LayerSkin));
}

void RegisterPainters() {
  using P = TVellCoustomPaintor;
  // Carries the properties both painters share and has no factory itself. Resource is a reference
  // to another component, not a nested object, so it is set through SetResource.
  RegisterClass("TVellCoustomPaintor", "TComponent")
      .Property("Resource", prop::Ref(&P::SetResource))
      .Property("OnButtonClick", prop::Event(&P::OnButtonClick))
      .Property("OnAfterDrawBtn", prop::Event(&P::OnAfterDrawBtn))
      .Property("ShowClient", Field(&P::ShowClient));
  // Resizeable, ShowBtns, ShowCaption, ShowBorder and FixSize are members of the common base but
  // are published only here. TVellMsgBox chooses its buttons and fixed size in its constructor,
  // and a form resource has no property to change them.
  RegisterClass("TVellNcPaintor", "TVellCoustomPaintor", classlib::FactoryOf<TVellNcPaintor>())
      .Property("Resizeable", prop::Bool(&P::SetResizeable))
      .Property("ShowBtns", prop::Set(&P::SetShowBtns, kBtnNames))
      .Property("ShowCaption", Field(&P::ShowCaption))
      .Property("ShowBorder", Field(&P::ShowBorder))
      .Object("FixSize", prop::Object(&P::FixSize));
  using M = TVellMsgBox;
  // The names must stay as spelled, ButonStateCount included, because form resources refer to
  // them. Three of the twelve captions are published; the rest can be set from code through
  // ButtonCaptions. ImgMsg has to be assigned before Loaded, which cuts the icons from it.
  RegisterClass("TVellMsgBox", "TVellCoustomPaintor", classlib::FactoryOf<M>())
      .Object("FontMsg", prop::Object(&M::FontMsg))
      .Object("FontBtn", prop::Object(&M::FontBtn))
      .Property("ImgBtn", prop::PngAssign(&M::SetImgBtn))
      .Property("ImgMsg", prop::PngAssign(&M::SetImgMsg))
      .Property("ButonStateCount", Field(&M::ButonStateCount))
      .Property("BtnCaptionYes", prop::Text(&M::SetBtnCaptionYes))
      .Property("BtnCaptionNo", prop::Text(&M::SetBtnCaptionNo))
      .Property("BtnCaptionOk", prop::Text(&M::SetBtnCaptionOk));
}

}  // namespace

// Has to run before a form resource naming these classes is loaded. Within each group a parent is
// registered ahead of the classes that name it, an order to keep when adding one.
void RegisterNcClasses() {
  RegisterRecords();
  RegisterResource();
  RegisterPainters();
}

}  // namespace vt::skin
