/*
 * Keeps the items and turns pointer positions into choices without needing a window. Layout sets
 * the row rectangles, RowAt searches them, Move records what is hot, Down turns that into a press
 * and Up decides what the release means. Layout must therefore run before the pointer is tested,
 * and again after scrolling.
 */
#include "ui/direct/combo_items.h"

namespace vt::direct {

TVellCboxItem* TComboList::Get(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

int TComboList::IndexOf(const TVellCboxItem* item) const {
  if (!item) return -1;
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)].get() == item) return i;
  return -1;
}

TVellCboxItem* TComboList::Append(std::unique_ptr<TVellCboxItem> item) {
  items_.push_back(std::move(item));
  return items_.back().get();
}

void TComboList::Clear() {
  // The references go before the items they point to are freed.
  Selected = Top = nullptr;
  DropHover();
  rows_.clear();
  hittable_ = 0;
  while (!items_.empty()) items_.pop_back();
}

int TComboList::FirstRow() const {
  return Top ? IndexOf(Top) : 0;
}

const std::vector<TVellCboxItem*>& TComboList::Layout(const TComboRowMetrics& m) {
  rows_.clear();
  hittable_ = 0;
  const int first = FirstRow();
  if (first < 0) return rows_;
  const size_t limit = static_cast<size_t>(std::max(m.show_count, 0)) + 1;
  int y = m.alpha_width + 2;
  for (int i = first; i < Count() && rows_.size() < limit; ++i) {
    TVellCboxItem* item = items_[static_cast<size_t>(i)].get();
    if (!item->Visible) continue;
    item->ItemRect = {m.alpha_width + 2, y, m.width - m.alpha_width - m.right_inset,
                      y + m.item_height};
    y = item->ItemRect.bottom + 2;
    // Only an unbroken run from the first row counts, so RowAt can stop at hittable_. With a
    // margin of 2 and rows of 22, the eighth row spans 172 to 194 and fits a height of 196; the
    // ninth is drawn but cannot be hit.
    const bool whole = static_cast<int>(rows_.size()) < m.show_count &&
                       item->ItemRect.bottom <= m.height &&
                       hittable_ == static_cast<int>(rows_.size());
    rows_.push_back(item);
    if (whole) ++hittable_;
  }
  return rows_;
}

TVellCboxItem* TComboList::RowAt(TPoint p) const {
  for (int k = 0; k < hittable_; ++k) {
    TVellCboxItem* item = rows_[static_cast<size_t>(k)];
    if (item->Enabled && item->ItemRect.Contains(p)) return item;
  }
  return nullptr;
}

bool TComboList::Move(TPoint p, bool check_boxes) {
  TVellCboxItem* under = RowAt(p);
  TVellCboxItem* check = under && check_boxes && under->CheckRect.Contains(p) ? under : nullptr;
  if (under == Hot && check == HotCheck) return false;
  Hot = under;
  HotCheck = check;
  return true;
}

bool TComboList::Leave() {
  if (!Hot) return false;
  Hot = HotCheck = nullptr;
  return true;
}

void TComboList::Down() {
  // The check box wins over its row, so one press never arms both.
  if (HotCheck)
    PressedCheck = HotCheck;
  else if (Hot)
    Pressed = Hot;
}

// A check box toggles only if released where it was pressed, while a row press chooses the row
// under the pointer at release: pressed on row 2 and released on row 5, it chooses row 5.
TComboRelease TComboList::Up(TVellCboxItem*& acted) {
  acted = nullptr;
  if (PressedCheck) {
    if (PressedCheck == HotCheck) acted = PressedCheck;
    PressedCheck = nullptr;
    if (!acted) return TComboRelease::kRepaint;
    acted->Checked = !acted->Checked;
    return TComboRelease::kToggleCheck;
  }
  if (Pressed && Hot) {
    acted = Hot;
    return TComboRelease::kChoose;
  }
  if (!Pressed) return TComboRelease::kNothing;
  Pressed = nullptr;
  return TComboRelease::kRepaint;
}

}  // namespace vt::direct
