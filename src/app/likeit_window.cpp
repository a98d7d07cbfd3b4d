/*
 * Runs a window whose button and pictures open web pages or a prepared mail. The constructor ties
 * each handler name to its address and then builds the form from its resource. FormCreate binds
 * the named parts to the fields, and each showing applies the current language to them. A click
 * only passes the stored address to OpenURL.
 */
#include "app/likeit_window.h"

#include "app/apply_language.h"
#include "app/direct_language.h"
#include "app/general_routines.h"
#include "app/language.h"
#include "app/maker_pages.h"
#include "base/file_uri.h"
#include "classlib/class_registry.h"
#include "services/server_addresses.h"
#include "ui/direct/direct_classes.h"

namespace vt::app {

namespace {

// Each name here needs a branch in LikeItPage; one without it would get an empty page, and its
// click would do nothing.
constexpr const char* kHandlers[] = {"btndownloadClick", "imgface1click", "imgface2click",
                                     "imgmailclick",     "imgrateclick",  "imgtwitter1click",
                                     "imgtwitter2click"};

constexpr char16_t kRecommendation[] =
    u"Please Try Vell Tarvik! You will experience the unprecedented rapid speed to search "
    u"local file!";

// A query value: every byte but letters, digits and "-_.~" as %XX.
base::String Escaped(base::StringView text) {
  // The text becomes UTF-8 first, so a letter outside ASCII gives several %XX groups. A blank
  // becomes %20 and "&" becomes %26, which keeps a value from ending early inside a query.
  return base::FromUtf8(base::PercentEncoded(base::ToUtf8(text), "-_.~"));
}

base::String ProductPage() {
  return services::UpdateServerUrl(u"/velltarvik/");
}

// The HTML body is put together first and escaped as a whole, so that its quotes, brackets and
// slashes cannot disturb the mailto address.
base::String RecommendationMail() {
  const base::String body = u"<p>" + base::String(kRecommendation) + u"</p><p><a href=\"" +
                            ProductPage() + u"\">" + ProductPage() + u"</a></p>";
  return u"mailto:?subject=" + Escaped(kRecommendation) + u"&body=" + Escaped(body);
}

// Only the values are escaped; the "&" and "=" between them must stay literal to separate the
// parameters.
base::String TwitterSharePage() {
  return u"https://twitter.com/intent/tweet?original_referer=" + Escaped(ProductPage()) +
         u"&source=tweetbutton&text=" + Escaped(kRecommendation) + u"&url=" +
         Escaped(ProductPage()) + u"&via=velltarvik";
}

// Finds a component by name and checks its type. A missing part or one of another type throws, so
// a returned pointer is never null.
template <class T>
T* Part(classlib::TComponent& root, const char16_t* name) {
  auto* found = dynamic_cast<T*>(root.FindComponent(name));
  if (!found)
    throw classlib::Error("The like-it window's form resource lacks " + base::ToUtf8(name));
  return found;
}

}  // namespace

base::String LikeItPage(base::StringView handler) {
  if (handler == u"btndownloadClick") return services::UpdateServerUrl(u"/download/");
  if (handler == u"imgface1click")
    return u"https://www.facebook.com/sharer/sharer.php?u=" + Escaped(ProductPage());
  if (handler == u"imgface2click") return FacebookLikeBoxPage();
  if (handler == u"imgmailclick") return RecommendationMail();
  if (handler == u"imgrateclick") return u"https://download.example.org/velltarvik/reviews/";
  if (handler == u"imgtwitter1click") return TwitterSharePage();
  if (handler == u"imgtwitter2click") return u"https://twitter.com/velltarvik";
  return {};
}

// To be called before a form resource that names these classes is read.
void RegisterLikeItWindowClasses() {
  direct::RegisterDirectClasses();
  classlib::RegisterClass("Tfrmlikeit", "TForm");
}

Tfrmlikeit::Tfrmlikeit(classlib::TComponent* owner) : TForm(owner) {
  using classlib::TNotifyEvent;
  using classlib::TObject;
  PublishMethod<TNotifyEvent>("FormCreate", [this](TObject*) { FormCreate(); });
  PublishMethod<TNotifyEvent>("FormShow", [this](TObject*) { ApplyLanguage(); });
  for (const char* handler : kHandlers) {
    // Captured by value below, because this local ends with each turn of the loop while the
    // handler lives on.
    base::String page = LikeItPage(base::FromUtf8(handler));
    PublishMethod<TNotifyEvent>(handler, [this, page](TObject*) { OpenURL(Handle(), page); });
  }
  // Comes after the publishing, so that the handlers exist under their names when the form is
  // built.
  InitFromResource("forms/likeit.form");
}

// Must run before the first ApplyLanguage, which uses VellDirectForm1 without a null test.
void Tfrmlikeit::FormCreate() {
  VellDirectForm1 = Part<direct::TVellDirectForm>(*this, u"VellDirectForm1");
  lblTitle = Part<direct::TVellDirectLabel>(*this, u"lblTitle");
  lbldownload = Part<direct::TVellDirectLabel>(*this, u"lbldownload");
  lblrate = Part<direct::TVellDirectLabel>(*this, u"lblrate");
  lblshare = Part<direct::TVellDirectLabel>(*this, u"lblshare");
  lblfollow = Part<direct::TVellDirectLabel>(*this, u"lblfollow");
  lblinfo = Part<direct::TVellDirectLabel>(*this, u"lblinfo");
  btndownload = Part<direct::TVellDirectButton>(*this, u"btndownload");
  imgrate = Part<direct::TVellDirectImage>(*this, u"imgrate");
  imgmail = Part<direct::TVellDirectImage>(*this, u"imgmail");
  imgface1 = Part<direct::TVellDirectImage>(*this, u"imgface1");
  imgtwitter1 = Part<direct::TVellDirectImage>(*this, u"imgtwitter1");
  imgface2 = Part<direct::TVellDirectImage>(*this, u"imgface2");
  imgtwitter2 = Part<direct::TVellDirectImage>(*this, u"imgtwitter2");
}

// Sets the window's own font first, since the caption, buttons and labels copy theirs from it. The
// present text of a button, label or picture is the default of its lookup, so a missing key leaves
// it as it is.
void Tfrmlikeit::ApplyLanguage() {
  classlib::TFont& font = *Font();
  font.SetCharset(GetLangCharset());
  font.SetName(GetLangFontName());
  font.SetSize(GetLangFontSize());
  VellDirectForm1->SetBtnCloseHint(ReadLangString(u"GUI", u"ButtonClose", u"Close"));
  VellDirectForm1->SetCaption(
      ReadLangString(u"Translation", u"FrmLikeit.caption", u"Like Vell Tarvik"));
  CopyFontBasics(*VellDirectForm1->CaptionFont(), font);
  VellDirectForm1->UpdateCaption();
  // Goes through all components rather than the fields, so a button, label or picture added to the
  // form resource is translated without a change here. Components of other types are passed over.
  for (int i = 0; i < ComponentCount(); ++i) {
    classlib::TComponent* c = Components(i);
    if (auto* button = dynamic_cast<direct::TVellDirectButton*>(c)) {
      ApplyToButton(*button);
    } else if (auto* label = dynamic_cast<direct::TVellDirectLabel*>(c)) {
      ApplyToLabel(*label);
    } else if (auto* image = dynamic_cast<direct::TVellDirectImage*>(c)) {
      image->SetHint(
          ReadLangString(u"Translation", Name() + u"." + image->Name() + u".Hint", image->Hint()));
    }
  }
}

// The six state fonts take the window's font, grown by the Tag when the button is bold.
void Tfrmlikeit::ApplyToButton(direct::TVellDirectButton& button) {
  std::unique_ptr<ILanguageControl> texts = DirectLanguageControl(&button);
  std::vector<classlib::TFont*> fonts = texts->LanguageFonts();
  for (classlib::TFont* f : fonts) CopyFontBasics(*f, *Font());
  const base::String key = Name() + u"." + button.Name();
  button.SetHint(ReadLangString(u"Translation", key + u".hint", button.Hint()));
  // The normal font alone decides, but all the fonts in the list grow: size 8 with a Tag of 2
  // becomes 10.
  if (button.FontNormal()->Style().Contains(classlib::TFontStyle::fsBold))
    for (classlib::TFont* f : fonts) f->SetSize(f->Size() + static_cast<int>(button.Tag()));
  // A button without a caption stays so, even if the language file holds a text for it.
  if (!button.Caption().empty())
    button.SetCaption(ReadLangString(u"Translation", key + u".caption", button.Caption()));
  // Called last, when the fonts, hint and caption are all in place.
  texts->LanguageChanged();
}

// A label's own font takes the window's font and grows by the Tag, bold or not.
void Tfrmlikeit::ApplyToLabel(direct::TVellDirectLabel& label) {
  CopyFontBasics(*label.Font(), *Font());
  // The growth is added after the copy, to the size the label's font then has.
  label.Font()->SetSize(label.Font()->Size() + static_cast<int>(label.Tag()));
  label.SetCaption(
      ReadLangString(u"Translation", Name() + u"." + label.Name() + u".Caption", label.Caption()));
  label.Redraw();
}

}  // namespace vt::app
