// The links along the main window's bottom edge (feedback, update check, support, sharing) and
// the status line left of them. A link's caption changes with the language, so the row is laid
// out from the captions' measured widths, never from widths fixed in the form.
#pragma once

#include <vector>

#include "classlib/control.h"
#include "ui/direct/direct_button.h"

namespace vt::app {

// Room left and right of a link's caption.
inline constexpr int kLinkPadding = 7;

// The left edges of boxes `widths` wide, in order, the last ending at `right`, with `gaps[i]`
// between box i and box i + 1.
std::vector<int> PackToTheRight(int right, const std::vector<int>& widths,
                                const std::vector<int>& gaps);

// Each link becomes as wide as its caption in its normal font plus the padding on both sides;
// the links keep the gaps they have between them and the right end of the last one; the status
// line keeps its left edge and its gap to the first link. Links are given left to right.
void LayOutBottomLinks(const std::vector<direct::TVellDirectButton*>& links,
                       classlib::TControl& status);

}  // namespace vt::app
