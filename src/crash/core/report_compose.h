// The bug-report text from its header and section lists: header lines with the names padded to
// one column, then per section an empty line, its heading ending in ":" and its lines, with "."
// for an empty line so that no section holds one. Readers of the report file rely on this.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "crash/core/qe_fields.h"

namespace vt::crash {

// A list entry that its completion has still to set: the placeholder it holds until then, and
// what a report saved because the program ends says in its place.
struct PendingText {
  std::u16string placeholder, at_the_end;
};

// The wording of a report saved because the program ends before it is complete: an entry that
// still holds its placeholder says that it was not calculated, and `ended_by` adds the header
// fields that tell what ended the program.
struct SavedAtTheEnd {
  std::map<std::u16string, PendingText> header, sections;
  std::vector<std::pair<std::u16string, std::u16string>> ended_by;
};

// UTF-8, lines separated by CR LF. Each list is locked while it is read. With `at_the_end`, the
// report as it is saved because the program ends (only entries whose text is still their
// placeholder change; every other text stays as it is).
std::string ComposeReportText(TIQEFields& header, TIQEFields& sections,
                              const SavedAtTheEnd* at_the_end = nullptr);

}  // namespace vt::crash
