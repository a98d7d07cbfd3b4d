#include "base/ini_file.h"

#include "base/error.h"
#include "base/file_io.h"
#include "base/ini_document.h"

namespace vt::base {
namespace {

// A read never fails: an unreadable file reads as an empty one.
IniDocument LoadForRead(const String& file_name) {
  try {
    return IniDocument::FromBytes(ReadFileIfExists(file_name));
  } catch (const Error&) {
    return IniDocument::FromBytes(std::nullopt);
  }
}

void Save(const String& file_name, const IniDocument& doc) {
  ReplaceFileAtomically(file_name, doc.ToBytes());
}

}  // namespace

String IniFile::ReadString(StringView section, StringView key, StringView def) const {
  IniDocument doc = LoadForRead(file_name_);
  auto line = doc.FindKey(section, key);
  return line ? doc.parsed[*line].value : String(def);
}

int32_t IniFile::ReadInteger(StringView section, StringView key, int32_t def) const {
  return IniInteger(ReadString(section, key, u""), def);
}

bool IniFile::ReadBool(StringView section, StringView key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::ReadSection(StringView section, StringList& names) const {
  names.Clear();
  IniDocument doc = LoadForRead(file_name_);
  auto range = doc.FindSection(section);
  if (!range) return;
  for (size_t i = range->first + 1; i < range->end; ++i) {
    const IniLine& line = doc.parsed[i];
    // A key written twice is one key: the first occurrence is the one reads see.
    if (line.kind == IniLine::Kind::Entry && !line.name.empty() && names.IndexOf(line.name) < 0)
      names.Add(line.name);
  }
}

bool IniFile::SectionExists(StringView section) const {
  return LoadForRead(file_name_).FindSection(section).has_value();
}

bool IniFile::ValueExists(StringView section, StringView key) const {
  return LoadForRead(file_name_).FindKey(section, key).has_value();
}

void IniFile::WriteString(StringView section, StringView key, StringView value) {
  CheckIniWrite(section, key, value);
  IniDocument doc = IniDocument::FromBytes(ReadFileIfExists(file_name_));
  String value_text = Trim(value);
  if (auto line = doc.FindKey(section, key)) {
    // The key keeps the spelling the file gave it.
    String entry = doc.parsed[*line].name + u"=" + value_text;
    doc.Erase(*line, *line + 1);
    doc.Insert(*line, std::move(entry));
  } else if (auto range = doc.FindSection(section)) {
    // After the section's last entry, so comments and blank lines that lead into the next
    // section stay with it.
    size_t at = range->first + 1;
    for (size_t i = at; i < range->end; ++i)
      if (doc.parsed[i].kind == IniLine::Kind::Entry) at = i + 1;
    doc.Insert(at, Trim(key) + u"=" + value_text);
  } else {
    if (!doc.lines.empty() && doc.parsed.back().kind != IniLine::Kind::Blank)
      doc.Insert(doc.lines.size(), String());
    doc.Insert(doc.lines.size(), u"[" + Trim(section) + u"]");
    doc.Insert(doc.lines.size(), Trim(key) + u"=" + value_text);
  }
  Save(file_name_, doc);
}

void IniFile::WriteInteger(StringView section, StringView key, int32_t value) {
  WriteString(section, key, IntToStr(value));
}

void IniFile::WriteBool(StringView section, StringView key, bool value) {
  WriteString(section, key, value ? u"1" : u"0");
}

void IniFile::EraseSection(StringView section) {
  auto bytes = ReadFileIfExists(file_name_);
  if (!bytes) return;
  IniDocument doc = IniDocument::FromBytes(bytes);
  // A later section of the same name would surface once the first is gone, bringing back
  // values the caller meant to erase; so every one goes.
  bool changed = false;
  while (auto range = doc.FindSection(section)) {
    doc.Erase(range->first, range->end);
    changed = true;
  }
  if (changed) Save(file_name_, doc);
}

}  // namespace vt::base
