// Clipboard and input method.
#include "win_fixture.h"

namespace vt::win::testing {
namespace {

using WinServices = WinTest;

// The text mixes an accented letter with a character outside the basic plane, so the UTF-16 to
// UTF-8 conversion has to handle surrogate pairs both ways.
TEST_F(WinServices, ClipboardTextRoundTripsAndStopsAtNul) {
  base::String text = u"caf\u00e9 \U0001F600";
  ASSERT_TRUE(SetClipboardText(text));
  EXPECT_EQ(GetClipboardText(), text);
  EXPECT_EQ(hb_->ClipboardData("text/plain;charset=utf-8"), base::ToUtf8(text));
  // The explicit length keeps the embedded NUL inside the string, so the cut to "ab" happens on
  // the way through the clipboard and not in the literal.
  SetClipboardText(base::String(u"ab\0cd", 5));
  EXPECT_EQ(GetClipboardText(), u"ab");
  hb_->SetClipboardFromElsewhere("from another program");
  EXPECT_EQ(GetClipboardText(), u"from another program");
  hb_->SetClipboardFromElsewhere(std::string("x\0y", 3));
  EXPECT_EQ(GetClipboardText(), u"x");
}

TEST_F(WinServices, FileListIsOfferedInThreeForms) {
  ASSERT_TRUE(SetClipboardFiles({"/home/u/a b.txt", "/tmp/\xc3\xa4%.png"}));
  // Every line ends in CRLF, including the last. Escaping works on UTF-8 bytes: the space becomes
  // %20, the two bytes of the umlaut %C3%A4 and the percent sign %25.
  EXPECT_EQ(hb_->ClipboardData("text/uri-list"),
            "file:///home/u/a%20b.txt\r\nfile:///tmp/%C3%A4%25.png\r\n");
  // This form starts with a verb line and has no line break after the last address.
  EXPECT_EQ(hb_->ClipboardData("x-special/gnome-copied-files"),
            "copy\nfile:///home/u/a%20b.txt\nfile:///tmp/%C3%A4%25.png");
  EXPECT_EQ(hb_->ClipboardData("text/plain;charset=utf-8"), "/home/u/a b.txt\n/tmp/\xc3\xa4%.png");
  EXPECT_EQ(GetClipboardText(), u"/home/u/a b.txt\n/tmp/\u00e4%.png");
}

TEST_F(WinServices, FileListRefusesWhatNoFileManagerCouldPaste) {
  SetClipboardText(u"kept");
  EXPECT_FALSE(SetClipboardFiles({}));
  EXPECT_FALSE(SetClipboardFiles({"relative/path"}));
  // One unusable entry refuses the entire list, even beside a good path.
  EXPECT_FALSE(SetClipboardFiles({"/ok", ""}));
  EXPECT_EQ(GetClipboardText(), u"kept");
}

TEST_F(WinServices, CompositionWindowAndFontReachTheInputMethod) {
  HWND h = Popup(Rect(100, 50, 300, 150));
  Clear();
  hb_->StartComposition();
  EXPECT_EQ(Sequence(h, {WM_IME_STARTCOMPOSITION}).size(), 1u);
  HIMC imc = ImmGetContext(h);
  ASSERT_NE(imc, nullptr);
  LOGFONTW font;
  font.lfHeight = -13;
  font.lfWeight = 700;
  std::u16string face = u"Tahoma";
  std::copy(face.begin(), face.end(), font.lfFaceName);
  ASSERT_TRUE(ImmSetCompositionFontW(imc, &font));
  COMPOSITIONFORM form;
  form.dwStyle = CFS_RECT;
  form.ptCurrentPos = POINT{12, 7};
  form.rcArea = Rect(0, 0, 200, 100);
  ASSERT_TRUE(ImmSetCompositionWindow(imc, &form));
  EXPECT_TRUE(ImmReleaseContext(h, imc));
  EXPECT_EQ(hb_->ImeWindow(), h);
  // The area is in screen coordinates: the frameless client starts at (100, 50), the point adds
  // (12, 7), and the font height of 13 takes the bottom from 57 to 70.
  EXPECT_EQ(hb_->ImeArea(), Rect(112, 57, 113, 70));
  LOGFONTW back;
  ImmGetCompositionFontW(imc, &back);
  EXPECT_EQ(back.lfHeight, -13);
  EXPECT_EQ(std::u16string(back.lfFaceName), u"Tahoma");
  hb_->Type(u"\u4e2d");
  hb_->EndComposition();
  EXPECT_EQ(Sequence(h, {WM_CHAR, WM_IME_ENDCOMPOSITION}),
            (std::vector<UINT>{WM_CHAR, WM_IME_ENDCOMPOSITION}));
  EXPECT_EQ(GetKeyboardLayout(0) & 0xFFFF, 0x0409u);
}

}  // namespace
}  // namespace vt::win::testing
