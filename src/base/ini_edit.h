// Changes to a profile file made in memory and written back in one atomic replace, so that an
// end in between (a kill, a power cut, a full disk) leaves the file as it was before all of them
// or after all of them, never part-way.
#pragma once

#include <cstdint>

#include "base/ini_document.h"
#include "base/text.h"

namespace vt::base {

class IniEdit {
 public:
  // Reads the file as it is now; a missing file starts empty. Throws Error when the file exists
  // but cannot be read, so that a file never gets rewritten from nothing.
  explicit IniEdit(String file_name);

  // Each change throws Error, and leaves the text as it was, when the name or value would not
  // read back as written (see CheckIniWrite).
  void WriteString(StringView section, StringView key, StringView value);
  void WriteInteger(StringView section, StringView key, int32_t value);
  // Written as 1 or 0.
  void WriteBool(StringView section, StringView key, bool value);
  // Removes every section of that name, with its keys and comments.
  void EraseSection(StringView section);

  // Replaces the file with the changed text when anything changed; throws Error when it cannot.
  void Commit();

 private:
  String file_name_;
  IniDocument doc_;
  bool changed_ = false;
};

}  // namespace vt::base
