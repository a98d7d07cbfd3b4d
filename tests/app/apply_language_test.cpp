// Applying a language to a small form of class-library controls that stand in for the direct
// button and label.
#include "app/apply_language.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "app/language.h"
#include "base/temp_dir.h"
#include "classlib/classlib_fixture.h"
#include "classlib/graphic_control.h"
#include "support/fixed_text_environment.h"

namespace vt::app {
namespace {

using classlib::TFont;
using classlib::TFontStyle;

// A control with `N` fonts, the control's own first, that counts its redraws.
template <size_t N, bool kHint>
class TTextControl : public classlib::TGraphicControl, public ILanguageControl {
 public:
  // The control's own font comes from the base class, so only the other N - 1 are made here: five
  // for the button, two for the label.
  explicit TTextControl(TComponent* owner) : TGraphicControl(owner) {
    for (auto& f : extra_) f = std::make_unique<TFont>();
  }
  // The pointers stay owned by the control and are valid only while it lives. Index 0 is its own
  // font, and the extra ones follow in array order.
  std::vector<TFont*> LanguageFonts() override {
    std::vector<TFont*> fonts{Font()};
    for (auto& f : extra_) fonts.push_back(f.get());
    return fonts;
  }
  base::String LanguageCaption() const override { return Caption(); }
  void SetLanguageCaption(const base::String& caption) override { SetCaption(caption); }
  // Fixed by the template argument: true for the button, false for the label, whose hint must
  // survive even when the language file has a key for it.
  bool TranslatesHint() const override { return kHint; }
  // Counts calls rather than drawing, so a test can tell one redraw per applied language from one
  // per changed property.
  void LanguageChanged() override { ++redraws; }
  // Replaces the whole style set of each font with bold alone, so no font of the control is left
  // out when its size depends on being bold.
  void SetBold() {
    for (TFont* f : LanguageFonts()) f->SetStyle(classlib::TFontStyles{TFontStyle::fsBold});
  }
  int redraws = 0;

 private:
  std::array<std::unique_ptr<TFont>, N - 1> extra_;
};
using TButtonLike = TTextControl<6, true>;
using TLabelLike = TTextControl<3, false>;

// Records what the language sets on the window's other parts, in order.
class RecordingWindow : public ILanguageWindow {
 public:
  // Keeps a reference only, so the form must outlive this window.
  explicit RecordingWindow(classlib::TForm& form) : form_(form) {}
  classlib::TForm& LanguageForm() override { return form_; }
  void SetMenuFonts(const TFont& font) override { Log("menu fonts", font); }
  // The five texts are joined in a fixed order, so two swapped hints change the recorded step.
  void SetFrameHints(const TFrameHints& h) override {
    steps.push_back("frame hints " + base::ToUtf8(h.Minimize + u"," + h.Maximize + u"," + h.Close +
                                                  u"," + h.Restore + u"," + h.Menu));
  }
  void SetMessageBoxCaptions(const TMessageBoxCaptions& c) override {
    steps.push_back("message box " + base::ToUtf8(c.Yes + u"," + c.No + u"," + c.Ok));
  }
  void SetCaptionFont(const TFont& font) override { Log("caption font", font); }
  void SetKeywordPlaceholder(const base::String& text) override {
    steps.push_back("keyword " + base::ToUtf8(text));
  }
  void SetListFonts(const TFont& font) override { Log("list fonts", font); }
  void SetKeywordDeleteHint(const base::String& hint) override {
    steps.push_back("delete hint " + base::ToUtf8(hint));
  }
  void RebuildTexts() override { steps.push_back("rebuild"); }
  std::vector<std::string> steps;

