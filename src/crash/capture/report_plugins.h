// The report's plug-ins as the program registers them, in registration order; each exception
// reports from the list as it stood when the exception was caught.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "crash/core/report_sections.h"

namespace vt::crash {

// Appends a plug-in; its report is a section of its own when `flag` is 1, a header field else.
void AddReportPlugin(const std::u16string& name, const std::u16string& description,
                     std::function<std::string()> report, uint8_t flag);
// Removes the first plug-in called exactly `name`; an unknown name changes nothing.
void RemoveReportPlugin(const std::u16string& name);
// The list now. The vector lives as long as the process.
const std::vector<ReportPlugin>* CurrentReportPlugins();
// The names in order (tests).
std::vector<std::u16string> ReportPluginNames();

// "hardware", "processes" and "modules", each with its own section.
void AddStandardReportPlugins();
void RemoveStandardReportPlugins();

}  // namespace vt::crash
