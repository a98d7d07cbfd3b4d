// A picture file loaded through the class library's picture loader, as the program loads one.
#pragma once

#include <cstdint>

#include "base/stream.h"
#include "classlib/error.h"
#include "classlib/picture.h"

namespace vt::fuzz {

inline int LoadPicture(const uint8_t* data, size_t size) {
  base::MemoryStream stream;
  stream.WriteBuffer(data, size);
  stream.SetPosition(0);
  classlib::TPicture picture;
  try {
    picture.LoadFromStream(stream);
  } catch (const classlib::Error&) {
    // What the program shows for a bad picture.
  }
  return 0;
}

}  // namespace vt::fuzz
