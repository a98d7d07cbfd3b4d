// A BMP file loaded by the class library's picture loader.
#include "picture_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vt::fuzz::LoadPicture(data, size);
}
