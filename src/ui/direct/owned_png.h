// Owned PNG properties: a setter copies the given image into the owned one.
#pragma once

#include <memory>

#include "classlib/png_image.h"

namespace vt::direct {

// Copies `png` into `owned` unless it is the same object; null leaves an empty image.
inline void AssignOwnedPng(std::unique_ptr<classlib::TPngImage>& owned,
                           const classlib::TPngImage* png) {
  if (png == owned.get()) return;
  if (png)
    owned->Assign(png);
  else
    owned = std::make_unique<classlib::TPngImage>();
}

inline bool IsEmptyPng(const classlib::TPngImage* png) {
  return !png || png->Width() == 0;
}

}  // namespace vt::direct
