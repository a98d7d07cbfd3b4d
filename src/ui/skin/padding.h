// Where a skin image is split (TVellPadding). Left and Top are the first column and row of the
// middle band, Right and Bottom the first column and row of the right and bottom bands, all in
// the image's own pixels; only the non-client painter's skin records read them as margins.
#pragma once

#include "classlib/persistent.h"

namespace vt::skin {

class TVellPadding : public classlib::TPersistent {
 public:
  std::string ClassName() const override { return "TVellPadding"; }

  int Left() const { return values_[0]; }
  int Top() const { return values_[1]; }
  int Right() const { return values_[2]; }
  int Bottom() const { return values_[3]; }
  void SetLeft(int value) { SetValue(0, value); }
  void SetTop(int value) { SetValue(1, value); }
  void SetRight(int value) { SetValue(2, value); }
  void SetBottom(int value) { SetValue(3, value); }

  // Index 0 Left, 1 Top, 2 Right, 3 Bottom; any other index does nothing. Nobody is told:
  // owners read the padding again whenever they rebuild their images.
  void SetValue(int index, int value);
  bool IsEmpty() const;

 protected:
  void AssignTo(classlib::TPersistent& dest) const override;

 private:
  int values_[4] = {};
};

}  // namespace vt::skin
