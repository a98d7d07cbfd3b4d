// The report's own plug-ins: "modules", "processes" and "hardware", each a section of its own,
// formatted from the records that platform/sys collects.
#pragma once

#include <string>
#include <vector>

#include "crash/core/report_sections.h"
#include "platform/sys/report_records.h"

namespace vt::crash {

// One line per module: base address, file name, version and folder in columns.
std::string ModulesPluginText(const std::vector<sys::ModuleRecord>& modules);
// One line per process: id in hex, file name, session, priority and folder in columns.
std::string ProcessesPluginText(const std::vector<sys::ProcessRecord>& processes);
// "+ class" lines, each followed by its devices as "  - name (driver x version)", sorted.
std::string HardwarePluginText(const std::vector<sys::DeviceRecord>& devices);

// The three plug-ins over the live system.
std::vector<ReportPlugin> StandardReportPlugins();

}  // namespace vt::crash
