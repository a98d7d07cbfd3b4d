/*
 * Builds the About window from its form resource and fills it in two stages. The constructor
 * publishes the event handlers by name and loads the form; FormCreate then finds the parts by name
 * and reads the program's version. FormShow puts the language's texts and fonts on the parts
 * before it writes the version text. The two links share OpenLink, which passes a failure to
 * TellFault.
 */
#include "app/about_window.h"

#include "app/apply_language.h"
#include "app/direct_language.h"
#include "app/general_routines.h"
#include "app/language.h"
#include "app/maker_pages.h"
#include "classlib/class_registry.h"
#include "ui/direct/direct_classes.h"

namespace vt::app {

namespace {

template <class T>
T* Part(classlib::TComponent& root, const char16_t* name) {
  // A missing name and a part of another class both give null here, so both end in the exception.
  auto* found = dynamic_cast<T*>(root.FindComponent(name));
  if (!found) throw classlib::Error("The About window's form resource lacks " + base::ToUtf8(name));
  return found;
}

}  // namespace

base::String SupportMailAddress() {
  return u"support@velltarvik.invalid";
}

// The direct classes are registered as well, since the parts FormCreate looks up belong to them.
void RegisterAboutWindowClasses() {
  direct::RegisterDirectClasses();
  classlib::RegisterClass("TFrmTKAbout", "TForm");
}

TFrmTKAbout::TFrmTKAbout(classlib::TComponent* owner) : TForm(owner) {
  using classlib::TNotifyEvent;
  using classlib::TObject;
  // Published ahead of InitFromResource, so that the handler names exist when the form is loaded.
  PublishMethod<TNotifyEvent>("FormCreate", [this](TObject*) { FormCreate(); });
  PublishMethod<TNotifyEvent>("FormShow", [this](TObject*) { FormShow(); });
  PublishMethod<TNotifyEvent>("lblsupportclick",
                              [this](TObject*) { OpenLink(u"mailto:" + SupportMailAddress()); });
  PublishMethod<TNotifyEvent>("lblwebclick", [this](TObject*) { OpenLink(HomePage()); });
  PublishMethod<TNotifyEvent>("btnokClick", [this](TObject*) { Close(); });
  InitFromResource("forms/about.form");
}

void TFrmTKAbout::OpenLink(const base::String& address) {
  // A failure can show at once, in the returned result, or later, through the TellFault handed
  // over here. Only the immediate one is told below, and TellFault may be empty.
  const TActionResult result = OpenURL(Handle(), address, TellFault);
  if (result.Fault != TActionFault::kNone && TellFault) TellFault(result);
}

// Part throws at the first part it cannot find, so once this returns all nine pointers are set.
// FormShow and ApplyLanguage use theirs without a test.
void TFrmTKAbout::FormCreate() {
  VellDirectForm1 = Part<direct::TVellDirectForm>(*this, u"VellDirectForm1");
  lblver = Part<direct::TVellDirectLabel>(*this, u"lblver");
  lblverinfo = Part<direct::TVellDirectLabel>(*this, u"lblverinfo");
  lblemail = Part<direct::TVellDirectLabel>(*this, u"lblemail");
  lblsupport = Part<direct::TVellDirectLabel>(*this, u"lblsupport");
  lblhome = Part<direct::TVellDirectLabel>(*this, u"lblhome");
  lblweb = Part<direct::TVellDirectLabel>(*this, u"lblweb");
  lblthank = Part<direct::TVellDirectLabel>(*this, u"lblthank");
  lbl = Part<direct::TVellDirectLabel>(*this, u"lbl");
  GetFileVersionFixedInfo(u"/proc/self/exe", version_);
}

void TFrmTKAbout::FormShow() {
  ApplyLanguage();
  // Has to follow ApplyLanguage, which sets the caption of every direct label, this one included,
  // and would overwrite the version.
  lblverinfo->SetCaption(VersionText(version_));
}

void TFrmTKAbout::ApplyLanguage() {
  classlib::TFont& font = *Font();
  font.SetCharset(GetLangCharset());
  font.SetName(GetLangFontName());
  font.SetSize(GetLangFontSize());
  const base::String form_name = Name();
  // Keys are the form's name, a dot, the label's name where there is one, and "caption". The
  // caption now shown is passed as the fallback.
  VellDirectForm1->SetCaption(
      ReadLangString(u"Translation", form_name + u".caption", VellDirectForm1->Caption()));
  VellDirectForm1->SetBtnMinHint(ReadLangString(u"GUI", u"ButtonMinimize", u"Minimize"));
  VellDirectForm1->SetBtnMaxHint(ReadLangString(u"GUI", u"ButtonMaximize", u"Maximize"));
  VellDirectForm1->SetBtnCloseHint(ReadLangString(u"GUI", u"ButtonClose", u"Close"));
  VellDirectForm1->SetBtnRestoreHint(ReadLangString(u"GUI", u"ButtonRestore", u"Restore"));
  VellDirectForm1->SetBtnMenuHint(ReadLangString(u"GUI", u"ButtonMenu", u"Menu"));
  CopyFontBasics(*VellDirectForm1->CaptionFont(), font);
  VellDirectForm1->UpdateCaption();
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* label = dynamic_cast<direct::TVellDirectLabel*>(Components(i));
    if (!label) continue;
    std::unique_ptr<ILanguageControl> texts = DirectLanguageControl(label);
    // The thanks paragraph keeps the fonts it was made with; its words follow the language.
    if (label->Name() != u"lbl")
      for (classlib::TFont* f : texts->LanguageFonts()) CopyFontBasics(*f, font);
    texts->SetLanguageCaption(ReadLangString(
        u"Translation", form_name + u"." + label->Name() + u".caption", texts->LanguageCaption()));
    // Called last, once both fonts and caption are set, so that the label is drawn with the two
    // together.
    texts->LanguageChanged();
  }
}

}  // namespace vt::app
