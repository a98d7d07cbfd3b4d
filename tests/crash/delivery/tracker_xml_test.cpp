#include "crash/delivery/tracker_xml.h"

#include <gtest/gtest.h>

#include "crash/delivery/fogbugz.h"

namespace vt::crash {
namespace {

TEST(TrackerXml, ChildrenAreTheOutermostElementsOfTheName) {
  struct Case {
    std::string xml;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"<a><item>1</item><item>2</item></a>", {"1", "2"}},
      // A nested element of the same name stays inside its parent.
      {"<item><id>1</id><item><id>5</id></item></item><item>2</item>",
       {"<id>1</id><item><id>5</id></item>", "2"}},
      {"<item xsi:type=\"x\">a</item><item/><item >b</item>", {"a", "", "b"}},
      // Other names that start alike are not the element.
      {"<items><itemx>no</itemx><item>yes</item></items>", {"yes"}},
      // An element that is never closed ends the list.
      {"<item>1</item><item>2<item>3</item>", {"1"}},
      {"<item", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (auto v : XmlChildren(c.xml, "item")) got.emplace_back(v);
    EXPECT_EQ(got, c.want) << c.xml;
  }
}

std::string Repeated(std::string_view unit, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += unit;
  return out;
}

// Crafted replies that once took quadratic time and memory: what comes out is never more than
// what came in.
TEST(TrackerXml, CraftedRepliesGiveLinearResults) {
  const size_t n = 40000;
  // One end tag for all of them: the outermost is never closed.
  EXPECT_TRUE(FindXmlValues(Repeated("<sArea>", n) + "</sArea>", "<sArea>").empty());

  const std::string nested = Repeated("<a>", n) + Repeated("</a>", n);
  const auto children = XmlChildren(nested, "a");
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0], Repeated("<a>", n - 1) + Repeated("</a>", n - 1));
}

TEST(TrackerXml, ListValuesAreTheOutermostElements) {
  struct Case {
    std::string xml;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"<areas><area><sArea>Misc</sArea><sProject>VT</sProject></area>"
       "<area><sArea> <![CDATA[Code & UI]]> </sArea></area></areas>",
       {"Misc", "Code & UI"}},
      {"<sArea ix=\"1\">a</sArea><sArea/><sAreas>no</sAreas>", {"a", ""}},
      {"<sArea>open", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FindXmlValues(c.xml, "<sArea>"), c.want) << c.xml;
}

TEST(TrackerXml, TextIsDecodedOnceAndEscapedBack) {
  EXPECT_EQ(XmlText("  a &amp;lt; &lt;/name&gt; \n"), "a &lt; </name>");
  EXPECT_EQ(XmlText("<![CDATA[a &amp; b]]>"), "a &amp; b");
  EXPECT_EQ(XmlEscape("<b> & \"x\" 'y'"), "&lt;b&gt; &amp; &quot;x&quot; &apos;y&apos;");
}

TEST(TrackerXml, IntegersAreDigitsOnly) {
  EXPECT_EQ(XmlInteger(" 42 "), 42);
  EXPECT_EQ(XmlInteger("-7"), -7);
  for (const char* bad : {"", " ", "4x2", "0x10", "+", "1e3", "1234567890123456789"}) {
    EXPECT_FALSE(XmlInteger(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace vt::crash
