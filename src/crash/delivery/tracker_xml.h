// Reading and writing the XML of the bug trackers' remote calls. Replies are read as they came
// (entities still written out), so that a value holding "&lt;/name&gt;" cannot end an element
// early; each value is decoded once, when it is taken out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::crash {

// "&", "<", ">", '"' and "'" written as entities, for text inside an element or an attribute.
std::string XmlEscape(std::string_view text);

// The contents of the outermost elements named `name` (a prefix such as "ns1:" is part of the
// name; attributes are allowed) in order. A nested element of the same name stays inside its
// parent's contents; a self-closing element gives an empty text; an element that is never
// closed ends the list.
std::vector<std::string_view> XmlChildren(std::string_view xml, std::string_view name);
// The first of them, or nothing.
std::optional<std::string_view> XmlChild(std::string_view xml, std::string_view name);

// The text of an element's contents: trimmed, a CDATA wrapper taken off, entities decoded.
std::string XmlText(std::string_view contents);
// The same with the entities left as they are, for a reply decoded as a whole already.
std::string XmlRawText(std::string_view contents);

// A decimal integer of 1 to 18 digits, optionally signed, with blanks around it; nothing else.
std::optional<long long> XmlInteger(std::string_view contents);

}  // namespace vt::crash
