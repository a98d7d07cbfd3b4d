/*
 * Formats module, process and device records as report text, and binds each formatter to its live
 * collector in StandardReportPlugins. The two column formatters first measure the widest entries
 * and then write the lines. Each line is written with a leading line break, and the final
 * substr(2) drops the first one, so empty input gives empty text.
 */
#include "crash/core/plugin_lists.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace vt::crash {
namespace {

// Pads but never cuts: a longer string comes back whole. The width counts bytes, not characters.
std::string Padded(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// `digits` is a minimum. The largest 64-bit value needs 16 digits and the terminator, which fits
// the buffer for the widths used here.
std::string Hex(uint64_t v, int digits) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%0*llx", digits, static_cast<unsigned long long>(v));
  return buffer;
}

bool LessNoCase(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

}  // namespace

std::string ModulesPluginText(const std::vector<sys::ModuleRecord>& modules) {
  size_t name_width = 0, version_width = 0;
  for (const auto& m : modules) {
    // The extra column keeps one space after the longest name.
    name_width = std::max(name_width, m.file_name.size() + 1);
    version_width = std::max(version_width, m.version.size() + 1);
  }
  std::string text;
  for (const auto& m : modules)
    text += "\r\n" + Hex(m.base, 16) + " " + Padded(m.file_name, name_width) +
            Padded(m.version, version_width) + m.folder;
  return text.empty() ? text : text.substr(2);
}

std::string ProcessesPluginText(const std::vector<sys::ProcessRecord>& processes) {
  size_t id_width = 0, name_width = 0, session_width = 0, priority_width = 0;
  for (const auto& p : processes) {
    id_width = std::max(id_width, Hex(p.pid, 1).size());
    name_width = std::max(name_width, p.file_name.size());
    // Session 0 is left out of the measure, so the whole column disappears when no process has
    // another session.
    if (p.session != 0) session_width = std::max(session_width, std::to_string(p.session).size());
    priority_width = std::max(priority_width, p.priority.size());
  }
  std::string text;
  for (const auto& p : processes) {
    // Ids are zero-filled to the widest one: 0x1a beside 0x3e8 is written "01a".
    text += "\r\n" + Hex(p.pid, int(id_width)) + " " + Padded(p.file_name, name_width);
    if (session_width > 0)
      text += " " + Padded(p.session ? std::to_string(p.session) : "", session_width);
    text += " " + Padded(p.priority, priority_width) + " " + p.folder;
  }
  return text.empty() ? text : text.substr(2);
}

std::string HardwarePluginText(const std::vector<sys::DeviceRecord>& devices) {
  // A class keeps the spelling it was first seen with.
  std::vector<sys::DeviceRecord> sorted = devices;
  // The unified spelling must be set before sorting, because the order of first sight is lost
  // afterwards.
  for (size_t i = 0; i < sorted.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (strcasecmp(sorted[j].class_name.c_str(), sorted[i].class_name.c_str()) == 0) {
        sorted[i].class_name = sorted[j].class_name;
        break;
      }
  // Classes by name, devices by name within their class; equal names are all kept.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    if (strcasecmp(a.class_name.c_str(), b.class_name.c_str()) != 0)
      return LessNoCase(a.class_name, b.class_name);
    return LessNoCase(a.name, b.name);
  });
  std::string text, current;
  bool first = true;
  for (const auto& d : sorted) {
    // `first` is needed for an empty class name, which would equal the empty `current` and get no
    // heading.
    if (first || strcasecmp(d.class_name.c_str(), current.c_str()) != 0) {
      text += "\r\n+ " + d.class_name;
      current = d.class_name;
      first = false;
    }
    text += "\r\n  - " + d.name;
    if (!d.driver.empty())
      text += " (driver " + d.driver + (d.driver_version.empty() ? "" : " " + d.driver_version) + ")";
  }
  return text.empty() ? text : text.substr(2);
}

std::vector<ReportPlugin> StandardReportPlugins() {
  return {
      {u"modules", true, [] { return ModulesPluginText(sys::CollectModules()); }},
      {u"processes", true, [] { return ProcessesPluginText(sys::CollectProcesses()); }},
      {u"hardware", true, [] { return HardwarePluginText(sys::CollectDevices()); }},
  };
}

}  // namespace vt::crash
