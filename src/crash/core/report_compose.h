// The bug-report text from its header and section lists: header lines with the names padded to
// one column, then per section an empty line, its heading ending in ":" and its lines, with "."
// for an empty line so that no section holds one. Readers of the report file rely on this.
#pragma once

#include <string>

#include "crash/core/qe_fields.h"

namespace vt::crash {

// UTF-8, lines separated by CR LF. Each list is locked while it is read.
std::string ComposeReportText(TIQEFields& header, TIQEFields& sections);

}  // namespace vt::crash