 private:
  // Writes name/charset/size, for example "DejaVu Sans/134/9", so one string comparison covers all
  // three values a language sets on a font.
  void Log(const std::string& what, const TFont& f) {
    steps.push_back(what + " " + base::ToUtf8(f.Name()) + "/" + std::to_string(f.Charset()) + "/" +
                    std::to_string(f.Size()));
  }
  classlib::TForm& form_;
};

// Builds a form with a bold button, a button that is not bold, a bold label and a control without
// the language interface. Their tags differ, so each resulting font size shows which rule was
// applied.
class ApplyLanguageTest : public classlib::testing::ClasslibTest {
 protected:
  void SetUp() override {
    ClasslibTest::SetUp();
    form_ = new classlib::TForm(app_);
    // The form's name is the first part of the translation keys, as in
    // FrmRSMain.btnsearch.caption, so the keys in the tests match only under this name.
    form_->SetName(u"FrmRSMain");
    search_ = Add<TButtonLike>(u"btnsearch", u"Search", u"old hint");
    // For a bold control the tag is added to the language's font size: 9 + 2 gives 11.
    search_->SetTag(2);
    search_->SetBold();
    update_ = Add<TButtonLike>(u"btncheckupdate", u"Check for updates", u"");
    update_->SetTag(5);  // not bold: Tag changes nothing
    label_ = Add<TLabelLike>(u"lblinfo", u"Ready", u"label hint");
    label_->SetTag(1);
    label_->SetBold();
    // Does not implement ILanguageControl, so its caption must stay even though one test writes a
    // key for it.
    plain_ = new classlib::TGraphicControl(form_);
    plain_->SetName(u"plain");
    plain_->SetCaption(u"untouched");
  }
  // The language file path is shared by the whole process, so it is set back before the next test,
  // which would otherwise start with a path into this test's folder.
  void TearDown() override {
    SetLanguageFilePath(u"");
    ClasslibTest::TearDown();
  }
  // The form owns the new control and frees it; the returned pointer is for access only. The name
  // must be unique on the form, since it forms part of the translation key.
  template <class T>
  T* Add(const char16_t* name, const char16_t* caption, const char16_t* hint) {
    auto* c = new T(form_);
    c->SetName(name);
    c->SetParent(form_);
    c->SetCaption(caption);
    c->SetHint(hint);
    return c;
  }
  // The file is written before its path is set, so it is complete whenever the language is read. A
  // second call in one test would overwrite the first text.
  void Use(const std::string& text) {
    dir_.Write("lang.ini", text);
    SetLanguageFilePath(dir_.UPath("lang.ini"));
  }

