// Finding header values and sections again in a composed report text (UTF-8): header lines are
// name, blanks, ": " and value joined by CR LF; each section is CR LF CR LF + title + ":" and
// its content lines.
#pragma once

#include <string>
#include <string_view>

namespace vt::crash {

// The value of the first header line called `name` that follows a CR LF, blanks and control
// characters trimmed; empty when there is none (so never the value of a report's first line).
std::string GetReportHeaderValue(std::string_view report, std::string_view name);
// The content of the section `title`, from the CR LF that ends its heading up to the next
// empty line; empty when there is none.
std::string GetReportSection(std::string_view report, std::string_view title);
// Inserts the line `name` with `value` after the line `after`, its colon aligned with that
// line's; nothing when `after` is missing or is the last line.
void InsertReportHeaderLine(std::string& report, std::string_view name, std::string_view after,
                            std::string_view value);
bool SameReportHeaderValue(std::string_view a, std::string_view b, std::string_view name);

}  // namespace vt::crash
