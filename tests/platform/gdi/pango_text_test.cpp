#include <gtest/gtest.h>

#include <memory>

#include "platform/gdi/canvas.h"
#include "platform/gdi/pango_text_engine.h"

namespace vt::gdi {
namespace {

Font Tahoma(int height) {
  Font f;
  f.face = u"Tahoma";
  f.height = height;
  return f;
}

TEST(PangoText, AFaceThatIsNotInstalledFallsBackToAnInstalledSans) {
  PangoTextEngine engine;
  const std::string family = engine.ResolvedFamily(Tahoma(-12));
  EXPECT_FALSE(family.empty());
  const FontMetrics m = engine.Metrics(Tahoma(-12));
  EXPECT_GE(m.height, 12);
  EXPECT_LE(m.height, 20);
  EXPECT_EQ(m.height, m.ascent + m.descent);
  EXPECT_GT(m.ave_char_width, 3);
  EXPECT_LT(m.ave_char_width, 12);
}

TEST(PangoText, ExtentsArePlausibleAndGrowWithSizeAndWeight) {
  PangoTextEngine engine;
  const Font small = Tahoma(-12);
  const int w = engine.Width(small, u"Hello, World");
  EXPECT_GT(w, 50);
  EXPECT_LT(w, 120);
  Font bold = small;
  bold.weight = FW_BOLD;
  EXPECT_GT(engine.Width(bold, u"Hello, World"), w);
  EXPECT_GT(engine.Width(Tahoma(-24), u"Hello, World"), w * 3 / 2);

  const std::vector<int> ext = engine.PrefixExtents(small, u"Hello, World");
  ASSERT_EQ(ext.size(), 12u);
  EXPECT_EQ(ext.back(), w);
  for (size_t i = 1; i < ext.size(); ++i) EXPECT_LE(ext[i - 1], ext[i]) << i;
  EXPECT_GT(ext[0], 0);
}

// Latin, Chinese (another face, by fallback), a combining accent, an emoji outside the BMP
// and Hebrew: at every space the extent is the width of the prefix laid out alone, a pair's
// two units share their extent, and the last extent is the width of the whole line.
TEST(PangoText, PrefixExtentsFollowTheLineAcrossFacesAndScripts) {
  PangoTextEngine engine;
  const Font font = Tahoma(-13);
  const base::String text =
      u"Report 2024 \u4E2D\u6587\u6587\u4EF6 cafe\u0301 \U0001F600 \u05E9\u05DC\u05D5\u05DD end";
  const std::vector<int> ext = engine.PrefixExtents(font, text);
  ASSERT_EQ(ext.size(), text.size());
  EXPECT_EQ(ext.back(), engine.Width(font, text));
  for (size_t i = 0; i < text.size(); ++i) {
    if (i > 0) {
      EXPECT_LE(ext[i - 1], ext[i]) << i;
    }
    if (base::IsHighSurrogate(text[i])) {
      EXPECT_EQ(ext[i], ext[i + 1]) << i;
    }
    if (text[i] == u' ') {
      EXPECT_EQ(ext[i], engine.Width(font, base::StringView(text).substr(0, i + 1))) << i;
    }
  }
  // The Chinese characters are wider than the Latin ones.
  EXPECT_GT(ext[13] - ext[12], ext[1] - ext[0]);
}

TEST(PangoText, PositiveHeightAsksForTheCellHeight) {
  PangoTextEngine engine;
  const FontMetrics m = engine.Metrics(Tahoma(20));
  EXPECT_GE(m.height, 18);
  EXPECT_LE(m.height, 20);
  EXPECT_GT(engine.Metrics(Tahoma(-20)).height, m.height);
}

TEST(PangoText, DrawingChangesOnlyColourBytes) {
  Surface s(120, 30);
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) s.SetPixel(x, y, ((x + y) & 1) ? 0xFFFFFFFF : 0x80808080);
  const Surface before = s;
  Canvas canvas(s);
  canvas.SetTextEngine(std::make_shared<PangoTextEngine>());
  canvas.brush().style = BrushStyle::kClear;
  canvas.font() = Tahoma(-12);
  canvas.font().color = MakeRgb(200, 0, 0);
  Rect r{0, 0, 120, 30};
  canvas.DrawText(u"Hello, World", r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  int changed = 0;
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) {
      ASSERT_EQ(s.Pixel(x, y) >> 24, before.Pixel(x, y) >> 24) << x << "," << y;
      if (s.Pixel(x, y) != before.Pixel(x, y)) ++changed;
    }
  }
  EXPECT_GT(changed, 60);
  EXPECT_LT(changed, 120 * 30 / 2);
}

TEST(PangoText, WildSizesAndWeightsStayUsable) {
  PangoTextEngine engine;
  const FontMetrics huge = engine.Metrics(Tahoma(-2000000000));
  EXPECT_GT(huge.height, 1000);
  EXPECT_LT(huge.height, 1500);
  EXPECT_LE(engine.Metrics(Tahoma(2000000000)).height, 1024);
  Font dont_care = Tahoma(-12);
  dont_care.weight = 0;  // FW_DONTCARE draws as normal, not as the thinnest weight
  EXPECT_EQ(engine.Width(dont_care, u"Hello"), engine.Width(Tahoma(-12), u"Hello"));
  Surface s(50, 50);
  Canvas canvas(s);
  canvas.SetTextEngine(std::make_shared<PangoTextEngine>());
  canvas.font() = Tahoma(-2000000000);
  canvas.TextOut(0, 0, u"W");  // draws at the size limit, clipped to the surface
}

}  // namespace
}  // namespace vt::gdi
