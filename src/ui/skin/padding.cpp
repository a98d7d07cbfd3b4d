/*
 * Keeps four split values in one array, so that setting, testing for zero and copying all work by
 * index.
 */
#include "ui/skin/padding.h"

#include <algorithm>

namespace vt::skin {

void TVellPadding::SetValue(int index, int value) {
  if (index < 0 || index > 3 || values_[index] == value) return;
  values_[index] = value;
}

bool TVellPadding::IsEmpty() const {
  return std::all_of(std::begin(values_), std::end(values_), [](int v) { return v == 0; });
}

void TVellPadding::AssignTo(classlib::TPersistent& dest) const {
  auto* padding = dynamic_cast<TVellPadding*>(&dest);
  // Any other kind of destination is left to the base class.
  if (!padding) return TPersistent::AssignTo(dest);
  std::copy(std::begin(values_), std::end(values_), padding->values_);
}

}  // namespace vt::skin
