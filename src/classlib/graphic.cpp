/*
 * Gives every picture format file access through its own stream methods.
 */
#include "classlib/graphic.h"

namespace vt::classlib {

void TGraphic::LoadFromFile(const base::String& file_name) {
  base::FileStream stream(file_name, base::FileMode::OpenRead);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const base::String& file_name) const {
  // Encoded in memory first, so a SaveToStream that throws never touches the file.
  base::MemoryStream bytes;
  SaveToStream(bytes);
  bytes.SaveToFile(file_name);
}

}  // namespace vt::classlib
