/*
 * Checks the HTML page built from a bug report and the settings. The fixture feeds a settings
 * stream through the resource lookup, makes it the main settings and takes both down after the
 * test. One test compares a whole page text for text; the other passes a report full of markup and
 * looks for its escaped form.
 */
#include "crash/capture/report_html.h"

#include <gtest/gtest.h>

#include "crash/core/qe_settings.h"
#include "crash/core/settings_stream_builder.h"

namespace vt::crash {
namespace {

class ReportHtmlTest : public ::testing::Test {
 protected:
  // The settings and the lookup outlive a test unless reset, and would leak into the next one.
  void TearDown() override {
    SetMainSettings(nullptr);
    SetSettingsResourceLookup(nullptr);
  }
  // The lookup goes in before the TIQESettings is made, so the stream is there whenever it is
  // read. Don't keep the reference past TearDown or another call, since both replace the main
  // settings.
  const TIQESettings& Settings(const std::string& stream) {
    SetSettingsResourceLookup(
        [stream](ModuleHandle) -> std::optional<std::string> { return stream; });
    SetMainSettings(std::make_shared<TIQESettings>(0));
    return *MainSettings();
  }
};

// Markup sits in two places: in the message, which the page repeats above the report, and in the
// last line, which would close the textarea early if it were copied as is.
const char kReport[] =
    "date/time          : 2026-12-13\r\n"
    "exception class    : std::runtime_error\r\n"
    "exception message  : <b>bold</b> & \"quoted\".\r\n"
    "\r\n"
    "main thread ($1):\r\n"
    "</textarea><script>alert(1)</script>";

TEST_F(ReportHtmlTest, PageInItsOrderWithTheReportHiddenBehindItsButton) {
  const TIQESettings& s = Settings(test::StreamBuilder()
                                       .Text("TitleBar", "Vell Tarvik")
                                       .Text("ExceptMsg", "Failed.%LF%Sorry.")
                                       .Bool("AutoShowBugRep", false)
                                       .Bool("ShowBtnVis", true)
                                       .Bool("ContinueBtnVis", false)
                                       .End());
  const std::string page = BuildBugReportHtml("r", s);
  // The %LF% of ExceptMsg comes out as <br> and a line break. HTML parsers drop the line break
  // right after the textarea tag, so the shown report starts at "r".
  EXPECT_EQ(page,
            "<html><head><title>Vell Tarvik</title></head><body>\r\n"
            "<table border=\"0\" width=\"100%\" height=\"100%\">\r\n"
            "<tr><td colspan=4 style=\"height:2pt;\"></td></tr>\r\n"
            "<tr><td colspan=4 valign=\"top\"><p style=\"font-family:Tahoma,'MS Sans Serif';"
            "font-size:13pt;margin-left:4px;\">Failed.<br>\r\nSorry.</p></td></tr>\r\n"
            "<tr><td colspan=4 style=\"height:8pt;\"></td></tr>\r\n"
            "<tr><td><button onClick=\"history.back();\" style=\"height:19.5pt;\">&nbsp;"
            "continue application&nbsp;</button></td>\r\n"
            "<td><p>&nbsp;&nbsp;</p></td>\r\n"
            "<td><button onClick=\"document.getElementById('bugReport').style.visibility="
            "'visible';this.style.visibility='hidden';\" style=\"height:19.5pt;\">&nbsp;"
            "show bug report&nbsp;</button></td>\r\n"
            "<td width=\"100%\"></td></tr>\r\n"
            "<tr><td colspan=4 style=\"height:8pt;\"></td></tr>\r\n"
            "<tr><td colspan=4 height=\"100%\">\r\n"
            "<textarea id=\"bugReport\" readonly cols=\"80\" rows=\"20\" "
            "style=\"width:100%;height:100%;visibility:hidden;\">\r\n"
            "r</textarea></td></tr></table></body></html>");
}

TEST_F(ReportHtmlTest, NoTextOfTheReportLeavesItsPlace) {
  const TIQESettings& s = Settings(test::StreamBuilder()
                                       .Text("ExceptMsg", "%exceptClass%: %exceptMsg%")
                                       .Bool("AutoShowBugRep", true)
                                       .End());
  const std::string page = BuildBugReportHtml(kReport, s);
  // The placeholders are filled from the report's own "exception class" and "exception message"
  // lines, and the values are escaped.
  EXPECT_NE(page.find("std::runtime_error: &lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot;."
                      "</p>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("\r\n&lt;/textarea&gt;&lt;script&gt;alert(1)&lt;/script&gt;</textarea>"),
            std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("<td>&nbsp;</td>"), std::string::npos);  // the report shows at once
  // A button's script would write visibility='hidden', so this spelling, with its colon, matches
  // the textarea's style alone.
  EXPECT_EQ(page.find("visibility:hidden;"), std::string::npos);
}

}  // namespace
}  // namespace vt::crash
