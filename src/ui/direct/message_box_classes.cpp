// The layered message box as form resources name it.
#include "classlib/class_registry.h"
#include "classlib/property_setters.h"
#include "ui/direct/message_box.h"

namespace vt::direct {

namespace prop = classlib::prop;

// Must run before a form resource that names this class is loaded. The strings are the names used
// in such resources, so renaming one here breaks the forms that hold it, while the C++ setters can
// be renamed freely.
void RegisterMessageBoxClass() {
  using M = TVellMessageBox;
  // Simple values and images go through setters. The fonts, the padding and the picture are
  // reached through getters instead, so a resource fills in the objects that the constructor made.
  // The strips for messages, buttons and the close button take effect when `Loaded` cuts them.
  classlib::RegisterClass("TVellMessageBox", "TComponent", classlib::FactoryOf<M>())
      .Property("Alpha", prop::Int(&M::SetAlpha))
      .Property("AlphaWidth", prop::Int(&M::SetAlphaWidth))
      .Property("MsgRowCount", prop::Int(&M::SetMsgRowCount))
      .Property("CaptionHeight", prop::Int(&M::SetCaptionHeight))
      .Property("BtnCloseLeft", prop::Int(&M::SetBtnCloseLeft))
      .Object("FontTitle", prop::Object(&M::FontTitle))
      .Object("FontMsg", prop::Object(&M::FontMsg))
      .Object("FontBtn", prop::Object(&M::FontBtn))
      .Object("FormSplit", prop::Object(&M::FormSplit))
      .Property("ImgForm", prop::PngAssign(&M::SetImgForm))
      .Property("ImgShadow", prop::PngAssign(&M::SetImgShadow))
      .Property("ImgClose", prop::PngAssign(&M::SetImgClose))
      .Property("ImgLogo", prop::PngAssign(&M::SetImgLogo))
      .Property("ImgBtn", prop::PngAssign(&M::SetImgBtn))
      .Property("ImgMsg", prop::PngAssign(&M::SetImgMsg))
      .Property("ImgCustom", prop::PngAssign(&M::SetImgCustom))
      .Property("BtnCloseHint", prop::Text(&M::SetBtnCloseHint))
      .Property("BtnCaptionYes", prop::Text(&M::SetBtnCaptionYes))
      .Property("BtnCaptionNo", prop::Text(&M::SetBtnCaptionNo))
      .Property("BtnCaptionOk", prop::Text(&M::SetBtnCaptionOk))
      .Property("SkinColor", prop::Color(&M::SetSkinColor))
      .Property("Pic", prop::Picture(&M::Pic));
}

}  // namespace vt::direct
