// The page a program that answers web requests returns in place of the exception box: the
// message, a continue button, a button that shows the report, and the report itself.
#pragma once

#include <string>

namespace vt::crash {

class TIQESettings;

// Every text that goes into the page (title, message, captions, report) is HTML-escaped; the
// message's line ends become "<br>" after that, so no report text can leave its place.
std::string BuildBugReportHtml(const std::string& report_text, const TIQESettings& settings);

// "&", "<", ">", '"' and "'" as entities.
std::string HtmlEscape(const std::string& text);

}  // namespace vt::crash
