/*
 * Splits one line of INI text into kind, name and value, converts values to integers, and refuses
 * names and values that the splitting would not give back. The checks in CheckIniWrite mirror the
 * choices in ParseIniLine, so a change to one needs the other changed too.
 */
#include "base/ini_syntax.h"

#include "base/error.h"

namespace vt::base {

IniLine ParseIniLine(StringView line) {
  String text = Trim(line);
  IniLine out;
  if (text.empty()) return out;
  if (text[0] == u';') {
    out.kind = IniLine::Kind::Comment;
    return out;
  }
  if (text[0] == u'[') {
    // Text after the closing bracket, such as a trailing comment, is ignored.
    size_t close = text.find(u']');
    out.kind = IniLine::Kind::Section;
    // For "[ab] x" the bracket is at 3, so two characters from 1 give "ab"; without a closing
    // bracket the rest of the line is the name.
    out.name = Trim(StringView(text).substr(1, close == String::npos ? String::npos : close - 1));
    return out;
  }
  out.kind = IniLine::Kind::Entry;
  size_t eq = text.find(u'=');
  // Only the first '=' splits: "a=b=c" is key "a" with value "b=c".
  out.name = Trim(StringView(text).substr(0, eq));
  if (eq != String::npos) out.value = Trim(StringView(text).substr(eq + 1));
  return out;
}

int32_t IniInteger(StringView value, int32_t def) {
  auto v = TryStrToInt(value);
  // The range is tested before the narrowing cast, so 2147483648 gives `def` instead of wrapping.
  return v && *v >= INT32_MIN && *v <= INT32_MAX ? static_cast<int32_t>(*v) : def;
}

void CheckIniWrite(StringView section, StringView key, StringView value) {
  auto breaks_line = [](StringView s) {
    // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
    return s.find_first_of(StringView(u"\r\n\0", 3)) != StringView::npos;
  };
  String sec = Trim(section), k = Trim(key);
  const char* fault = nullptr;
  if (sec.empty() || breaks_line(section) || sec.find(u']') != String::npos)
    fault = "Invalid section name";
  else if (k.empty() || breaks_line(key) || k.find(u'=') != String::npos || k[0] == u';' ||
           k[0] == u'[')
    fault = "Invalid key name";
  else if (breaks_line(value))
    fault = "Invalid value";
  if (fault) throw Error(std::string(fault) + " [" + ToUtf8(section) + "] " + ToUtf8(key));
}

}  // namespace vt::base
