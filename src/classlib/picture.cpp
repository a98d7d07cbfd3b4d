/*
 * Holds one graphic and picks its class from a table of signatures. Loading matches the first
 * bytes against the table and lets a new graphic decode the stream; assigning finds the class by
 * name in the same table. Both finish the new graphic before replacing the held one, so an
 * exception leaves the picture as it was.
 */
#include "classlib/picture.h"

#include <algorithm>
#include <vector>

#include "classlib/bitmap.h"
#include "classlib/error.h"
#include "classlib/jpeg_image.h"
#include "classlib/png_image.h"

namespace vt::classlib {
namespace {

// PNG's eight bytes are the longest signature in the table. Raise this with any longer one, since
// a header cut short could not match it.
constexpr size_t kLongestSignature = 8;

template <typename T>
std::unique_ptr<TGraphic> Make() {
  return std::make_unique<T>();
}

std::vector<TPictureFormat>& Formats() {
  static std::vector<TPictureFormat> formats = {
      {"png", "Portable Network Graphics", "\x89PNG\r\n\x1a\n", Make<TPngImage>},
      {"jpg", "JPEG Image File", "\xff\xd8\xff", Make<TJPEGImage>},
      {"bmp", "Bitmaps", "BM", Make<TBitmap>},
  };
  return formats;
}

// A new, empty graphic of the same class, for copying into.
std::unique_ptr<TGraphic> SameKind(const TGraphic& graphic) {
  for (const TPictureFormat& format : Formats()) {
    // Creates a trial object per entry; a match on the third discards two.
    auto made = format.create();
    if (made->ClassName() == graphic.ClassName()) return made;
  }
  throw Error("Cannot copy a " + graphic.ClassName());
}

}  // namespace

const TPictureFormat* FindPictureFormat(std::string_view header) {
  for (const TPictureFormat& format : Formats()) {
    // An empty signature would match any header, so such an entry is passed over.
    if (!format.signature.empty() && header.starts_with(format.signature)) return &format;
  }
  return nullptr;
}

TPngImage* TPicture::Png() const {
  return dynamic_cast<TPngImage*>(graphic_.get());
}
TBitmap* TPicture::Bitmap() const {
  return dynamic_cast<TBitmap*>(graphic_.get());
}

void TPicture::LoadFromFile(const base::String& file_name) {
  base::FileStream stream(file_name, base::FileMode::OpenRead);
  LoadFromStream(stream);
}

void TPicture::LoadFromStream(base::Stream& stream) {
  const int64_t start = stream.Position();
  char header[kLongestSignature] = {};
  const size_t got = stream.Read(header, sizeof header);
  // Goes back to where the image began, not to zero, as it may lie inside a larger stream; the
  // decoder needs the signature too.
  stream.SetPosition(start);
  const TPictureFormat* format = FindPictureFormat({header, got});
  if (!format) throw Error("Unknown picture file format");
  std::unique_ptr<TGraphic> graphic = format->create();
  graphic->LoadFromStream(stream);
  graphic_ = std::move(graphic);
}

void TPicture::SaveToFile(const base::String& file_name) const {
  if (graphic_) graphic_->SaveToFile(file_name);
}

void TPicture::Assign(const TPersistent* source) {
  const TGraphic* from = nullptr;
  if (auto* picture = dynamic_cast<const TPicture*>(source)) {
    if (picture == this) return;
    from = picture->Graphic();
    if (!from) return graphic_.reset();
  } else if (!(from = dynamic_cast<const TGraphic*>(source))) {
    // A null source fails both casts and ends here as well, raising the "nil" error.
    return TPersistent::Assign(source);
  }
  std::unique_ptr<TGraphic> copy = SameKind(*from);
  copy->Assign(from);
  graphic_ = std::move(copy);
}

}  // namespace vt::classlib
