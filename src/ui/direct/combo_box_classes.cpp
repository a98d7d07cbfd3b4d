// The combo box as form resources name it.
#include "classlib/class_registry.h"
#include "classlib/property_setters.h"
#include "ui/direct/combo_box.h"
#include "ui/direct/scroll_bar_res.h"
#include "ui/skin/popup_menu.h"

namespace vt::direct {

namespace prop = classlib::prop;

namespace {

// Binds the skin pictures and the split paddings. The strings are what form resources are matched
// against, so their uneven spelling, as in Imgitem and itemsplit, has to stay.
void RegisterComboImages(classlib::TClassInfo& c) {
  using C = TVellDirectCombobox;
  // The pictures go through setters that copy them. The paddings are registered by getter instead:
  // the box owns these objects from construction, and a resource fills them in place.
  c.Property("ImgBox", prop::PngAssign(&C::SetImgBox))
      .Property("ImgForm", prop::PngAssign(&C::SetImgForm))
      .Property("ImgEditInput", prop::PngAssign(&C::SetImgEditInput))
      .Property("ImgBtn", prop::PngAssign(&C::SetImgBtn))
      .Property("ImgExtraBtn", prop::PngAssign(&C::SetImgExtraBtn))
      .Property("Imgitem", prop::PngAssign(&C::SetImgitem))
      .Property("ImgCheck", prop::PngAssign(&C::SetImgCheck))
      .Object("Boxsplit", prop::Object(&C::Boxsplit))
      .Object("Formsplit", prop::Object(&C::Formsplit))
      .Object("itemsplit", prop::Object(&C::itemsplit));
}

// Binds the text colours and the edit's selection colour.
void RegisterComboColours(classlib::TClassInfo& c) {
  using C = TVellDirectCombobox;
  // The font colours are public fields written directly, with no repaint; the painting reads them
  // each time it draws. EditSelColor is private and so goes through its setter.
  c.Property("FontColorNormal", prop::ColorField(&C::FontColorNormal))
      .Property("FontColorOver", prop::ColorField(&C::FontColorOver))
      .Property("FontColorDown", prop::ColorField(&C::FontColorDown))
      .Property("FontColorDisable", prop::ColorField(&C::FontColorDisable))
      .Property("FontItemColorNormal", prop::ColorField(&C::FontItemColorNormal))
      .Property("FontItemColorOver", prop::ColorField(&C::FontItemColorOver))
      .Property("FontItemColorDown", prop::ColorField(&C::FontItemColorDown))
      .Property("FontItemColorDisable", prop::ColorField(&C::FontItemColorDisable))
      .Property("EditSelColor", prop::Color(&C::SetEditSelColor));
}

// Binds handlers to the public event members. An event left out of a resource stays empty, so code
// that raises one tests it first, as MouseUp does.
void RegisterComboEvents(classlib::TClassInfo& c) {
  using C = TVellDirectCombobox;
  c.Property("OnbtnClick", prop::Event(&C::OnbtnClick))
      .Property("OnItemClick", prop::Event(&C::OnItemClick))
      .Property("OnItemCheck", prop::Event(&C::OnItemCheck))
      .Property("OnChange", prop::Event(&C::OnChange))
      .Property("OnExtraBtnClick", prop::Event(&C::OnExtraBtnClick))
      .Property("OnGetFocus", prop::Event(&C::OnGetFocus))
      .Property("OnLostFocus", prop::Event(&C::OnLostFocus))
      .Property("OnEditkeyUp", prop::Event(&C::OnEditkeyUp))
      .Property("OnKeyPress", prop::Event(&C::OnKeyPress));
}

}  // namespace

// Registers the class under its resource name, with its base class named so that the base's
// properties apply too.
void RegisterComboboxClass() {
  using C = TVellDirectCombobox;
  // Setters may run in any order before Loaded: Redraw returns early, and LayOutExtraButton finds
  // no frames and leaves kNoRect. Loaded then does the real layout from the final values. An
  // exception is index, which can only select an item already in the list. c must remain a
  // reference, so that the registrations below reach the registered class and not a copy.
  auto& c = classlib::RegisterClass("TVellDirectCombobox", "TVellDirectParentControl",
                                    classlib::FactoryOf<C>())
                .Property("index", prop::Int(&C::SetIndex))
                .Property("AlphaWidth", prop::Int(&C::SetAlphaWidth))
                .Property("EditMenu", prop::Ref(&C::SetEditMenu))
                .Property("ShowCheckBox", prop::Bool(&C::SetShowCheckBox))
                .Property("ShowitemCount", prop::Int(&C::SetShowitemCount))
                .Property("OutWidth", prop::Int(&C::SetOutWidth))
                .Property("BtnOffSet", prop::Int(&C::SetBtnOffSet))
                .Property("BoxStateCount", prop::Int(&C::SetBoxStateCount))
                .Property("ExtraBtn", prop::Bool(&C::SetExtraBtn))
                .Property("ExtraBtnLeft", prop::Bool(&C::SetExtraBtnLeft))
                .Property("ExtraBtnHint", prop::Text(&C::SetExtraBtnHint))
                .Property("BtnStateCount", prop::Int(&C::SetBtnStateCount))
                .Property("CanInput", prop::Bool(&C::SetCanInput))
                .Property("ImgIndex", prop::Int(&C::SetImgIndex))
                .Property("ItemStateCount", prop::Int(&C::SetItemStateCount))
                .Property("CheckStateCount", prop::Int(&C::SetCheckStateCount))
                .Property("Imagelist", prop::Ref(&C::SetImagelist))
                .Property("VerScrollRes", prop::Ref(&C::SetVerScrollRes));
  // The box's Alpha is the drop-down's constant alpha; it stands in for the base's.
  c.Property("Alpha", prop::Int(&C::SetAlpha));
  // These add to the same class entry; they are split by kind only, and their order does not
  // matter.
  RegisterComboImages(c);
  RegisterComboColours(c);
  RegisterComboEvents(c);
}

}  // namespace vt::direct
