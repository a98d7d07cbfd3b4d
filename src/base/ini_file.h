// The profile file: the settings file the program reads and writes one value at a time.
// Nothing is cached: every read parses the file as it is now, and every write is on disk when
// the call returns, so another instance of the program or a user's editor sees it at once.
// A write changes only the line it concerns; the rest of the file (other sections, their
// order, comments, the text encoding) stays as it was, and the file is replaced atomically.
// Several changes that belong together go through IniEdit, which writes them in one replace.
#pragma once

#include <cstdint>

#include "base/string_list.h"
#include "base/text.h"

namespace vt::base {

class IniFile {
 public:
  explicit IniFile(String file_name) : file_name_(std::move(file_name)) {}

  const String& FileName() const { return file_name_; }

  // Reads give the default when the file, the section or the key is missing or unreadable.
  // Where two sections differ only in case, the first one is used.
  String ReadString(StringView section, StringView key, StringView def) const;
  // A value that is not an integer in the 32-bit range gives the default.
  int32_t ReadInteger(StringView section, StringView key, int32_t def) const;
  // Any integer other than 0 is true.
  bool ReadBool(StringView section, StringView key, bool def) const;
  // Replaces `names` with the section's key names in file order.
  void ReadSection(StringView section, StringList& names) const;
  bool SectionExists(StringView section) const;
  bool ValueExists(StringView section, StringView key) const;

  // Writes throw Error when the file cannot be read or replaced, or when the name or value
  // would not read back as written (see CheckIniWrite). The file is created when missing.
  void WriteString(StringView section, StringView key, StringView value);
  void WriteInteger(StringView section, StringView key, int32_t value);
  // Written as 1 or 0.
  void WriteBool(StringView section, StringView key, bool value);
  // Removes every section of that name, with its keys and comments.
  void EraseSection(StringView section);

 private:
  String file_name_;
};

}  // namespace vt::base
