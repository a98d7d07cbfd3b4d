// How an edit control's text falls into lines: at CR LF, CR or LF, and, when a width is
// given, wrapped at spaces (a word wider than the width is broken between characters).
#pragma once

#include <cstddef>
#include <vector>

#include "base/text.h"
#include "platform/gdi/text_engine.h"

namespace vt::win::controls {

struct EditLine {
  size_t start = 0;  // the first character
  size_t end = 0;    // past the last character shown (before the break)
  size_t next = 0;   // where the next line starts
  friend bool operator==(const EditLine&, const EditLine&) = default;
};

// At least one line, even for no text. A width of 0 or less does not wrap.
std::vector<EditLine> BreakEditLines(gdi::TextEngine& engine, const gdi::Font& font,
                                     base::StringView text, int width);
// The line that holds a caret position: the last one starting at or before it.
size_t LineOfPosition(const std::vector<EditLine>& lines, size_t pos);

}  // namespace vt::win::controls
