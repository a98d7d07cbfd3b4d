// The placeholders of the reporter's texts (mail subjects and bodies, file names, messages).
#pragma once

#include <functional>
#include <string>

#include "base/file_time.h"

namespace vt::crash {

// What the placeholders stand for. The lookups run only when their placeholder occurs.
struct ReportVars {
  std::u16string app_path;     // the executable
  std::u16string module_path;  // the module the text belongs to
  // "%appversion%" and "%modversion%": the settings' version, else the file's version, else "?".
  std::function<std::u16string()> app_version;
  std::function<std::u16string()> module_version;
  std::u16string except_class;
  std::u16string except_message;  // "Unknown" when empty
  std::u16string bug_report;
  std::u16string error_details;
  base::SystemTime local_now;
  std::function<std::u16string()> computer_name;
  std::function<std::u16string()> os_text;
  std::function<std::u16string(int folder)> special_folder;  // without a trailing "/"
};

// Replaces, in this order, "%appname%", "%modname%", "%appversion%", "%modversion%",
// "%exceptClass%", "%exceptMsg%", "%bugReport%", "%LF%" (CR LF), "%date%" (yyyy-mm-dd),
// "%time%" (hh:mm:ss, <ms>ms), "%datetime%", "%computerName%", "%os%", "%errorDetails%",
// "%desktop%", "%userappdata%" and "%commonappdata%".
void ExpandReportVars(std::u16string& text, const ReportVars& vars);

// The system's values for the lookups: the local time now, the host name, the special folders
// and the executable's path; versions answer "?" until the caller sets them.
ReportVars SystemReportVars(const std::u16string& module_path, std::function<std::u16string()> os_text);

}  // namespace vt::crash
