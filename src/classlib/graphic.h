// The base of every picture format (TGraphic): a size, drawing scaled into a rectangle of a
// canvas, and reading and writing the format's own bytes.
#pragma once

#include "base/stream.h"
#include "base/text.h"
#include "classlib/persistent.h"
#include "platform/gdi/geometry.h"

namespace vt::classlib {

class TCanvas;

class TGraphic : public TPersistent {
 public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  bool Empty() const { return Width() <= 0 || Height() <= 0; }

  // Loading reads from the stream's position and replaces the picture; bad data raises Error
  // and leaves the picture as it was.
  virtual void LoadFromStream(base::Stream& stream) = 0;
  virtual void SaveToStream(base::Stream& stream) const = 0;
  void LoadFromFile(const base::String& file_name);
  void SaveToFile(const base::String& file_name) const;

 protected:
  friend class TCanvas;
  // Draws the whole picture scaled onto `rect` (logical coordinates of the canvas).
  virtual void Draw(TCanvas& canvas, const gdi::Rect& rect) const = 0;
};

}  // namespace vt::classlib
