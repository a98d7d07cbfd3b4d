/*
 * Lays out the row of links from right to left by measured caption widths, then gives the status
 * line the room that remains. LayOutBottomLinks reads the present gaps, PackToTheRight computes
 * the left edges, and only then are controls moved.
 */
#include "app/bottom_links.h"

#include <algorithm>

#include "classlib/bitmap.h"

namespace vt::app {

namespace {

int CaptionWidth(const direct::TVellDirectButton& link) {
  classlib::TBitmap scratch;
  scratch.Canvas().font() = link.FontNormal()->Gdi();
  return scratch.Canvas().TextWidth(link.Caption());
}

int Right(const classlib::TControl& c) {
  return c.Left() + c.Width();
}

}  // namespace

std::vector<int> PackToTheRight(int right, const std::vector<int>& widths,
                                const std::vector<int>& gaps) {
  std::vector<int> lefts(widths.size());
  // Counts down without the unsigned index wrapping; empty widths skip the loop. With right 100,
  // widths 20 and 30 and a gap of 5, the lefts are 45 and 70.
  for (size_t i = widths.size(); i-- > 0;) {
    lefts[i] = right - widths[i];
    right = lefts[i] - (i > 0 && i - 1 < gaps.size() ? gaps[i - 1] : 0);
  }
  return lefts;
}

void LayOutBottomLinks(const std::vector<direct::TVellDirectButton*>& links,
                       classlib::TControl& status) {
  if (links.empty()) return;
  std::vector<int> widths, gaps;
  for (size_t i = 0; i < links.size(); ++i) {
    widths.push_back(CaptionWidth(*links[i]) + 2 * kLinkPadding);
    if (i + 1 < links.size()) gaps.push_back(std::max(0, links[i + 1]->Left() - Right(*links[i])));
  }
  // Measured before any SetBounds, which would change the edges it is taken from. An overlap
  // counts as no gap.
  const int status_gap = std::max(0, links.front()->Left() - Right(status));
  const std::vector<int> lefts = PackToTheRight(Right(*links.back()), widths, gaps);
  for (size_t i = 0; i < links.size(); ++i)
    links[i]->SetBounds(lefts[i], links[i]->Top(), widths[i], links[i]->Height());
  status.SetWidth(std::max(0, lefts.front() - status_gap - status.Left()));
}

}  // namespace vt::app
