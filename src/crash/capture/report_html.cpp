/*
 * Builds the page from the report text and the settings alone, without the exception object.
 * Message fills in the message template, ShowButtonCell makes the button that reveals the report,
 * and BuildBugReportHtml puts both into a table above the text area with the report.
 */
#include "crash/capture/report_html.h"

#include "base/text.h"
#include "crash/core/qe_settings.h"
#include "crash/core/report_vars.h"
#include "crash/delivery/report_text.h"

namespace vt::crash {
namespace {

constexpr char kCrLf[] = "\r\n";

// The settings have turned "%LF%" into CR LF already: each line end becomes "<br>" + CR LF.
std::string LineEndsToBreaks(const std::string& escaped) {
  std::string out;
  for (size_t i = 0; i < escaped.size(); ++i) {
    // CR LF counts as one line end, hence the extra step over the LF. "a\r\nb\nc" becomes
    // "a<br>\r\nb<br>\r\nc"; a CR without LF is copied as it is.
    if (escaped.compare(i, 2, kCrLf) == 0) {
      out += "<br>\r\n";
      ++i;
    } else if (escaped[i] == '\n') {
      out += "<br>\r\n";
    } else {
      out += escaped[i];
    }
  }
  return out;
}

std::string Message(const std::string& report, const TIQESettings& settings) {
  std::u16string text = settings.ExceptMsg();
  ReportVars vars = SystemReportVars(u"", nullptr);
  // Class, message and details are read back out of the report text, so they agree with the report
  // on the page.
  vars.except_class = base::FromUtf8(GetReportHeaderValue(report, "exception class"));
  vars.except_message = base::FromUtf8(GetReportHeaderValue(report, "exception message"));
  vars.error_details = base::FromUtf8(GetReportSection(report, "error details"));
  vars.bug_report = base::FromUtf8(report);
  ExpandReportVars(text, vars);
  // The order matters: variables are expanded first so that their values are escaped too, and the
  // breaks come last because escaping would turn "<br>" into visible text.
  return LineEndsToBreaks(HtmlEscape(base::ToUtf8(text)));
}

std::string ShowButtonCell(const TIQESettings& settings) {
  // No button is needed when the report is visible from the start; the space keeps the cell from
  // being empty.
  if (settings.AutoShowBugRep() || !settings.ShowBtnVis()) return "&nbsp;";
  return "<button onClick=\"document.getElementById('bugReport').style.visibility='visible';"
         "this.style.visibility='hidden';\" style=\"height:19.5pt;\">&nbsp;" +
         HtmlEscape(base::ToUtf8(settings.ShowBtnTxt())) + "&nbsp;</button>";
}

}  // namespace

std::string HtmlEscape(const std::string& text) {
  // The apostrophe gets a numeric entity because HTML 4 does not define "&apos;".
  return base::MarkupEscape(text, "&#39;");
}

std::string BuildBugReportHtml(const std::string& report_text, const TIQESettings& settings) {
  // The button itself is always on the page; the setting only decides between its own caption and
  // this fixed one.
  const std::string continue_caption = settings.ContinueBtnVis()
                                           ? HtmlEscape(base::ToUtf8(settings.ContinueBtnTxt()))
                                           : "continue application";
  std::string page;
  page += "<html><head><title>" + HtmlEscape(base::ToUtf8(settings.TitleBar())) +
          "</title></head><body>" + kCrLf;
  page += std::string("<table border=\"0\" width=\"100%\" height=\"100%\">") + kCrLf;
  page += std::string("<tr><td colspan=4 style=\"height:2pt;\"></td></tr>") + kCrLf;
  page +=
      "<tr><td colspan=4 valign=\"top\"><p style=\"font-family:Tahoma,'MS Sans Serif';"
      "font-size:13pt;margin-left:4px;\">" +
      Message(report_text, settings) + "</p></td></tr>" + kCrLf;
  page += std::string("<tr><td colspan=4 style=\"height:8pt;\"></td></tr>") + kCrLf;
  page += "<tr><td><button onClick=\"history.back();\" style=\"height:19.5pt;\">&nbsp;" +
          continue_caption + "&nbsp;</button></td>" + kCrLf;
  page += std::string("<td><p>&nbsp;&nbsp;</p></td>") + kCrLf;
  page += "<td>" + ShowButtonCell(settings) + "</td>" + kCrLf;
  page += std::string("<td width=\"100%\"></td></tr>") + kCrLf;
  page += std::string("<tr><td colspan=4 style=\"height:8pt;\"></td></tr>") + kCrLf;
  page += std::string("<tr><td colspan=4 height=\"100%\">") + kCrLf;
  // The style attribute stays open here, so that the visibility can be added before the quote that
  // closes it.
  page +=
      "<textarea id=\"bugReport\" readonly cols=\"80\" rows=\"20\" "
      "style=\"width:100%;height:100%;";
  // The show button's script finds this element by its id "bugReport" and sets the same property
  // to visible, so id and property must match there.
  if (!settings.AutoShowBugRep()) page += "visibility:hidden;";
  page += std::string("\">") + kCrLf;
  // Escaping keeps a "</textarea>" inside the report from closing the element early.
  page += HtmlEscape(report_text) + "</textarea></td></tr></table></body></html>";
  return page;
}

}  // namespace vt::crash
