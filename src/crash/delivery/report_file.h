// The report file: every report appended as UTF-8 text followed by an empty line, a repeated
// report counted instead of kept twice, the file held under its size limit. The file is
// rewritten whole into a temporary file that then replaces it, so a failed write leaves the
// old file as it was; a second writer waits for the first.
#pragma once

#include <cstdint>
#include <string>

namespace vt::crash {

class TIQESettings;

struct ReportFileRules {
  bool append = true;           // AppendBugReps
  uint32_t size_limit = 0;      // BugRepFileSize; 0: none
  bool no_dup_excepts = false;  // NoDupExcepts
  int dup_except_def = 0;       // DupExceptDef: 0 first checksum, 1 first two, else all three
  bool no_dup_freezes = false;  // NoDupFreezes
  int dup_freeze_def = 0;       // DupFreezeDef
};
ReportFileRules ReportFileRulesOf(const TIQESettings& settings);

// The part of the report's "callstack crc" that makes an older report a duplicate; empty when
// no duplicate is to be looked for (a placeholder checksum never qualifies).
std::string DuplicateKey(const std::string& report, const ReportFileRules& rules);
// The file's text with the duplicate of `report` cut out (and `report` given its "count"),
// then trimmed to the limit.
std::string CompactReportFile(std::string file, std::string& report, const ReportFileRules& rules);

// Adds the report to the file at `path` (UTF-8); false when it could not be written. The text
// of an earlier save that `report` takes the place of (`replaces`, the same report saved before
// it was complete) is cut out of the file when it is still there.
bool WriteReportFile(const std::string& path, std::string report, const ReportFileRules& rules,
                     const std::string& replaces = {});

// The report file of the settings: BugRepFile beside the program; when that cannot be written
// and BugRepFile is a bare name, the same name in the user's folder for the program. A given
// name is used as it is, with the same fallback.
bool SaveBugReportFile(const std::u16string& name, const std::string& report,
                       const TIQESettings& settings, const std::string& replaces = {});
// BugRepFile made absolute against the program folder, and its per-user fallback.
std::u16string ReportFilePath(const TIQESettings& settings);
std::u16string FallbackReportFilePath(const TIQESettings& settings);

}  // namespace vt::crash
