/*
 * Turns the PNG pictures a resource source holds into surfaces, one per size, and hands them to
 * the window layer in a single call. A size that is absent or fails to load is left out, and the
 * call is made even when no size is left.
 */
#include "app/program_icon.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/stream.h"
#include "classlib/bitmap.h"
#include "classlib/png_image.h"
#include "platform/win/window.h"

namespace vt::app {

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128};

// The picture premultiplied on a transparent ground, as the window layer takes images.
bool LoadIcon(const std::string& bytes, gdi::Surface& out) {
  base::MemoryStream stream;
  stream.WriteBuffer(bytes);
  stream.SetPosition(0);
  classlib::TPngImage png;
  try {
    png.LoadFromStream(stream);
  } catch (const std::exception&) {
    return false;
  }
  classlib::TBitmap bitmap;
  bitmap.SetSize(png.Width(), png.Height());
  gdi::Surface& s = bitmap.Surface();
  // Zero is a fully transparent premultiplied pixel, the ground the picture is drawn on.
  for (int y = 0; y < s.Height(); ++y) std::fill(s.Row(y), s.Row(y) + s.Width(), 0u);
  bitmap.Canvas().Draw(0, 0, png);
  out = s;
  return true;
}

}  // namespace

void InstallProgramIcon(const classlib::TResourceSource& source) {
  std::vector<gdi::Surface> images;
  for (int size : kIconSizes) {
    auto bytes = source.Read("skins/main/icon_" + std::to_string(size) + ".png");
    gdi::Surface image;
    if (bytes && LoadIcon(*bytes, image)) images.push_back(std::move(image));
  }
  std::vector<const gdi::Surface*> sizes;
  // Pointers are taken only once `images` is complete: a push_back that reallocates would leave
  // earlier ones dangling.
  for (const gdi::Surface& image : images) sizes.push_back(&image);
  win::SetProgramIcon(sizes);
}

}  // namespace vt::app
