/*
 * Ties the class and property names in form resources to factories and setters, so that a form can
 * be built from its description. RegisterDirectClasses runs the groups in turn: skin classes,
 * bases, form, then the controls. In a group, RegisterClass takes a name, the parent's name and a
 * factory, and the properties are chained to the entry it returns. Property entries carry a setter
 * or an event member, Object entries a getter for a part that the control holds. The strings
 * belong to the resources, so renaming a C++ member must leave them as they are.
 */
#include "ui/direct/direct_classes.h"

#include "classlib/class_registry.h"
#include "classlib/property_setters.h"
#include "ui/direct/combo_box.h"
#include "ui/direct/direct_button.h"
#include "ui/direct/direct_edit.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/direct_image.h"
#include "ui/direct/direct_label.h"
#include "ui/direct/direct_panel.h"
#include "ui/direct/direct_std_button.h"
#include "ui/direct/list_box_control.h"
#include "ui/direct/message_box.h"
#include "ui/skin/popup_menu.h"
#include "ui/skin/skin_classes.h"

namespace vt::direct {

namespace prop = classlib::prop;
using classlib::FactoryOf;
using classlib::RegisterClass;

namespace {

// TVellDirectControl and TVellDirectParentControl are named as parents by later entries. Their
// Onclick, and the Alpha of the second, are published here and not repeated for the buttons,
// labels, image and panel.
void RegisterBases() {
  using C = TVellDirectControl;
  RegisterClass("TVellDirectControl", "TGraphicControl", FactoryOf<C>())
      .Property("Onclick", prop::Event(&C::Onclick));
  using P = TVellDirectParentControl;
  RegisterClass("TVellDirectParentControl", "TCustomControl", FactoryOf<P>())
      .Property("Alpha", prop::Int(&P::SetAlpha))
      .Property("Onclick", prop::Event(&P::Onclick));
  using F = TVellDirectFrameControl;
  // SetAlpha of a frame has no test for loading: once the frame has its direct form, a value that
  // differs from the old one redraws it at once.
  RegisterClass("TVellDirectFrameControl", "TForm", FactoryOf<F>())
      .Property("Alpha", prop::Int(&F::SetAlpha));
  using B = TVDFButton;
  // A picture the resource leaves out stays the empty PNG made by the constructor, and the button
  // then draws nothing in that state.
  RegisterClass("TVDFButton", "TVellDirectControl", FactoryOf<B>())
      .Property("BtnNormal", prop::PngAssign(&B::SetBtnNormal))
      .Property("BtnOver", prop::PngAssign(&B::SetBtnOver))
      .Property("BtnDown", prop::PngAssign(&B::SetBtnDown))
      .Property("BtnBack", prop::PngAssign(&B::SetBtnBack));
}

// Adds to the entry that RegisterForm has just made. The reference matters: with a copy, the
// pictures would never reach the registered class.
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

// Events are bound to the data members themselves, with no setter between. OnBackGroundPaint is
// called by DrawChildren for each child it does not draw itself, so its handler must expect
// controls of different classes, hidden ones included.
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

// The name lists of FormBtns and FormState are tied to the enumerators by position alone. A new
// enumerator needs its name at the same place in the list, or the names after it would select the
// wrong value.
void RegisterForm() {
  using D = TVellDirectForm;
  // Kept as a reference so that the two calls after the chain extend this same entry.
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

// The lists for Layout and BtnStatus follow the order of TVellLayout and TVellBtnStatus:
// vlGlphyTop is second in both, so it stands for 1. Setters such as those for the fixes, the
// justification and the layout only store their value, so a change at run time shows with the next
// drawing. A loaded BtnStatus lasts only if it is a selection, since drawing works the others out
// again.
void RegisterButton() {
  using B = TVellDirectButton;
  // The strip is cut with the count and the split in force at that moment. After loading,
  // BtnStateCount has to be set before ImgBtn, because setting the count alone cuts nothing.
  RegisterClass("TVellDirectButton", "TVellDirectControl", FactoryOf<B>())
      .Property("ImgBtn", prop::PngAssign(&B::SetImgBtn))
      .Property("RightLimite", prop::Int(&B::SetRightLimite))
      .Property("BtnStateCount", prop::Int(&B::SetBtnStateCount))
      .Object("BtnSplit", prop::Object(&B::BtnSplit))
      .Property("Caption", prop::Text(&B::SetCaption))
      .Property("Graph", prop::PngAssign(&B::SetGraph))
      .Property("Imagelist", prop::Ref(&B::SetImagelist))
      .Property("Imgindex", prop::Int(&B::SetImgindex))
      .Property("Layout", prop::Enum(&B::SetLayout, {"vlGlphyLeft", "vlGlphyTop", "vlGlphyRight",
                                                     "vlGlphyBottom"}))
      .Property("ButtonTab", prop::Bool(&B::SetButtonTab))
      .Property("GroupIndex", prop::Int(&B::SetGroupIndex))
      .Property("GraphTopFix", prop::Int(&B::SetGraphTopFix))
      .Property("GraphLeftFix", prop::Int(&B::SetGraphLeftFix))
      .Property("CaptionTopFix", prop::Int(&B::SetCaptionTopFix))
      .Property("CaptionLeftFix", prop::Int(&B::SetCaptionLeftFix))
      .Property("JustCaptionLeft", prop::Bool(&B::SetJustCaptionLeft))
      .Property("RightJustify", prop::Bool(&B::SetRightJustify))
      .Property("CenterJustify", prop::Bool(&B::SetCenterJustify))
      .Property("BtnStatus", prop::Enum(&B::SetBtnStatus, {"bsNormal", "bsOver", "bsDown",
                                                           "bsDisable", "bsSelect", "bsFocus"}))
      .Object("FontNormal", prop::Object(&B::FontNormal))
      .Object("FontOver", prop::Object(&B::FontOver))
      .Object("FontDown", prop::Object(&B::FontDown))
      .Object("FontDisable", prop::Object(&B::FontDisable))
      .Object("FontSelect", prop::Object(&B::FontSelect))
      .Object("FontFocus", prop::Object(&B::FontFocus))
      .Property("OnSelect", prop::Event(&B::OnSelect));
}

// The normal font is not among the label's own entries; only the fonts for the mouse over and down
// are listed beside SupportMouseOverDown.
void RegisterLabels() {
  using L = TVellDirectLabel;
  // The alignment names run left, right, center. Sorting them into the more usual left, center,
  // right would swap the last two values.
  RegisterClass("TVellDirectLabel", "TVellDirectControl", FactoryOf<L>())
      .Property("Alignment",
                prop::Enum(&L::SetAlignment, {"taLeftJustify", "taRightJustify", "taCenter"}))
      .Property("SupportMouseOverDown", prop::Bool(&L::SetSupportMouseOverDown))
      .Object("FontOver", prop::Object(&L::FontOver))
      .Object("FontDown", prop::Object(&L::FontDown))
      .Property("Caption", prop::Text(&L::SetCaption))
      .Property("Graph", prop::PngAssign(&L::SetGraph))
      .Property("WordBreak", prop::Bool(&L::SetWordBreak));
  // Adds no properties of its own; the entry is needed so that a resource can create the class by
  // name.
  RegisterClass("TVellDirectColorLabel", "TVellDirectControl", FactoryOf<TVellDirectColorLabel>());
}

// The panel descends from the windowed base, so Alpha and Onclick are not listed again. ImgSplit
// is reached through its getter: values go into the object the panel already has, and the object
// itself is not replaced.
void RegisterPanel() {
  using P = TVellDirectPanel;
  RegisterClass("TVellDirectPanel", "TVellDirectParentControl", FactoryOf<P>())
      .Property("ImgBack", prop::PngAssign(&P::SetImgBack))
      .Object("ImgSplit", prop::Object(&P::ImgSplit));
}

// Shares many property names with TVellDirectButton but stands on the windowed base. It has no
// icon, layout or group entries, and no FontSelect, so a resource written for one button cannot
// simply be given the class name of the other.
void RegisterStdButton() {
  using B = TVellDirectStdButton;
  RegisterClass("TVellDirectStdButton", "TVellDirectParentControl", FactoryOf<B>())
      .Property("ImgBtn", prop::PngAssign(&B::SetImgBtn))
      .Property("AutoSizeFix", prop::Bool(&B::SetAutoSizeFix))
      .Property("BtnStateCount", prop::Int(&B::SetBtnStateCount))
      .Object("BtnSplit", prop::Object(&B::BtnSplit))
      .Property("Caption", prop::Text(&B::SetCaption))
      .Property("CaptionTopFix", prop::Int(&B::SetCaptionTopFix))
      .Property("CaptionLeftFix", prop::Int(&B::SetCaptionLeftFix))
      .Object("FontNormal", prop::Object(&B::FontNormal))
      .Object("FontOver", prop::Object(&B::FontOver))
      .Object("FontDown", prop::Object(&B::FontDown))
      .Object("FontDisable", prop::Object(&B::FontDisable))
      .Object("FontFocus", prop::Object(&B::FontFocus));
}

// The names imgcount and imgindex are in lower case here, as are the setters behind them;
// TVellDirectButton spells its own property Imgindex.
void RegisterImage() {
  using I = TVellDirectImage;
  RegisterClass("TVellDirectImage", "TVellDirectControl", FactoryOf<I>())
      .Property("Fade", prop::Bool(&I::SetFade))
      .Property("Image", prop::PngAssign(&I::SetImage))
      .Property("imgcount", prop::Int(&I::Setimgcount))
      .Property("imgindex", prop::Int(&I::Setimgindex))
      .Property("OnAfterDrawPaint", prop::Event(&I::OnAfterDrawPaint));
}

}  // namespace

// Has to run before a form resource that uses these classes is read.
void RegisterDirectClasses() {
  skin::RegisterSkinClasses();
  // The bases come ahead of the controls that name them as parent. Keep this order when adding a
  // group.
  RegisterBases();
  RegisterForm();
  RegisterButton();
  RegisterLabels();
  RegisterPanel();
  RegisterStdButton();
  RegisterImage();
  // From here on the classes bring their own registration functions, so their properties are not
  // to be looked for in the groups above.
  RegisterEditClass();
  RegisterComboboxClass();
  RegisterListBoxClasses();
  RegisterMessageBoxClass();
}

}  // namespace vt::direct
