// An image list (TImageList) of 32-bit images with alpha, all of one size.
//
// Images are kept premultiplied and drawn source-over with their per-pixel alpha. A disabled
// image is drawn at half its alpha, as the list draws with ILD_BLEND50 on a 32-bit list.
#pragma once

#include <vector>

#include "classlib/canvas.h"
#include "classlib/component.h"
#include "platform/gdi/surface.h"

namespace vt::classlib {

class TBitmap;
class TPngImage;

// A component, so that form resources can hold image lists and controls that refer to one
// hear when it goes away.
class TImageList : public TComponent {
 public:
  explicit TImageList(int width = 16, int height = 16);
  TImageList(TComponent* owner, int width = 16, int height = 16);
  std::string ClassName() const override { return "TImageList"; }

  int Width() const { return width_; }
  int Height() const { return height_; }
  // A new size empties the list; sides below 1 become 1.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }
  int Count() const { return static_cast<int>(images_.size()); }
  void Clear() { images_.clear(); }

  // Adds the image cut into pieces of the list's width from the left (as ImageList_Add: at
  // least one piece, the part outside the image transparent). Returns the index of the first
  // new image, or -1 for an empty image.
  // A bitmap's bytes are B, G, R and straight alpha; a bitmap whose alpha bytes are all 0
  // has no alpha at all and is added opaque, as a 32-bit list treats such bitmaps.
  int Add(const TBitmap& image);
  int Add(const TPngImage& image);
  // Add for a form resource's image strip; nothing for none.
  void AddImages(const TPngImage* strip);

  // Draws image `index` with its top-left corner at (x, y); nothing for an index outside the
  // list.
  void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true) const;

 private:
  // `image` is one premultiplied picture; it is cut into list-sized pieces.
  int AddPieces(const gdi::Surface& image);

  int width_;
  int height_;
  std::vector<gdi::Surface> images_;
};

}  // namespace vt::classlib
