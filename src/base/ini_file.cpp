/*
 * Serves each call from the file itself: the object holds nothing but the file name. Reads parse
 * the whole file through LoadForRead and look up a line index in the resulting document, with
 * integers and booleans derived from the string that was read. Writes build an IniEdit, make one
 * change and commit it, and unlike reads they let an Error reach the caller.
 */
#include "base/ini_file.h"

#include "base/error.h"
#include "base/file_io.h"
#include "base/ini_document.h"
#include "base/ini_edit.h"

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

}  // namespace

String IniFile::ReadString(StringView section, StringView key, StringView def) const {
  IniDocument doc = LoadForRead(file_name_);
  auto line = doc.FindKey(section, key);
  // FindKey gives an index into `parsed`. A key that is present with nothing after its '=' gives
  // that empty value, not `def`.
  return line ? doc.parsed[*line].value : String(def);
}

int32_t IniFile::ReadInteger(StringView section, StringView key, int32_t def) const {
  return IniInteger(ReadString(section, key, u""), def);
}

bool IniFile::ReadBool(StringView section, StringView key, bool def) const {
  // The default travels as 1 or 0, so a missing key comes back as the same bool; a stored 2 or -1
  // reads as true.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::ReadSection(StringView section, StringList& names) const {
  names.Clear();
  IniDocument doc = LoadForRead(file_name_);
  auto range = doc.FindSection(section);
  if (!range) return;
  // `first` is the header's own line, so keys start one after it; `end` is exclusive.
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
  IniEdit edit(file_name_);
  edit.WriteString(section, key, value);
  edit.Commit();
}

void IniFile::WriteInteger(StringView section, StringView key, int32_t value) {
  WriteString(section, key, IntToStr(value));
}

void IniFile::WriteBool(StringView section, StringView key, bool value) {
  WriteString(section, key, value ? u"1" : u"0");
}

void IniFile::EraseSection(StringView section) {
  IniEdit edit(file_name_);
  edit.EraseSection(section);
  edit.Commit();
}

}  // namespace vt::base
