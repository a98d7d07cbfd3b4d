/*
 * Fills the class registry so that a form resource can name a skin class and set its published
 * properties. Each registration ties property names to setters, getters or events of the C++ class
 * through the prop adapters. One entry point runs the padding and popup menu registrations found
 * here, then those of the skinned form and the non-client painter.
 */
#include "ui/skin/skin_classes.h"

#include "classlib/class_registry.h"
#include "classlib/property_setters.h"
#include "ui/skin/popup_menu.h"

namespace vt::skin {

namespace prop = classlib::prop;
using classlib::RegisterClass;

namespace {

void RegisterPadding() {
  // No factory is passed, unlike for the popup menu.
  RegisterClass("TVellPadding", "")
      .Property("Left", prop::Int(&TVellPadding::SetLeft))
      .Property("Top", prop::Int(&TVellPadding::SetTop))
      .Property("Right", prop::Int(&TVellPadding::SetRight))
      .Property("Bottom", prop::Int(&TVellPadding::SetBottom));
}

void RegisterPopupMenu() {
  using M = TVellPopupMenu;
  // These strings are matched against form resources, so each must keep its exact spelling;
  // changing one cuts off the forms that use it.
  RegisterClass("TVellPopupMenu", "TPopupMenu", classlib::FactoryOf<M>())
      .Property("Alpha", prop::Int(&M::SetAlpha))
      .Property("AlphaWidth", prop::Int(&M::SetAlphaWidth))
      .Property("MenuBarWidth", prop::Int(&M::SetMenuBarWidth))
      .Object("FontNormal", prop::Object(&M::FontNormal))
      .Object("FontOver", prop::Object(&M::FontOver))
      .Object("FontDown", prop::Object(&M::FontDown))
      .Object("FontDisable", prop::Object(&M::FontDisable))
      .Object("FontSelect", prop::Object(&M::FontSelect))
      .Property("ImgBack", prop::PngAssign(&M::SetImgBack))
      .Object("ImgSplit", prop::Object(&M::ImgSplit))
      .Property("ImgItem", prop::PngAssign(&M::SetImgItem))
      .Property("ImgBtnUpDown", prop::PngAssign(&M::SetImgBtnUpDown))
      .Object("ItemSplit", prop::Object(&M::ItemSplit))
      .Property("ItemHeight", prop::Int(&M::SetItemHeight))
      .Property("ItemStateCount", prop::Int(&M::SetItemStateCount))
      .Property("ImgLine", prop::PngAssign(&M::SetImgLine))
      .Property("MinWidth", prop::Int(&M::SetMinWidth))
      .Property("ImgSubArrow", prop::PngAssign(&M::SetImgSubArrow))
      .Property("SubArrowStateCount", prop::Int(&M::SetSubArrowStateCount))
      .Property("ImgCheck", prop::PngAssign(&M::SetImgCheck))
      .Property("ImgRadio", prop::PngAssign(&M::SetImgRadio))
      .Property("HaveBar", prop::Bool(&M::SetHaveBar))
      .Property("ImgBar", prop::PngAssign(&M::SetImgBar))
      .Property("ImgBarLogo", prop::PngAssign(&M::SetImgBarLogo))
      .Property("ImgBarCaption", prop::PngAssign(&M::SetImgBarCaption))
      .Property("ImageList", prop::Ref(&M::SetImageList))
      .Property("OnBeforPopup", prop::Event(&M::OnBeforPopup))
      .Property("OnMenuClose", prop::Event(&M::OnMenuClose));
}

}  // namespace

// Nothing here guards against a second call, so repeating it is harmless only while RegisterClass
// and the two delegated functions accept names already registered.
void RegisterSkinClasses() {
  RegisterPadding();
  RegisterPopupMenu();
  RegisterVellFormClasses();
  RegisterNcClasses();
}

}  // namespace vt::skin
