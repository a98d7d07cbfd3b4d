// What the screen-region picker shows and decides, without a window: the frozen screen, the
// outline and tint of the rectangle being dragged, and the PNG of the rectangle picked. The
// window (frm_catch.h) feeds it the pointer and keys and paints its frame.
#pragma once

#include <memory>
#include <string>

#include "platform/gdi/geometry.h"
#include "platform/gdi/surface.h"
#include "raster/bitmap.h"

namespace vt::services {

enum class CatchButton { kLeft, kRight, kMiddle };
enum class CatchResult { kNone, kPicked, kCancelled };

// The modal results the picker ends with.
inline constexpr int kCatchOk = 1;
inline constexpr int kCatchCancel = 2;

// The outline's colour and the tint drawn inside it (black, alpha 26).
inline constexpr uint32_t kCatchOutline = 0xF8F8F8;  // COLORREF
inline constexpr raster::TColor32 kCatchTint = 0x1A000000;

class CatchModel {
 public:
  CatchModel();

  // Takes a new copy of the screen and shows it as it is.
  void Freeze(const gdi::Surface& screen);
  // The picture the window shows, and the part of it changed by the last call.
  raster::TBitmap32& Frame() { return frame_; }
  const gdi::Rect& Dirty() const { return dirty_; }

  void MouseDown(CatchButton button, int x, int y);
  // Only while the left button is down.
  void MouseMove(int x, int y);
  CatchResult MouseUp(CatchButton button, int x, int y);
  // Escape (27) cancels.
  CatchResult KeyPressed(char16_t key);

  // The picked rectangle as a true-colour PNG file, after a result of kPicked.
  const std::string& Png() const { return png_; }

 private:
  // Puts the frozen screen back over the outline and tint last drawn.
  void Restore();
  void MakePng(const gdi::Rect& r);

  std::unique_ptr<raster::TBitmap32> screen_copy_;
  raster::TBitmap32 frame_;
  raster::TCustomBitmap32 tint_;
  gdi::Point start_;
  gdi::Point last_;
  gdi::Rect drawn_;  // the outline and tint now on the frame
  gdi::Rect dirty_;
  std::string png_;
};

}  // namespace vt::services
