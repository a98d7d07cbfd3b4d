// Small text helpers of the details formatters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vt::crash::details {

// Returns a copy, so the result may outlive the text it was taken from.
std::u16string Trim(std::u16string_view s);
bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
// substr clamps the length, so lines shorter than two characters simply do not match.
inline bool IsCaptionLine(std::u16string_view line) { return line.substr(0, 2) == u">>"; }
inline bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
std::vector<std::u16string> SplitTabs(std::u16string_view line);
// No cells and one empty cell both give an empty string.
std::u16string JoinTabs(const std::vector<std::u16string>& cells);

}  // namespace vt::crash::details
