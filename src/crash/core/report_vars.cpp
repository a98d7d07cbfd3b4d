/*
 * Fills the placeholders of a text in place, one after another in a fixed order, from the values
 * and lookups in a ReportVars. SystemReportVars prepares such a set from the running system and
 * leaves the costlier values as functions, called only if their placeholder is found. Because the
 * steps share one text, a value put in early is itself searched for the placeholders that come
 * later.
 */
#include "crash/core/report_vars.h"

#include <unistd.h>

#include <climits>

#include "base/text.h"
#include "crash/core/module_paths.h"
#include "crash/core/qel_numbers.h"
#include "crash/core/qel_paths.h"
#include "crash/core/special_folders.h"

namespace vt::crash {
namespace {

std::u16string Two(int v) { return IntToDecStrW(v, 2, u'0'); }

std::u16string DateText(const base::SystemTime& t) {
  return IntToDecStrW(t.year, 4, u'0') + u"-" + Two(t.month) + u"-" + Two(t.day);
}

// Milliseconds are not padded to three digits, so 7 gives "09:05:03, 7ms".
std::u16string TimeText(const base::SystemTime& t) {
  return Two(t.hour) + u":" + Two(t.minute) + u":" + Two(t.second) + u", " +
         IntToDecStrW(t.milliseconds, 1, u'0') + u"ms";
}

// A lookup that was never set counts as an empty answer. A null fallback lets the empty answer
// stand.
std::u16string Call(const std::function<std::u16string()>& f, const char16_t* fallback) {
  std::u16string v = f ? f() : std::u16string();
  return v.empty() && fallback != nullptr ? fallback : v;
}

class Expander {
 public:
  explicit Expander(std::u16string& text) : text_(text) {}

  void Put(std::u16string_view name, const std::u16string& value) {
    SwapSubstringW(text_, name, value);
  }
  // Computes the value only when the placeholder occurs.
  template <class F>
  void PutLazily(std::u16string_view name, F&& value) {
    // Looks at the text as it is by now, so a placeholder brought in by an earlier value also
    // triggers the lookup. The search is exact as to case.
    if (text_.find(name) != std::u16string::npos) Put(name, value());
  }

 private:
  std::u16string& text_;
};

std::u16string HostName() {
  // The buffer starts zeroed and its last byte is withheld from the call, so the name is
  // terminated even if it was cut short.
  char buf[HOST_NAME_MAX + 1] = {};
  return gethostname(buf, sizeof buf - 1) == 0 ? base::FromUtf8(buf) : std::u16string();
}

}  // namespace

void ExpandReportVars(std::u16string& text, const ReportVars& v) {
  Expander e(text);
  e.Put(u"%appname%", FileNameOfPath<char16_t>(v.app_path));
  e.Put(u"%modname%", FileNameOfPath<char16_t>(v.module_path));
  e.PutLazily(u"%appversion%", [&] { return Call(v.app_version, u"?"); });
  e.PutLazily(u"%modversion%", [&] { return Call(v.module_version, u"?"); });
  e.Put(u"%exceptClass%", v.except_class);
  e.Put(u"%exceptMsg%", v.except_message.empty() ? u"Unknown" : v.except_message);
  e.Put(u"%bugReport%", v.bug_report);
  // Comes after the message and the bug report, so a "%LF%" inside those becomes a line break too.
  e.Put(u"%LF%", u"\r\n");
  e.Put(u"%date%", DateText(v.local_now));
  e.Put(u"%time%", TimeText(v.local_now));
  e.Put(u"%datetime%", DateText(v.local_now) + u", " + TimeText(v.local_now));
  e.PutLazily(u"%computerName%", [&] { return Call(v.computer_name, nullptr); });
  e.PutLazily(u"%os%", [&] { return Call(v.os_text, nullptr); });
  e.Put(u"%errorDetails%", v.error_details);
  auto folder = [&](int id) {
    return v.special_folder ? v.special_folder(id) : std::u16string();
  };
  e.PutLazily(u"%desktop%", [&] { return folder(kFolderDesktop); });
  e.PutLazily(u"%userappdata%", [&] { return folder(kFolderAppData); });
  e.PutLazily(u"%commonappdata%", [&] { return folder(kFolderCommonAppData); });
}

ReportVars SystemReportVars(const std::u16string& module_path,
                            std::function<std::u16string()> os_text) {
  ReportVars v;
  v.app_path = GetModulePath(0);
  v.module_path = module_path.empty() ? v.app_path : module_path;
  // The time is taken once here, so date and time agree in all texts expanded from the same set.
  v.local_now = base::FileTimeToSystemTime(base::FileTimeToLocalFileTime(base::NowFileTime()));
  v.computer_name = HostName;
  v.os_text = std::move(os_text);
  v.special_folder = [](int id) { return GetSpecialFolderPath(id, false); };
  return v;
}

}  // namespace vt::crash
