// The profile file's text as lines, for the read-modify-replace cycle of each write.
#pragma once

#include <optional>
#include <vector>

#include "base/ini_syntax.h"
#include "base/text_file.h"

namespace vt::base {

struct IniDocument {
  std::vector<String> lines;
  std::vector<IniLine> parsed;  // one per line
  TextEncoding encoding = TextEncoding::Utf8;
  bool crlf = true;  // else bare LF

  // Parses `bytes`; nullopt stands for a missing file.
  static IniDocument FromBytes(const std::optional<std::string>& bytes);
  std::string ToBytes() const;

  // Lines [first, end) of the first section named `name` (first is its header line).
  struct Range {
    size_t first, end;
  };
  std::optional<Range> FindSection(StringView name) const;
  // The line of the first entry `key` in the first section `section`.
  std::optional<size_t> FindKey(StringView section, StringView key) const;

  void Insert(size_t at, String line);
  void Erase(size_t first, size_t end);
};

}  // namespace vt::base
