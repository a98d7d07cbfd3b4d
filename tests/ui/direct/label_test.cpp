/*
 * Checks where the direct labels put their text, when they call it truncated and what they then do
 * to the hint. A plain label has one caption; a colour label takes runs through AddText and
 * reports one rectangle for each non-empty run it placed. Expected rectangles are worked out by
 * hand from the fixed character widths and the 2-pixel side margin. Other tests compare the form's
 * bytes before and after, to show that a label puts back the ground it covered.
 */
#include <gtest/gtest.h>

#include "direct_fixture.h"
#include "ui/direct/direct_label.h"
#include "ui/skin/png_imaging.h"

namespace vt::direct::test {
namespace {

class DirectLabelTest : public DirectTest {
 protected:
  template <class T>
  T* Make(TRect r) {
    auto* c = new T(host_);
    c->SetBounds(r.left, r.top, r.Width(), r.Height());
    c->SetParent(form_);
    return c;
  }
  // TextRect and RunRects are in form coordinates; taking off the label's own corner lets the
  // expected values start from 0, 0.
  static TRect Local(TRect r, const TVellDirectControl* c) {
    return r.Offset(-c->FormRect().left, -c->FormRect().top);
  }
};

// The fixed text engine: 7 pixels a character (8 in bold), lines 16 high.
TEST_F(DirectLabelTest, TheCaptionBoxFollowsAlignmentIconAndWordBreak) {
  struct Case {
    const char* name;
    TAlignment alignment;
    int graph;
    bool word_break;
    const char16_t* caption;
    TRect expected;
    bool truncated;
  };
  // The label is 100 x 25. "ab" is 14 wide and starts at 2, so it ends at 16; one line is centred
  // at (25 - 16) / 2 = 4. An icon of 16 moves the start to 2 + 16 + 2 = 20. Sixteen characters
  // need 112 pixels, more than the 96 between the margins or the full 100 of a centred caption.
  // Right, centred and wrapped captions report the box given to the text, not the width of the
  // text itself.
  const Case cases[] = {
      {"left", TAlignment::taLeftJustify, 0, false, u"ab", {2, 4, 16, 20}, false},
      {"left with icon", TAlignment::taLeftJustify, 16, false, u"ab", {20, 4, 34, 20}, false},
      {"right", TAlignment::taRightJustify, 0, false, u"ab", {0, 4, 100, 20}, false},
      {"centre", TAlignment::taCenter, 0, false, u"ab", {0, 4, 100, 20}, false},
      {"left cut", TAlignment::taLeftJustify, 0, false, u"abcdefghijklmnop", {2, 4, 98, 20}, true},
      {"centre cut", TAlignment::taCenter, 0, false, u"abcdefghijklmnop", {0, 4, 100, 20}, true},
      {"word break",
       TAlignment::taLeftJustify,
       0,
       true,
       u"abcdefg hijklmnop",
       {2, 0, 98, 25},
       false},
  };
  Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* l = Make<TVellDirectLabel>({20, 30, 120, 55});
    l->SetAlignment(c.alignment);
    l->SetWordBreak(c.word_break);
    if (c.graph) l->SetGraph(skin::CreateSolidPng(c.graph, c.graph, 0, 255).get());
    l->SetCaption(c.caption);
    form_->FullRepaint();
    EXPECT_EQ(Local(l->TextRect(), l), c.expected);
    EXPECT_EQ(l->Truncated(), c.truncated);
    // The next case puts its label in the same place, so this one must be out of the way.
    l->SetVisible(false);
  }
}

TEST_F(DirectLabelTest, ACutCaptionBecomesTheHintAndTheFormerHintComesBack) {
  Show();
  auto* l = Make<TVellDirectLabel>({20, 30, 80, 55});
  l->SetHint(u"former");
  l->SetShowHint(false);
  form_->FullRepaint();
  // The long caption needs 22 * 7 = 154 pixels in a label 60 wide. The second round shows that the
  // saved hint is still "former" and was not replaced by the caption that stood in for it.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    l->SetCaption(u"a caption far too long");
    EXPECT_EQ(l->Hint(), u"a caption far too long");
    EXPECT_TRUE(l->ShowHint());
    l->SetCaption(u"fits");
    EXPECT_EQ(l->Hint(), u"former");
    EXPECT_FALSE(l->ShowHint());
  }
}

TEST_F(DirectLabelTest, HidingErasesAndShowingSavesTheGroundFirst) {
  auto* l = Make<TVellDirectLabel>({20, 30, 120, 55});
  l->SetCaption(u"abc");
  // Hidden before the form is shown, so the bytes taken below are the bare ground without the
  // label.
  l->SetVisible(false);
  Show();
  const std::string ground = Bytes({20, 30, 120, 55});
  l->SetVisible(true);
  EXPECT_NE(Bytes({20, 30, 120, 55}), ground);
  l->SetVisible(false);
  EXPECT_EQ(Bytes({20, 30, 120, 55}), ground);
  l->SetVisible(true);
  l->SetVisible(false);
  EXPECT_EQ(Bytes({20, 30, 120, 55}), ground);
}

