// The like-it window on the headless window system: its texts, hints and font sizes in the
// language of each show, and the pages its pictures and button open.
#include "app/likeit_window.h"

#include <gtest/gtest.h>

#include "app/language.h"
#include "main_window_fixture.h"

namespace vt::app {
namespace {

class LikeItWindow : public MainWindowTest {
 public:
  Tfrmlikeit* OpenLikeIt() {
    // The window classes are registered before the form is built. The form has no owner, so each
    // test frees it.
    RegisterLikeItWindowClasses();
    return new Tfrmlikeit(nullptr);
  }
  void UseLanguage(const char* name) {
    SetLanguageFilePath(dir_.UPath(std::string("Languages/") + name + ".ini"));
  }
};

TEST_F(LikeItWindow, TakesTheLanguageOfEveryShowWithTheTagsAddedToTheSizes) {
  AddLanguages();
  struct Case {
    // `size` is the font size the language file asks for; the checks below add each control's Tag
    // to it.
    const char* language;
    const char16_t *caption, *title, *download, *download_hint, *rate_hint;
    int size;
  } cases[] = {
      {"Chinese (Simplified)", u"喜欢 Vell Tarvik",
       u"如果您喜欢 Vell Tarvik，您的朋友也许也会喜欢它！", u"下载",
       u"从我们的网站获取更多免费软件", u"为 Vell Tarvik 评分", 9},
      {"English", u"Like Vell Tarvik", u"If you like Vell Tarvik,your friend will maybe love it!",
       u"Download", u"More free software from our website", u"Rate Vell Tarvik", 8},
  };
  // The window is made in English and first shown in Chinese, so texts taken when it was created
  // would fail the first case.
  UseLanguage("English");
  Tfrmlikeit* w = OpenLikeIt();
  EXPECT_EQ(w->Name(), u"frmlikeit");
  for (const Case& c : cases) {
    UseLanguage(c.language);
    for (int show = 0; show < 2; ++show) {  // a second show does not grow the fonts again
      w->Show();
      EXPECT_EQ(w->VellDirectForm1->Caption(), c.caption) << c.language;
      EXPECT_EQ(w->lblTitle->Caption(), c.title);
      EXPECT_EQ(w->btndownload->Caption(), c.download);
      EXPECT_EQ(w->btndownload->Hint(), c.download_hint);
      EXPECT_EQ(w->imgrate->Hint(), c.rate_hint);
      // The Tag is added to the language's size on each show, not to the size the font already
      // has: Chinese gives 9 + 1 = 10 both times, English 8 + 1 = 9.
      EXPECT_EQ(w->lblTitle->Font()->Size(), c.size + 1);  // Tag 1
      EXPECT_EQ(w->lblrate->Font()->Size(), c.size);
      for (classlib::TFont* f :
           {w->btndownload->FontNormal(), w->btndownload->FontOver(), w->btndownload->FontFocus()})
        EXPECT_EQ(f->Size(), c.size + 2);  // bold, Tag 2
      w->Hide();
    }
  }
  w->Free();
}

TEST_F(LikeItWindow, AButtonThatIsNotBoldKeepsTheLanguageSizeWhateverItsTag) {
  UseLanguage("English");
  Tfrmlikeit* w = OpenLikeIt();
  // With a Tag of 0 the sizes below would be right even if the bold rule were broken, so the test
  // insists on 2 first.
  ASSERT_EQ(w->btndownload->Tag(), 2);
  // Clearing the style removes bold, and with it the addition: the size is 8, not 8 + 2 = 10.
  w->btndownload->FontNormal()->SetStyle({});
  w->Show();
  EXPECT_EQ(w->btndownload->FontNormal()->Size(), 8);
  EXPECT_EQ(w->btndownload->FontDown()->Size(), 8);
  w->Free();
}

TEST_F(LikeItWindow, ItsPicturesOpenWebPagesAndAMailWithTheirParameters) {
  // Pages are looked up by the name of the click handler, so no click is needed and nothing is
  // opened.
  for (const char16_t* handler : {u"btndownloadClick", u"imgface1click", u"imgface2click",
                                  u"imgrateclick", u"imgtwitter1click", u"imgtwitter2click"}) {
    base::String page = LikeItPage(handler);
    EXPECT_TRUE(page.starts_with(u"http://") || page.starts_with(u"https://"))
        << base::ToUtf8(page);
  }
  // Only the presence of each parameter is checked, not its value or its place in the address.
  const base::String tweet = LikeItPage(u"imgtwitter1click");
  for (const char16_t* parameter :
       {u"?original_referer=", u"&source=tweetbutton&", u"&text=", u"&url=", u"&via="})
    EXPECT_NE(tweet.find(parameter), base::String::npos) << base::ToUtf8(parameter);
  const base::String like_box = LikeItPage(u"imgface2click");
  for (const char16_t* parameter : {u"width=292", u"height=62", u"show_faces=false",
                                    u"header=false", u"stream=false", u"show_border=true"})
    EXPECT_NE(like_box.find(parameter), base::String::npos) << base::ToUtf8(parameter);
  // The mail has no recipient, and its subject and body carry no raw blank, "&" or "<".
  const base::String mail = LikeItPage(u"imgmailclick");
  EXPECT_TRUE(mail.starts_with(
      u"mailto:?subject=Please%20Try%20Vell%20Tarvik%21%20You%20will%20experience"));
  // The 6 skips "&body=" itself, leaving the text from there to the end of the address.
  const base::String body = mail.substr(mail.find(u"&body=") + 6);
  EXPECT_TRUE(body.starts_with(u"%3Cp%3EPlease%20Try")) << base::ToUtf8(body);
  // A raw "&" would end the body early, so the markup has to be percent-encoded: "<p>" is written
  // %3Cp%3E.
  EXPECT_EQ(body.find_first_of(u" &<>\""), base::String::npos);
  // A handler that opens no page gives an empty string.
  EXPECT_EQ(LikeItPage(u"FormShow"), u"");
}

}  // namespace
}  // namespace vt::app
