// Owned PNG properties: a setter copies the given image into the owned one.
#pragma once

#include <memory>

#include "classlib/png_image.h"

namespace vt::direct {

// Copies `png` into `owned` unless it is the same object; null leaves an empty image. False
// when given the owned image itself, which changes nothing.
inline bool AssignOwnedPng(std::unique_ptr<classlib::TPngImage>& owned,
                           const classlib::TPngImage* png) {
  if (png == owned.get()) return false;
  if (png)
    owned->Assign(png);
  else
    owned = std::make_unique<classlib::TPngImage>();
  return true;
}

inline bool IsEmptyPng(const classlib::TPngImage* png) {
  return !png || png->Width() == 0;
}

}  // namespace vt::direct
