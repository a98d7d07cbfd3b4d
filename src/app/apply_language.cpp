/*
 * Puts the current language on a window through the ILanguageWindow interface. The form's own font
 * is set first and then serves as the source for menus, caption, lists and controls. Each
 * component is reached either as an ILanguageControl itself or through an adapter, and
 * RebuildTexts closes the pass.
 */
#include "app/apply_language.h"

#include "app/direct_language.h"
#include "app/language.h"
#include "classlib/control.h"

namespace vt::app {

namespace {

TFrameHints FrameHints() {
  return {ReadLangString(u"GUI", u"ButtonMinimize", u"Minimize"),
          ReadLangString(u"GUI", u"ButtonMaximize", u"Maximize"),
          ReadLangString(u"GUI", u"ButtonClose", u"Close"),
          ReadLangString(u"GUI", u"ButtonRestore", u"Restore"),
          ReadLangString(u"GUI", u"ButtonMenu", u"Menu")};
}

TMessageBoxCaptions MessageBoxCaptions() {
  return {ReadLangString(u"GUI", u"ButtonYes", u"Yes"), ReadLangString(u"GUI", u"ButtonNo", u"No"),
          ReadLangString(u"GUI", u"ButtonOK", u"OK")};
}

// A button's or label's fonts, caption and hint; bold texts grow by the control's Tag.
void ApplyToControl(const base::String& form_name, const classlib::TFont& font,
                    classlib::TControl& control, ILanguageControl& texts) {
  std::vector<classlib::TFont*> fonts = texts.LanguageFonts();
  // Resets each size to the form font's before any growth below, so applying a language again does
  // not add Tag twice.
  for (classlib::TFont* f : fonts) CopyFontBasics(*f, font);
  base::String key = form_name + u"." + control.Name();
  texts.SetLanguageCaption(
      ReadLangString(u"Translation", key + u".caption", texts.LanguageCaption()));
  if (texts.TranslatesHint())
    control.SetHint(ReadLangString(u"Translation", key + u".hint", control.Hint()));
  // Bold is still the control's own style, since CopyFontBasics leaves style alone. The first font
  // decides for all of them: with size 9 and a Tag of 2, each becomes 11.
  bool bold = !fonts.empty() && fonts.front()->Style().Contains(classlib::TFontStyle::fsBold);
  if (bold)
    for (classlib::TFont* f : fonts) f->SetSize(f->Size() + static_cast<int>(control.Tag()));
  texts.LanguageChanged();
}

}  // namespace

void CopyFontBasics(classlib::TFont& dest, const classlib::TFont& source) {
  dest.SetName(source.Name());
  dest.SetCharset(source.Charset());
  dest.SetSize(source.Size());
}

void ApplyLanguage(ILanguageWindow& window) {
  classlib::TForm& form = window.LanguageForm();
  classlib::TFont& font = *form.Font();
  font.SetCharset(GetLangCharset());
  font.SetName(GetLangFontName());
  font.SetSize(GetLangFontSize());
  window.SetMenuFonts(font);
  window.SetFrameHints(FrameHints());
  window.SetMessageBoxCaptions(MessageBoxCaptions());
  window.SetCaptionFont(font);
  window.SetKeywordPlaceholder(ReadLangString(u"FastFind", u"KeyWord", u"Input KeyWord"));
  window.SetListFonts(font);
  for (int i = 0; i < form.ComponentCount(); ++i) {
    auto* control = dynamic_cast<classlib::TControl*>(form.Components(i));
    std::unique_ptr<ILanguageControl> adapter;
    auto* texts = dynamic_cast<ILanguageControl*>(form.Components(i));
    // A control that implements the interface itself goes first; others are offered to the adapter
    // factory. The adapter owns what texts points to, so it has to live until ApplyToControl
    // returns. Components that are no control, or have no adapter, are passed over.
    if (!texts) {
      adapter = DirectLanguageControl(form.Components(i));
      texts = adapter.get();
    }
    if (control && texts) ApplyToControl(form.Name(), font, *control, *texts);
  }
  window.SetKeywordDeleteHint(ReadLangString(u"Message", u"KeyDelete", u"Delete"));
  // Comes last because it lays out parts by the width of their texts, which needs the new fonts
  // and captions in place.
  window.RebuildTexts();
}

}  // namespace vt::app
