// Text as it lies in files: the byte-order mark tells UTF-8 or UTF-16 (either byte order);
// without one the bytes are UTF-8. Rewriting a file keeps the encoding it was read in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace vt::base {

enum class TextEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

struct DecodedText {
  String text;
  TextEncoding encoding = TextEncoding::Utf8;
};

// The byte-order mark is dropped from the text. UTF-16 code units are kept as read, unpaired
// surrogates included; an odd last byte becomes U+FFFD.
DecodedText DecodeText(std::string_view bytes);
// The bytes of `text` in `encoding`, with its byte-order mark when it has one.
std::string EncodeText(StringView text, TextEncoding encoding);

// Splits at CR LF, LF or a lone CR. A final line break does not start another line.
std::vector<String> SplitLines(StringView text);

}  // namespace vt::base
