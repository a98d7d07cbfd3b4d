// The language reaching real direct buttons and labels through their adapters.
#include "app/direct_language.h"

#include <gtest/gtest.h>

#include "app/language.h"
#include "base/temp_dir.h"
#include "classlib/classlib_fixture.h"
#include "ui/direct/direct_button.h"
#include "ui/direct/direct_label.h"
#include "ui/direct/direct_panel.h"

namespace vt::app {
namespace {

using classlib::TFont;
using classlib::TFontStyle;

// Only the form and its components matter here.
class FormOnlyWindow : public ILanguageWindow {
 public:
  // The form is held by reference and must outlive this window.
  explicit FormOnlyWindow(classlib::TForm& form) : form_(form) {}
  classlib::TForm& LanguageForm() override { return form_; }
  void SetMenuFonts(const TFont&) override {}
  void SetFrameHints(const TFrameHints&) override {}
  void SetMessageBoxCaptions(const TMessageBoxCaptions&) override {}
  void SetCaptionFont(const TFont&) override {}
  void SetKeywordPlaceholder(const base::String&) override {}
  void SetListFonts(const TFont&) override {}
  void SetKeywordDeleteHint(const base::String&) override {}
  void RebuildTexts() override {}

 private:
  classlib::TForm& form_;
};

// Tests here build their own forms under app_, so the fixture holds only the language file and its
// folder.
class DirectLanguageTest : public classlib::testing::ClasslibTest {
 protected:
  // The path is state of the whole process, so it is set back before the next test.
  void TearDown() override {
    SetLanguageFilePath(u"");
    ClasslibTest::TearDown();
  }
  void Use(const std::string& text) {
    dir_.Write("lang.ini", text);
    SetLanguageFilePath(dir_.UPath("lang.ini"));
  }
  test::TempDir dir_;
};

// The colour label is refused although its name resembles the label's, and so is the panel. A null
// component gives a null adapter, so a caller needs one check for both outcomes.
TEST_F(DirectLanguageTest, OnlyDirectButtonsAndLabelsHaveAnAdapter) {
  auto* form = new classlib::TForm(app_);
  EXPECT_NE(DirectLanguageControl(new direct::TVellDirectButton(form)), nullptr);
  EXPECT_NE(DirectLanguageControl(new direct::TVellDirectLabel(form)), nullptr);
  EXPECT_EQ(DirectLanguageControl(new direct::TVellDirectColorLabel(form)), nullptr);
  EXPECT_EQ(DirectLanguageControl(new direct::TVellDirectPanel(form)), nullptr);
  EXPECT_EQ(DirectLanguageControl(nullptr), nullptr);
}

TEST_F(DirectLanguageTest, TheLanguageTranslatesDirectButtonsAndLabels) {
  // The label gets a hint key as well, to show that its hint is left alone although a translation
  // exists.
  Use("[Translation]\nDefaultFont=DejaVu Sans\nDefaultFontSize=9\n"
      "FrmRSMain.btnsearch.caption=Suchen\nFrmRSMain.btnsearch.hint=Laufwerke durchsuchen\n"
      "FrmRSMain.lblinfo.caption=Bereit\nFrmRSMain.lblinfo.hint=never read\n");
  auto* form = new classlib::TForm(app_);
  form->SetName(u"FrmRSMain");
  auto* button = new direct::TVellDirectButton(form);
  button->SetName(u"btnsearch");
  button->SetCaption(u"Search");
  button->SetTag(2);
  // Only the normal font is made bold here, yet the loop below expects 9 + 2 = 11 of each font the
  // adapter lists.
  button->FontNormal()->SetStyle(classlib::TFontStyles{TFontStyle::fsBold});
  auto* label = new direct::TVellDirectLabel(form);
  label->SetName(u"lblinfo");
  label->SetCaption(u"Ready");
  label->SetHint(u"label hint");
  label->SetTag(3);  // not bold: Tag changes nothing
  FormOnlyWindow window(*form);
  ApplyLanguage(window);
  EXPECT_EQ(button->Caption(), u"Suchen");
  EXPECT_EQ(button->Hint(), u"Laufwerke durchsuchen");
  // This asks for an adapter anew, after the language was applied. The sizes are still there
  // because the listed fonts belong to the button and are not copies held by an adapter.
  for (TFont* f : DirectLanguageControl(button)->LanguageFonts()) {
    EXPECT_EQ(f->Name(), u"DejaVu Sans");
    EXPECT_EQ(f->Size(), 11);
  }
  EXPECT_EQ(label->Caption(), u"Bereit");
  EXPECT_EQ(label->Hint(), u"label hint");
  // Read from the label itself, not through an adapter, which proves that its normal, over and
  // down fonts were all reached. The size stays 9, where a bold label with tag 3 would have 12.
  for (TFont* f : {label->Font(), label->FontOver(), label->FontDown()}) {
    EXPECT_EQ(f->Name(), u"DejaVu Sans");
    EXPECT_EQ(f->Size(), 9);
  }
}

}  // namespace
}  // namespace vt::app
