// The bitmap and the class library's pictures: drawing a graphic, a picture or the clipboard's
// picture into the bitmap, giving the pixels to a class-library bitmap, a picture or the
// clipboard, and loading files of any picture format.
#include <memory>

#include "base/stream.h"
#include "classlib/bitmap.h"
#include "classlib/picture.h"
#include "classlib/png_image.h"
#include "platform/win/window.h"
#include "raster/bitmap.h"
#include "raster/error.h"

namespace vt::VT_RASTER_NS {

namespace {

// The clipboard formats a picture is offered and taken in, the first preferred.
constexpr const char* kClipboardFormats[] = {"image/png", "image/bmp"};

// The bitmap's pixels as a PNG with alpha, the clipboard's picture format.
std::string EncodePng(const TCustomBitmap32& bitmap) {
  auto png = classlib::TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 8, bitmap.Width(),
                                              bitmap.Height());
  for (int y = 0; y < bitmap.Height(); ++y) {
    classlib::TPngPixel* row = png->Scanline(y);
    uint8_t* alpha = png->AlphaScanline(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const TColor32 c = bitmap.PixelAt(x, y);
      row[x] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                static_cast<uint8_t>(c >> 16), 0};
      alpha[x] = static_cast<uint8_t>(c >> 24);
    }
  }
  base::MemoryStream out;
  png->SaveToStream(out);
  return std::string(out.Bytes());
}

}  // namespace

void TCustomBitmap32::Assign(const classlib::TGraphic& graphic) {
  BeginUpdate();
  struct End {
    TCustomBitmap32* self;
    ~End() {
      self->EndUpdate();
      self->Changed();
    }
  } end{this};
  // Drawn on a class-library bitmap: a bitmap keeps its pixels, alpha included; any other
  // graphic is drawn over white and made opaque.
  classlib::TBitmap drawn;
  const auto* source = dynamic_cast<const classlib::TBitmap*>(&graphic);
  if (!source) {
    drawn.SetSize(graphic.Width(), graphic.Height());
    drawn.Canvas().FillRect({0, 0, drawn.Width(), drawn.Height()}, 0xFFFFFF);
    drawn.Canvas().Draw(0, 0, graphic);
    source = &drawn;
  }
  SetSize(source->Width(), source->Height());
  for (int y = 0; y < Height(); ++y)
    MoveColors(reinterpret_cast<const TColor32*>(source->Scanline(y)), RowStart(y), Width());
  if (source == &drawn) MakeOpaque();
}

void TCustomBitmap32::Assign(const classlib::TPicture& picture) {
  if (picture.Graphic())
    Assign(*picture.Graphic());
  else
    Assign(static_cast<const TPersistent*>(nullptr));
}

void TCustomBitmap32::AssignFromClipboard() {
  for (const char* format : kClipboardFormats) {
    std::optional<std::string> bytes = win::GetClipboardData(format);
    if (!bytes || bytes->empty()) continue;
    base::MemoryStream stream;
    stream.WriteBuffer(bytes->data(), bytes->size());
    stream.SetPosition(0);
    classlib::TPicture picture;
    picture.LoadFromStream(stream);
    // The clipboard's picture is a bitmap with its alpha, as the system's clipboard gives it.
    if (const classlib::TPngImage* png = picture.Png()) {
      classlib::TBitmap bitmap;
      bitmap.Assign(png);
      Assign(bitmap);
    } else {
      Assign(picture);
    }
    return;
  }
  throw Error("Unsupported clipboard format");
}

void TCustomBitmap32::AssignTo(classlib::TBitmap& dest) const {
  dest.SetSize(Width(), Height());
  for (int y = 0; y < Height(); ++y)
    MoveColors(bits_ + static_cast<size_t>(y) * Width(),
               reinterpret_cast<TColor32*>(dest.Scanline(y)), Width());
  if (auto* self = dynamic_cast<const TBitmap32*>(this))
    dest.Canvas().font() = const_cast<TBitmap32*>(self)->Font();
}

void TCustomBitmap32::AssignTo(classlib::TPicture& dest) const {
  auto bitmap = std::make_unique<classlib::TBitmap>();
  AssignTo(*bitmap);
  dest.SetGraphic(std::move(bitmap));
}

void TCustomBitmap32::CopyToClipboard() const {
  win::SetClipboardData(kClipboardFormats[0], EncodePng(*this));
}

// A file that is no Windows bitmap goes to the picture loader, which knows every format.
void TCustomBitmap32::LoadFromFile(const base::String& name) {
  base::FileStream file(name, base::FileMode::OpenRead);
  char magic[2] = {};
  const size_t got = file.Read(magic, 2);
  file.SetPosition(0);
  if (got == 2 && magic[0] == 'B' && magic[1] == 'M') {
    LoadFromStream(file);
    return;
  }
  classlib::TPicture picture;
  picture.LoadFromStream(file);
  Assign(picture);
}

// A Windows bitmap of another kind than 32 bits a pixel is read by the class library's
// bitmap, then drawn in.
void TCustomBitmap32::LoadOtherBitmap(base::Stream& stream) {
  classlib::TBitmap other;
  other.LoadFromStream(stream);
  Assign(other);
}

}  // namespace vt::VT_RASTER_NS
