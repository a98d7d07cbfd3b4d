// What the C library printed before it aborted the program ("free(): double free detected in
// tcache 2", a failed assertion's line): it keeps that text for the core dump, and the report
// of the abort takes it from there.
#pragma once

#include <cstdint>
#include <string>

namespace vt::crash {

// The C library's last abort message without its line end; empty when it printed none.
std::u16string AbortMessage();

// The text of the C library's abort-message record at `record` (its size word, then the
// text), read without trusting either: empty when unreadable.
std::u16string AbortMessageAt(uint64_t record);

}  // namespace vt::crash
