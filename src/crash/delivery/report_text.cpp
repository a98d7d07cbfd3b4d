/*
 * Reads and edits a finished report by plain text search, without parsing it first. Header lookups
 * anchor on a CR LF before the name, section lookups on an empty line before the title; whatever
 * is not found yields an empty string or leaves the report unchanged.
 */
#include "crash/delivery/report_text.h"

#include "crash/core/qel_strings.h"

namespace vt::crash {

std::string GetReportHeaderValue(std::string_view report, std::string_view name) {
  const size_t at = report.find("\r\n" + std::string(name));
  if (at == std::string_view::npos) return {};
  const size_t start = at + 2 + name.size();
  const size_t end = report.find("\r\n", start);
  std::string_view line = report.substr(start, end == std::string_view::npos ? end : end - start);
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  // Splitting at the first colon keeps later ones: "time : 12:30" gives "12:30".
  return StrippedA(line.substr(colon + 1));
}

std::string GetReportSection(std::string_view report, std::string_view title) {
  const std::string heading = "\r\n\r\n" + std::string(title) + ":";
  const size_t at = report.find(heading);
  if (at == std::string_view::npos) return {};
  const size_t start = at + heading.size();
  const size_t end = report.find("\r\n\r\n", start);
  return std::string(report.substr(start, end == std::string_view::npos ? end : end - start));
}

void InsertReportHeaderLine(std::string& report, std::string_view name, std::string_view after,
                            std::string_view value) {
  const size_t at = report.find("\r\n" + std::string(after));
  if (at == std::string::npos) return;
  const size_t end = report.find("\r\n", at + 2);
  if (end == std::string::npos) return;
  const size_t colon = report.find(':', at + 2);
  // A colon beyond the line's end belongs to a later line and cannot be aligned with.
  if (colon == std::string::npos || colon > end) return;
  std::string line = "\r\n" + std::string(name);
  const size_t width = colon - (at + 2);
  // With the colon at column 10, "count" gets 5 blanks; a longer name is not cut and pushes its
  // colon right.
  if (line.size() - 2 < width) line.append(width - (line.size() - 2), ' ');
  line += ": " + std::string(value);
  report.insert(end, line);
}

// A line missing from both reports counts as the same.
bool SameReportHeaderValue(std::string_view a, std::string_view b, std::string_view name) {
  return GetReportHeaderValue(a, name) == GetReportHeaderValue(b, name);
}

}  // namespace vt::crash