  test::TempDir dir_;
  classlib::TForm* form_ = nullptr;
  TButtonLike* search_ = nullptr;
  TButtonLike* update_ = nullptr;
  TLabelLike* label_ = nullptr;
  classlib::TGraphicControl* plain_ = nullptr;
};

TEST_F(ApplyLanguageTest, RunsItsStepsInOrderWithTheLanguagesTexts) {
  // The maximize, restore, menu and "no" texts are left out on purpose: the steps below expect the
  // built-in English words in their places, mixed with the translated ones.
  Use("[Translation]\nDefaultFont=DejaVu Sans\nDefaultFontSize=9\nDefaultCharSet=GB2312_CHARSET\n"
      "[GUI]\nButtonMinimize=Min\nButtonClose=Zu\nButtonYes=Ja\nButtonOK=Gut\n"
      "[FastFind]\nKeyWord=Suchbegriff\n[Message]\nKeyDelete=Löschen\n");
  RecordingWindow window(*form_);
  ApplyLanguage(window);
  // Compares the whole list, so a missing, additional or reordered step fails as well as a wrong
  // text. GB2312_CHARSET appears as its number, 134.
  EXPECT_EQ(window.steps, (std::vector<std::string>{
                              "menu fonts DejaVu Sans/134/9",
                              "frame hints Min,Maximize,Zu,Restore,Menu",
                              "message box Ja,No,Gut",
                              "caption font DejaVu Sans/134/9",
                              "keyword Suchbegriff",
                              "list fonts DejaVu Sans/134/9",
                              "delete hint Löschen",
                              "rebuild",
                          }));
  const TFont& font = *form_->Font();
  EXPECT_EQ(font.Name(), u"DejaVu Sans");
  EXPECT_EQ(font.Charset(), 134);
  EXPECT_EQ(font.Size(), 9);
}

TEST_F(ApplyLanguageTest, TranslatesButtonsAndLabelsAndGrowsBoldOnesByTheirTag) {
  // The hint key is written in other letter case than the names on the form, and must still be
  // found.
  Use("[Translation]\nDefaultFont=DejaVu Sans\nDefaultFontSize=9\n"
      "FrmRSMain.btnsearch.caption=Suchen\nfrmrsmain.BTNSEARCH.Hint=Laufwerke durchsuchen\n"
      "FrmRSMain.lblinfo.caption=Bereit\nFrmRSMain.lblinfo.hint=never read\n"
      "FrmRSMain.plain.caption=never read\n");
  RecordingWindow window(*form_);
  ApplyLanguage(window);
  EXPECT_EQ(search_->Caption(), u"Suchen");
  EXPECT_EQ(search_->Hint(), u"Laufwerke durchsuchen");
  EXPECT_EQ(update_->Caption(), u"Check for updates");  // no key: the current text stays
  EXPECT_EQ(update_->Hint(), u"");
  EXPECT_EQ(label_->Caption(), u"Bereit");
  EXPECT_EQ(label_->Hint(), u"label hint");  // labels translate their caption only
  EXPECT_EQ(plain_->Caption(), u"untouched");
  // Sizes from a default of 9: the bold button with tag 2 gets 11, the button that is not bold
  // ignores its tag 5 and stays at 9, the bold label with tag 1 gets 10.
  const std::pair<ILanguageControl*, int> sizes[] = {{search_, 11}, {update_, 9}, {label_, 10}};
  for (const auto& [control, size] : sizes) {
    for (TFont* f : control->LanguageFonts()) {
      EXPECT_EQ(f->Name(), u"DejaVu Sans");
      EXPECT_EQ(f->Size(), size);
    }
  }
  // The style stays what the form gave.
  EXPECT_TRUE(search_->LanguageFonts()[5]->Style().Contains(TFontStyle::fsBold));
  EXPECT_FALSE(update_->Font()->Style().Contains(TFontStyle::fsBold));
  // One redraw, although six fonts, the caption and the hint were set: the control is told once,
  // not per change.
  EXPECT_EQ(search_->redraws, 1);
  EXPECT_EQ(label_->redraws, 1);
}

TEST_F(ApplyLanguageTest, WithoutALanguageFileEverythingTakesTheBuiltInTexts) {
  // This file is never written, so each lookup fails and falls back.
  SetLanguageFilePath(dir_.UPath("missing.ini"));
  RecordingWindow window(*form_);
  ApplyLanguage(window);
  EXPECT_EQ(window.steps[0], "menu fonts Tahoma/1/8");
  EXPECT_EQ(window.steps[1], "frame hints Minimize,Maximize,Close,Restore,Menu");
  EXPECT_EQ(window.steps[2], "message box Yes,No,OK");
  EXPECT_EQ(window.steps[4], "keyword Input KeyWord");
  EXPECT_EQ(window.steps[6], "delete hint Delete");
  EXPECT_EQ(search_->Caption(), u"Search");
  EXPECT_EQ(search_->Hint(), u"old hint");
  // The built-in size 8 plus the tag 2 of a bold button.
  EXPECT_EQ(search_->Font()->Size(), 10);
}

// The source differs from the destination in colour and style too, so copying the whole font
// instead of its three basics would fail here.
TEST(CopyFontBasics, TakesNameCharsetAndSizeButNotStyleOrColour) {
  TFont source, dest;
  source.SetName(u"WenQuanYi Zen Hei");
  source.SetCharset(134);
  source.SetSize(12);
  source.SetColor(0x0000FF);
  source.SetStyle(classlib::TFontStyles{TFontStyle::fsItalic});
  dest.SetStyle(classlib::TFontStyles{TFontStyle::fsBold});
  CopyFontBasics(dest, source);
  EXPECT_EQ(dest.Name(), u"WenQuanYi Zen Hei");
  EXPECT_EQ(dest.Charset(), 134);
  EXPECT_EQ(dest.Size(), 12);
  // The destination's colour was never set, so it must still equal that of a new font and not the
  // source's red.
  EXPECT_EQ(dest.Color(), TFont().Color());
  EXPECT_EQ(dest.Style(), classlib::TFontStyles{TFontStyle::fsBold});
}

}  // namespace
}  // namespace vt::app
