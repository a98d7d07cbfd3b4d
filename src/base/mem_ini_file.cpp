/*
 * Parses INI text once into a list of sections and answers every lookup from memory. Parse fills
 * `sections_` in file order and `index_` with each section's position under its upper-cased name.
 * Find and Value repeat that upper-casing on what the caller passes, and the public reads are
 * built on them or on the list itself.
 */
#include "base/mem_ini_file.h"

#include "base/file_io.h"
#include "base/ini_syntax.h"
#include "base/text_file.h"

namespace vt::base {

MemIniFile::MemIniFile(String file_name) : file_name_(std::move(file_name)) {
  if (auto bytes = ReadFileIfExists(file_name_)) Parse(*bytes);
}

MemIniFile MemIniFile::FromBytes(std::string_view bytes) {
  MemIniFile ini;
  ini.Parse(bytes);
  return ini;
}

void MemIniFile::Parse(std::string_view bytes) {
  // Entries before the first header, and those of a section already seen, are dropped.
  Section* current = nullptr;
  // Only its address matters: it marks that the lines being read belong to a repeated section, and
  // nothing is stored in it.
  Section discarded;
  for (const String& text : SplitLines(DecodeText(bytes).text)) {
    IniLine line = ParseIniLine(text);
    if (line.kind == IniLine::Kind::Section) {
      // The size before the push is the position the new section will get. For a name already
      // present emplace changes nothing and `added` is false. Positions, unlike pointers, stay
      // valid when the vector grows.
      auto [it, added] = index_.emplace(UpperCase(line.name), sections_.size());
      if (added) {
        sections_.push_back({line.name, {}, {}});
        // push_back may move the sections, so the pointer is taken afresh after each one.
        current = &sections_.back();
      } else {
        current = &discarded;
      }
    } else if (line.kind == IniLine::Kind::Entry && !line.name.empty() && current &&
               current != &discarded) {
      // The key joins the ordered list only when the map took it, so a repeated key keeps its
      // first value and is listed once, in its first spelling.
      if (current->values.emplace(UpperCase(line.name), line.value).second)
        current->keys.push_back(line.name);
    }
  }
}

const MemIniFile::Section* MemIniFile::Find(StringView section) const {
  // The name is folded just as Parse folded it; any difference between the two would make sections
  // unreachable.
  auto it = index_.find(UpperCase(TrimView(section)));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

const String* MemIniFile::Value(StringView section, StringView key) const {
  const Section* s = Find(section);
  if (!s) return nullptr;
  auto it = s->values.find(UpperCase(TrimView(key)));
  return it == s->values.end() ? nullptr : &it->second;
}

String MemIniFile::ReadString(StringView section, StringView key, StringView def) const {
  const String* v = Value(section, key);
  return v ? *v : String(def);
}

int32_t MemIniFile::ReadInteger(StringView section, StringView key, int32_t def) const {
  const String* text = Value(section, key);
  return text ? IniInteger(*text, def) : def;
}

bool MemIniFile::ReadBool(StringView section, StringView key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void MemIniFile::ReadSection(StringView section, StringList& names) const {
  names.Clear();
  if (const Section* s = Find(section))
    for (const String& key : s->keys) names.Add(key);
}

void MemIniFile::ReadSections(StringList& names) const {
  names.Clear();
  for (const Section& s : sections_) names.Add(s.name);
}

bool MemIniFile::SectionExists(StringView section) const {
  return Find(section) != nullptr;
}

bool MemIniFile::ValueExists(StringView section, StringView key) const {
  return Value(section, key) != nullptr;
}

}  // namespace vt::base
