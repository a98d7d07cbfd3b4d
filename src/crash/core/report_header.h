// The first block of a bug report: one "name: value" line per fact about the moment, the
// machine, the process, the program and the exception. The facts come from a SystemFacts; the
// exception's own values are passed in.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "crash/core/qe_fields.h"
#include "platform/sys/system_facts.h"

namespace vt::crash {

struct ReportTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
ReportTime LocalReportTimeNow();

using HeaderField = std::pair<std::u16string, std::u16string>;

struct HeaderInput {
  ReportTime created;
  bool freeze = false;                 // a freeze report: no class, the freeze message
  std::u16string class_text;           // the exception's class text
  std::u16string message_text;         // its message text (or the freeze message)
  std::u16string version_setting;      // the module settings' version, shown when not empty
  std::vector<HeaderField> plugin_fields;  // header plug-ins, in their order
  uint64_t exception_number = 0;
  char16_t decimal_separator = u'.';
};

inline constexpr char16_t kCallstackCrcField[] = u"callstack crc";
inline constexpr char16_t kWillBeCalculatedSoon[] = u"will be calculated soon";
// What a report saved because the program ends says instead, of what was still to come.
inline constexpr char16_t kNotCalculatedBeforeTheEnd[] =
    u"was not calculated before the program ended";
inline constexpr char16_t kReporterVersion[] = u"4.0.8.1";

// The process-wide count of headers built, increased by one per call ("1" for the first).
uint64_t NextExceptionNumber();

// Two units of an up-time: "1 day", "1 hour 1 minute", "59 seconds"; empty for 0 seconds.
std::u16string UpTimeText(int64_t seconds);

// The header's fields in their order, each made under its own guard (one that fails is left
// out); empty values are still in the list.
std::vector<HeaderField> GatherHeaderFields(const sys::SystemFacts& facts,
                                            const HeaderInput& input);

// Sets the gathered fields into `list` (empty values dropped) and sets its add index so that
// fields added later stand in front of the one before "callstack crc".
void FillHeaderList(TIQEFields& list, const std::vector<HeaderField>& fields);

}  // namespace vt::crash
