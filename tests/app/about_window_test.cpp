// The About window on the headless window system: its version text, its texts and fonts in the
// language of each show, and the main window's menu opening it.
#include "app/about_window.h"

#include <gtest/gtest.h>

#include "app/language.h"
#include "main_window_fixture.h"

namespace vt::app {
namespace {

// Adds to the main window fixture what the tests of the About window alone need: making that
// window without the main one, and choosing the language by the name of its file.
class AboutWindow : public MainWindowTest {
 public:
  // The classes are registered before the form is constructed. With a null owner nothing else
  // frees the window, so each test that calls this ends with Free().
  TFrmTKAbout* OpenAbout() {
    RegisterAboutWindowClasses();
    return new TFrmTKAbout(nullptr);
  }
  // Only the path changes here. A window that already exists takes the new language at its next
  // Show, which the language test below relies on.
  void UseLanguage(const char* name) {
    SetLanguageFilePath(dir_.UPath(std::string("Languages/") + name + ".ini"));
  }
};

// Packs four parts of 16 bits into two words, the first of each pair in the high half: 2, 2, 6,
// 131 gives 0x00020002 and 0x00060083. A part above 65535 would run into its neighbour.
TFixedFileInfo Version(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  TFixedFileInfo info;
  info.FileVersionMS = a << 16 | b;
  info.FileVersionLS = c << 16 | d;
  return info;
}

// The label puts dots after the first and third parts only, and pads nothing: 1, 10, 2, 7 reads
// 1.102.7. The last case takes the largest value each part can hold.
TEST_F(AboutWindow, ShowsTheProgramsOwnVersionWithTheMiddlePartsRunTogether) {
  UseLanguage("English");
  TFrmTKAbout* about = OpenAbout();
  EXPECT_EQ(about->Version(), ProgramVersionInfo());  // read from the running program's file
  struct Case {
    TFixedFileInfo version;
    const char16_t* shown;
  } cases[] = {
      {Version(2, 2, 6, 131), u"2.26.131"},
      {Version(3, 0, 1, 5), u"3.01.5"},
      {Version(1, 10, 2, 7), u"1.102.7"},
      {Version(65535, 65535, 65535, 65535), u"65535.6553565535.65535"},
  };
  // One window serves all cases. It is hidden after each, so that the next Show is a real one and
  // has to write the label again.
  for (const Case& c : cases) {
    about->SetVersion(c.version);
    about->Show();
    EXPECT_EQ(about->lblverinfo->Caption(), c.shown);
    about->Hide();
  }
  about->Free();
}

TEST_F(AboutWindow, TakesTheLanguageOfEveryShowButKeepsTheThanksFonts) {
  AddLanguages();
  UseLanguage("English");
  TFrmTKAbout* about = OpenAbout();
  // Read before the first Show, while no other language has touched the label. The English case
  // expects these words back, and its c_str() stays valid because this string outlives the table.
  const base::String made_with = about->lbl->Caption();
  struct Case {
    const char* language;
    const char16_t *caption, *version, *email, *home, *thank, *font, *thanks;
    int size;
  } cases[] = {
      {"German", u"Über", u"Aktuelle Version:", u"Support-E-Mail:", u"Homepage:",
       u"Wir danken den folgenden Personen für ihre Beiträge", u"Tahoma",
       u"Den Übersetzern seiner Sprachdateien, den Menschen, die seine frühen Versionen "
       u"ausprobiert und uns ihre Funde mitgeteilt haben, und den Machern der freien "
       u"Bibliotheken und Werkzeuge, mit denen es gebaut ist.",
       8},
      {"Chinese (Simplified)", u"关于", u"当前版本：", u"支持邮箱：", u"主页：",
       u"感谢以下人士的贡献", u"WenQuanYi Zen Hei",
       u"本程序语言文件的译者，试用早期版本并把发现告诉我们的人们，以及构建本程序所用的自由库和"
       u"工具的作者。",
       9},
      {"English", u"About", u"Current Version:", u"Support Email:", u"HomePage:",
       u"Thanks for the following their controbutions", u"Tahoma", made_with.c_str(), 8},
  };
  // The order matters: English comes last, so its row proves that the German and Chinese texts are
  // replaced again on the same window.
  for (const Case& c : cases) {
    UseLanguage(c.language);
    about->Show();
    EXPECT_EQ(about->VellDirectForm1->Caption(), c.caption) << c.language;
    EXPECT_EQ(about->lblver->Caption(), c.version);
    EXPECT_EQ(about->lblemail->Caption(), c.email);
    EXPECT_EQ(about->lblhome->Caption(), c.home);
    EXPECT_EQ(about->lblthank->Caption(), c.thank);
    EXPECT_EQ(about->VellDirectForm1->CaptionFont()->Name(), c.font);
    for (direct::TVellDirectLabel* l : {about->lblver, about->lblsupport, about->lblweb}) {
      EXPECT_EQ(l->Font()->Name(), c.font) << base::ToUtf8(l->Name());
      EXPECT_EQ(l->FontOver()->Size(), c.size) << base::ToUtf8(l->Name());
    }
    // The links keep their look: underlined, light blue under the mouse.
    EXPECT_TRUE(about->lblweb->Font()->Style().Contains(classlib::TFontStyle::fsUnderline));
    // Colours hold blue in the high byte, so 0xFFB516 is blue 255, green 181, red 22.
    EXPECT_EQ(about->lblweb->FontOver()->Color(), 0xFFB516u);
    // The thanks paragraph: the language's words in italic dark grey Tahoma, whatever the
    // language.
    EXPECT_EQ(about->lbl->Caption(), c.thanks) << c.language;
    // The Chinese row is the telling one: its other labels turn to WenQuanYi Zen Hei while this
    // one must stay Tahoma.
    EXPECT_EQ(about->lbl->Font()->Name(), u"Tahoma");
    EXPECT_TRUE(about->lbl->Font()->Style().Contains(classlib::TFontStyle::fsItalic));
    EXPECT_EQ(about->lbl->Font()->Color(), 0x383838u);
    about->Hide();
  }
  about->Free();
}

TEST_F(AboutWindow, TheSupportLabelShowsTheAddressItMailsTo) {
  UseLanguage("English");
  TFrmTKAbout* about = OpenAbout();
  EXPECT_EQ(about->lblsupport->Caption(), SupportMailAddress());
  EXPECT_EQ(about->ClientWidth(), 515);
  EXPECT_EQ(about->ClientHeight(), 306);
  about->Free();
}

TEST_F(AboutWindow, TheMainMenusAboutItemShowsItModallyAndItsCloseButtonEndsIt) {
  TFrmRSMain* w = Open();
  w->Show();
  bool seen = false;
  // Queued before ShowAboutWindow, because that call returns only once the window is closed. The
  // checks and the closing must therefore run from inside its modal loop.
  After(10, [&] {
    auto* about = dynamic_cast<TFrmTKAbout*>(w->FindComponent(u"FrmTKAbout"));
    ASSERT_NE(about, nullptr);
    seen = about->Visible();
    auto* close = about->VellDirectForm1->FindComponent(u"BtnClose");
    ASSERT_NE(close, nullptr);
    auto* button = dynamic_cast<direct::TVellDirectControl*>(close);
    // Calls the click handler directly, with the button as its own sender, so no mouse position is
    // involved.
    button->Onclick(button);
  });
  w->ShowAboutWindow();
  EXPECT_TRUE(seen);
  // The main window owns the About window under this name while it is open, so a lookup that finds
  // nothing shows that it was destroyed and not just hidden.
  EXPECT_EQ(w->FindComponent(u"FrmTKAbout"), nullptr);  // freed once closed
  Close(w);
}

}  // namespace
}  // namespace vt::app
