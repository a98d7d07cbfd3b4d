// The direct edit as form resources name it.
#include "classlib/class_registry.h"
#include "classlib/property_setters.h"
#include "ui/direct/direct_edit.h"
#include "ui/skin/popup_menu.h"

namespace vt::direct {

namespace prop = classlib::prop;

// The names here are lookup keys for form resources, so their exact spelling and letter case
// (Boxoffset, Imgx1 beside ImgX2, OnkeyPress) must stay as the resources write them. The second
// name given to RegisterClass is the class whose Loaded the edit calls first, so the two have to
// change together.
void RegisterEditClass() {
  using E = TVellDirectEdit;
  // The prop:: wrapper fixes the kind of value an entry accepts, and it must match the parameter
  // of the setter behind it. Events differ from the rest: they name the handler member itself,
  // with no setter between.
  classlib::RegisterClass("TVellDirectEdit", "TVellDirectParentControl", classlib::FactoryOf<E>())
      .Property("Text", prop::Text(&E::SetText))
      .Property("SelColor", prop::Color(&E::SetSelColor))
      .Property("Boxoffset", prop::Int(&E::SetBoxoffset))
      .Property("ImgEdit", prop::PngAssign(&E::SetImgEdit))
      .Property("ImgInput", prop::PngAssign(&E::SetImgInput))
      .Property("ImgPassWord", prop::PngAssign(&E::SetImgPassWord))
      .Property("PasswordChar", prop::Char(&E::SetPasswordChar))
      .Property("ImageList", prop::Ref(&E::SetImageList))
      .Property("Imgindex", prop::Int(&E::SetImgindex))
      .Property("Imgx1", prop::Int(&E::SetImgx1))
      .Property("ImgX2", prop::Int(&E::SetImgX2))
      .Property("OnlyRead", prop::Bool(&E::SetOnlyRead))
      .Property("OnlyNumber", prop::Bool(&E::SetOnlyNumber))
      .Property("EditStateCount", prop::Int(&E::SetEditStateCount))
      .Property("MaxLength", prop::Int(&E::SetMaxLength))
      .Property("PopupMenu", prop::Ref(&E::SetPopupMenu))
      .Property("OutWidth", prop::Int(&E::SetOutWidth))
      .Property("OnChange", prop::Event(&E::OnChange))
      .Property("OnGetFocus", prop::Event(&E::OnGetFocus))
      .Property("OnkeyPress", prop::Event(&E::OnkeyPress))
      .Property("OnKeyUp", prop::Event(&E::OnKeyUp))
      .Property("OnLostFocus", prop::Event(&E::OnLostFocus));
}

}  // namespace vt::direct