TFontInfo Plain() {
  return {0, u"Sans", 8, {}};
}
TFontInfo Bold() {
  TFontInfo info{0, u"Sans", 11, {}};
  info.Style.Include(classlib::TFontStyle::fsBold);
  return info;
}

TEST_F(DirectLabelTest, ColourRunsSitSideBySideEachCentred) {
  Show();
  auto* l = Make<TVellDirectColorLabel>({20, 30, 120, 55});
  l->AddText(u"ab", Plain());
  // An empty run gets no rectangle and is not counted. The next one therefore starts where "ab"
  // ended, at 2 + 14 = 16, and ends at 32 because bold characters are 8 wide.
  l->AddText(u"", Bold());
  l->AddText(u"12", Bold());
  l->AddText(u"cd", Plain());
  EXPECT_EQ(l->RunCount(), 3);
  ASSERT_EQ(l->RunRects().size(), 3u);
  EXPECT_EQ(Local(l->RunRects()[0], l), (TRect{2, 4, 16, 20}));
  EXPECT_EQ(Local(l->RunRects()[1], l), (TRect{16, 4, 32, 20}));
  EXPECT_EQ(Local(l->RunRects()[2], l), (TRect{32, 4, 46, 20}));
  EXPECT_FALSE(l->Truncated());
}

TEST_F(DirectLabelTest, ARunReachingTheEdgeStopsTheRowAndJoinsTheHint) {
  Show();
  auto* l = Make<TVellDirectColorLabel>({20, 30, 50, 55});
  form_->FullRepaint();
  const std::string ground = Bytes({20, 30, 50, 55});
  l->SetHint(u"former");
  l->AddText(u"ab", Plain());
  l->AddText(u"12", Bold());
  l->AddText(u"cd", Plain());
  // The row ends at 30 - 2 = 28. The bold run would reach 32, so it is cut there and "cd" gets no
  // rectangle, although the hint still includes it.
  ASSERT_EQ(l->RunRects().size(), 2u);
  EXPECT_EQ(Local(l->RunRects()[1], l), (TRect{16, 4, 28, 20}));
  EXPECT_TRUE(l->Truncated());
  EXPECT_EQ(l->Hint(), u"ab12cd");
  EXPECT_TRUE(l->ShowHint());
  // Cleared, the label shows the ground under it and keeps its hint.
  l->Clear();
  EXPECT_EQ(l->GetText(), u"");
  EXPECT_TRUE(l->RunRects().empty());
  EXPECT_EQ(l->Hint(), u"ab12cd");
  EXPECT_EQ(Bytes({20, 30, 50, 55}), ground);
}

// Wrapped, the runs go on at word boundaries on further lines, stacked from the top; a label too
// low for them all says so and has the whole text as its hint.
TEST_F(DirectLabelTest, WrappedRunsGoOnAtWordsOnFurtherLines) {
  Show();
  // Lines are 46 pixels wide here. "ab cd " takes 42 of them and "ef" would need 14 more, so it
  // starts the second line. The run's rectangle covers its first line only, and "12" goes on after
  // "ef" at 2 + 14 = 16.
  auto* l = Make<TVellDirectColorLabel>({20, 30, 70, 70});
  l->SetWordWrap(true);
  l->AddText(u"ab cd ef", Plain());
  l->AddText(u"12", Bold());
  EXPECT_EQ(l->TextHeight(), 32);
  ASSERT_EQ(l->RunRects().size(), 2u);
  EXPECT_EQ(Local(l->RunRects()[0], l), (TRect{2, 0, 44, 16}));  // "ab cd ", then "ef" below
  EXPECT_EQ(Local(l->RunRects()[1], l), (TRect{16, 16, 32, 32}));
  EXPECT_FALSE(l->Truncated());
  // SetBounds takes a width and height, unlike Make, whose rectangle has a right and bottom. The
  // two lines need 32 pixels and now have 20.
  l->SetBounds(20, 30, 50, 20);
  l->Redraw();
  EXPECT_TRUE(l->Truncated());
  EXPECT_EQ(l->Hint(), u"ab cd ef12");
}

// A word wider than a whole line (a long path, or a text without blanks) is drawn cut at the
// edge: the label says so, and its hint has the whole text.
TEST_F(DirectLabelTest, AWrappedWordWiderThanTheLineJoinsTheHint) {
  Show();
  auto* l = Make<TVellDirectColorLabel>({20, 30, 50, 70});
  l->SetWordWrap(true);
  // The path is 18 * 7 = 126 pixels wide against 26 in the line. Two lines would fit in the height
  // of 40, so it is the width that makes the label truncated.
  l->AddText(u"ab /usr/local/libexec", Plain());
  EXPECT_TRUE(l->Truncated());
  EXPECT_EQ(l->Hint(), u"ab /usr/local/libexec");
  EXPECT_TRUE(l->ShowHint());
}

}  // namespace
}  // namespace vt::direct::test
