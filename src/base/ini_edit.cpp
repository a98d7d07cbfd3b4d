#include "base/ini_edit.h"

#include "base/file_io.h"

namespace vt::base {

IniEdit::IniEdit(String file_name)
    : file_name_(std::move(file_name)),
      doc_(IniDocument::FromBytes(ReadFileIfExists(file_name_))) {}

void IniEdit::WriteString(StringView section, StringView key, StringView value) {
  CheckIniWrite(section, key, value);
  String value_text = Trim(value);
  if (auto line = doc_.FindKey(section, key)) {
    // The key keeps the spelling the file gave it.
    String entry = doc_.parsed[*line].name + u"=" + value_text;
    doc_.Erase(*line, *line + 1);
    doc_.Insert(*line, std::move(entry));
  } else if (auto range = doc_.FindSection(section)) {
    // After the section's last entry, so comments and blank lines that lead into the next
    // section stay with it.
    size_t at = range->first + 1;
    for (size_t i = at; i < range->end; ++i)
      if (doc_.parsed[i].kind == IniLine::Kind::Entry) at = i + 1;
    doc_.Insert(at, Trim(key) + u"=" + value_text);
  } else {
    if (!doc_.lines.empty() && doc_.parsed.back().kind != IniLine::Kind::Blank)
      doc_.Insert(doc_.lines.size(), String());
    doc_.Insert(doc_.lines.size(), u"[" + Trim(section) + u"]");
    doc_.Insert(doc_.lines.size(), Trim(key) + u"=" + value_text);
  }
  changed_ = true;
}

void IniEdit::WriteInteger(StringView section, StringView key, int32_t value) {
  WriteString(section, key, IntToStr(value));
}

void IniEdit::WriteBool(StringView section, StringView key, bool value) {
  WriteString(section, key, value ? u"1" : u"0");
}

void IniEdit::EraseSection(StringView section) {
  // A later section of the same name would surface once the first is gone, bringing back
  // values the caller meant to erase; so every one goes.
  while (auto range = doc_.FindSection(section)) {
    doc_.Erase(range->first, range->end);
    changed_ = true;
  }
}

void IniEdit::Commit() {
  if (!changed_) return;
  ReplaceFileAtomically(file_name_, doc_.ToBytes());
  changed_ = false;
}

}  // namespace vt::base
