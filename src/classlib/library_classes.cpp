// The class library's own classes and their published properties, as form resources use them.
#include "classlib/application.h"
#include "classlib/class_registry.h"
#include "classlib/form.h"
#include "classlib/graphic_control.h"
#include "classlib/image_list.h"
#include "classlib/property_setters.h"
#include "classlib/timer.h"

namespace vt::classlib {

namespace {

// Takes the tag as intptr_t, so on a 64-bit build a pointer-sized value passes through whole.
void SetComponentTag(TComponent& c, intptr_t tag) {
  c.SetTag(tag);
}

// TComponent names no parent, so the ancestor chains of the controls, the menu, the timer and the
// image list end here. Tag has a lambda of its own instead of a prop helper: it narrows the
// TPersistent to a TComponent, converts the value to intptr_t and needs nothing from the load
// context.
void RegisterComponent() {
  RegisterClass("TComponent", "")
      .Property("Tag", [](TPersistent& o, const TPropValue& v, TLoadContext&) {
        SetComponentTag(PropertyTarget<TComponent>(o), ToIntegerOf<intptr_t>(v));
      });
}

// A font is part of a control and not a component, so it has no parent and no factory; form data
// reaches it through the Font object that TControl publishes. Style is a set, so one value can
// combine names, such as fsBold with fsItalic.
void RegisterFont() {
  RegisterClass("TFont", "")
      .Property("Name", prop::Text(&TFont::SetName))
      .Property("Size", prop::Int(&TFont::SetSize))
      .Property("Height", prop::Int(&TFont::SetHeight))
      .Property("Color", prop::Color(&TFont::SetColor))
      .Property("Charset", prop::Int(&TFont::SetCharset))
      .Property("Style",
                prop::Set(&TFont::SetStyle, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}));
}

// Goes from the base down, so that each class comes after the parent it names. The menu is the one
// class here with a factory; the others are registered as bases only.
void RegisterControls() {
  // The enum and set helpers get names but no numbers, so a name's place in its list is what ties
  // it to a value: alNone is entry 0 and alClient entry 5. Keep the lists in the order of the
  // enums behind the setters. Font is given as an accessor, not a setter, because the properties
  // below it are applied to the control's own font.
  RegisterClass("TControl", "TComponent")
      .Property("Left", prop::Int(&TControl::SetLeft))
      .Property("Top", prop::Int(&TControl::SetTop))
      .Property("Width", prop::Int(&TControl::SetWidth))
      .Property("Height", prop::Int(&TControl::SetHeight))
      .Property("ClientWidth", prop::Int(&TControl::SetClientWidth))
      .Property("ClientHeight", prop::Int(&TControl::SetClientHeight))
      .Property("Align", prop::Enum(&TControl::SetAlign, {"alNone", "alTop", "alBottom", "alLeft",
                                                          "alRight", "alClient", "alCustom"}))
      .Property("Anchors",
                prop::Set(&TControl::SetAnchors, {"akLeft", "akTop", "akRight", "akBottom"}))
      .Property("AutoSize", prop::Bool(&TControl::SetAutoSize))
      .Property("Visible", prop::Bool(&TControl::SetVisible))
      .Property("Enabled", prop::Bool(&TControl::SetEnabled))
      .Property("Caption", prop::Text(&TControl::SetCaption))
      .Object("Font", prop::Object(&TControl::Font))
      .Property("ParentFont", prop::Bool(&TControl::SetParentFont))
      .Property("Color", prop::Color(&TControl::SetColor))
      .Property("Hint", prop::Text(&TControl::SetHint))
      .Property("ShowHint", prop::Bool(&TControl::SetShowHint))
      .Property("ParentShowHint", prop::Bool(&TControl::SetParentShowHint))
      .Property("Cursor", prop::Cursor(&TControl::SetCursor))
      .Property("PopupMenu", prop::Ref(&TControl::SetPopupMenu))
      .Property("OnClick", prop::Event(&TControl::OnClick))
      .Property("OnDblClick", prop::Event(&TControl::OnDblClick))
      .Property("OnMouseDown", prop::Event(&TControl::OnMouseDown))
      .Property("OnMouseUp", prop::Event(&TControl::OnMouseUp))
      .Property("OnMouseMove", prop::Event(&TControl::OnMouseMove))
      .Property("OnMouseEnter", prop::Event(&TControl::OnMouseEnter))
      .Property("OnMouseLeave", prop::Event(&TControl::OnMouseLeave))
      .Property("OnMouseWheel", prop::Event(&TControl::OnMouseWheel))
      .Property("OnResize", prop::Event(&TControl::OnResize));
  // Lists just the keyboard and focus additions; position, caption, mouse events and the like come
  // from the TControl entry named as parent.
  RegisterClass("TWinControl", "TControl")
      .Property("TabStop", prop::Bool(&TWinControl::SetTabStop))
      .Property("TabOrder", prop::Int(&TWinControl::SetTabOrder))
      .Property("OnKeyDown", prop::Event(&TWinControl::OnKeyDown))
      .Property("OnKeyUp", prop::Event(&TWinControl::OnKeyUp))
      .Property("OnKeyPress", prop::Event(&TWinControl::OnKeyPress))
      .Property("OnEnter", prop::Event(&TWinControl::OnEnter))
      .Property("OnExit", prop::Event(&TWinControl::OnExit));
  // This entry and the next add no properties; they keep the chain of parent names whole for
  // classes that descend from them.
  RegisterClass("TGraphicControl", "TControl");
  RegisterClass("TCustomControl", "TWinControl");
  // Descends from TComponent directly, so it has Tag but none of the control properties. It stands
  // in form data as a component of its own, to which a control's PopupMenu refers.
  RegisterClass("TPopupMenu", "TComponent", FactoryOf<TPopupMenu>())
      .Property("OnPopup", prop::Event(&TPopupMenu::OnPopup));
}

void RegisterForms() {
  // Like TFont, a part without parent or factory, reached through the Constraints object of
  // TCustomForm.
  RegisterClass("TSizeConstraints", "")
      .Property("MinWidth", prop::Int(&TSizeConstraints::SetMinWidth))
      .Property("MinHeight", prop::Int(&TSizeConstraints::SetMinHeight))
      .Property("MaxWidth", prop::Int(&TSizeConstraints::SetMaxWidth))
      .Property("MaxHeight", prop::Int(&TSizeConstraints::SetMaxHeight));
  // The rule of place holds here too: poScreenCenter is entry 4 of Position, and a name inserted
  // ahead of it would move it to 5.
  RegisterClass("TCustomForm", "TWinControl")
      .Object("Constraints", prop::Object(&TCustomForm::Constraints))
      .Property("BorderStyle", prop::Enum(&TCustomForm::SetBorderStyle,
                                          {"bsNone", "bsSingle", "bsSizeable", "bsDialog",
                                           "bsToolWindow", "bsSizeToolWin"}))
      .Property("FormStyle", prop::Enum(&TCustomForm::SetFormStyle,
                                        {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"}))
      .Property("Position", prop::Enum(&TCustomForm::SetPosition,
                                       {"poDesigned", "poDefault", "poDefaultPosOnly",
                                        "poDefaultSizeOnly", "poScreenCenter", "poDesktopCenter",
                                        "poMainFormCenter", "poOwnerFormCenter"}))
      .Property("WindowState", prop::Enum(&TCustomForm::SetWindowState,
                                          {"wsNormal", "wsMinimized", "wsMaximized"}))
      .Property("KeyPreview", prop::Bool(&TCustomForm::SetKeyPreview))
      .Property("ActiveControl", prop::Ref(&TCustomForm::SetActiveControl))
      .Property("OnCreate", prop::Event(&TCustomForm::OnCreate))
      .Property("OnShow", prop::Event(&TCustomForm::OnShow))
      .Property("OnHide", prop::Event(&TCustomForm::OnHide))
      .Property("OnDestroy", prop::Event(&TCustomForm::OnDestroy))
      .Property("OnActivate", prop::Event(&TCustomForm::OnActivate))
      .Property("OnDeactivate", prop::Event(&TCustomForm::OnDeactivate))
      .Property("OnPaint", prop::Event(&TCustomForm::OnPaint))
      .Property("OnClose", prop::Event(&TCustomForm::OnClose))
      .Property("OnCloseQuery", prop::Event(&TCustomForm::OnCloseQuery));
  // Adds no properties to TCustomForm, only the factory that lets a plain form be created by name.
  RegisterClass("TForm", "TCustomForm", FactoryOf<TForm>());
}

void RegisterImageList() {
  // The factory hands the owner to the constructor and returns the list as a TComponent. Images
  // goes to AddImages through a PNG helper, not through a plain setter.
  RegisterClass("TImageList", "TComponent",
                [](TComponent* owner) -> TComponent* { return new TImageList(owner); })
      .Property("Width", prop::Int(&TImageList::SetWidth))
      .Property("Height", prop::Int(&TImageList::SetHeight))
      .Property("Images", prop::PngAssign(&TImageList::AddImages));
}

void RegisterTimer() {
  // OnTimer is assigned through a setter, unlike the control events, which name the event member
  // itself.
  RegisterClass("TTimer", "TComponent", FactoryOf<TTimer>())
      .Property("Enabled", prop::Bool(&TTimer::SetEnabled))
      .Property("Interval", prop::Int(&TTimer::SetInterval))
      .Property("OnTimer", prop::EventBy(&TTimer::SetOnTimer));
}

}  // namespace

// Registers parents before descendants: TComponent first, then the controls, then the forms, which
// build on TWinControl. The timer and image list need only TComponent. Keep a new class behind its
// parent.
void RegisterClassLibraryClasses() {
  RegisterComponent();
  RegisterFont();
  RegisterControls();
  RegisterForms();
  RegisterTimer();
  RegisterImageList();
}

}  // namespace vt::classlib
