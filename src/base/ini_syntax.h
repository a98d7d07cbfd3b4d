// The line grammar both INI readers share. A line is a section header "[name]", a comment
// (first non-blank character ';'), blank, or an entry "key=value"; a line without '=' is a key
// with an empty value. Names and values are trimmed; names match without regard to ASCII case.
#pragma once

#include <cstdint>

#include "base/text.h"

namespace vt::base {

struct IniLine {
  enum class Kind { Blank, Comment, Section, Entry };
  Kind kind = Kind::Blank;
  String name;   // section name or key
  String value;  // entries only
};

IniLine ParseIniLine(StringView line);

// A 32-bit integer value, decimal or hexadecimal ("$1F", "0x1F"); anything else gives `def`.
int32_t IniInteger(StringView value, int32_t def);

// Throws Error when a section, key or value could not be read back as written: an empty or
// multi-line name, a key with '=' or starting with ';' or '[', a section name with ']'.
void CheckIniWrite(StringView section, StringView key, StringView value);

}  // namespace vt::base
