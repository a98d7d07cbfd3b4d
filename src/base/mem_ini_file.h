// An INI file read once into memory, for files read many times and never written: language
// files and downloaded INI texts. The encoding comes from the byte-order mark (UTF-8, UTF-16
// LE or BE), UTF-8 without one. Names match without regard to ASCII case; where two sections
// differ only in case, the first one is the section and the later one is never seen.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/string_list.h"
#include "base/text.h"

namespace vt::base {

class MemIniFile {
 public:
  // A missing file gives an empty one; a file that exists but cannot be read throws Error.
  explicit MemIniFile(String file_name);
  static MemIniFile FromBytes(std::string_view bytes);

  const String& FileName() const { return file_name_; }

  String ReadString(StringView section, StringView key, StringView def) const;
  // A value that is not an integer in the 32-bit range gives the default.
  int32_t ReadInteger(StringView section, StringView key, int32_t def) const;
  // Any integer other than 0 is true.
  bool ReadBool(StringView section, StringView key, bool def) const;
  // Replaces `names` with the section's key names in file order.
  void ReadSection(StringView section, StringList& names) const;
  // Replaces `names` with the section names in file order, each once.
  void ReadSections(StringList& names) const;
  bool SectionExists(StringView section) const;
  bool ValueExists(StringView section, StringView key) const;

 private:
  struct Section {
    String name;
    std::vector<String> keys;                   // file order, each once
    std::unordered_map<String, String> values;  // by upper-cased key; the first one wins
  };
  MemIniFile() = default;
  void Parse(std::string_view bytes);
  const Section* Find(StringView section) const;
  const String* Value(StringView section, StringView key) const;

  String file_name_;
  std::vector<Section> sections_;
  std::unordered_map<String, size_t> index_;  // by upper-cased name
};

}  // namespace vt::base
