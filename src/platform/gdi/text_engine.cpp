/*
 * Keeps the shared engine slot, filled with a Pango engine on first request, and the mask that
 * engines draw coverage into.
 */
#include "platform/gdi/text_engine.h"

#include <algorithm>

#include "platform/gdi/pango_text_engine.h"

namespace vt::gdi {
namespace {

std::shared_ptr<TextEngine>& Current() {
  static std::shared_ptr<TextEngine> engine;
  return engine;
}

}  // namespace

// The stride rounds the clamped width up to a multiple of 4: width 5 gives 8 bytes a row.
CoverageMask::CoverageMask(int w, int h)
    : width(std::max(w, 0)),
      height(std::max(h, 0)),
      stride((width + 3) & ~3),
      data(static_cast<size_t>(stride) * height, 0) {}

void CoverageMask::Fill(int left, int top, int right, int bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width);
  bottom = std::min(bottom, height);
  for (int y = top; y < bottom; ++y) {
    if (left < right) std::fill(Row(y) + left, Row(y) + right, 0xFF);
  }
}

std::shared_ptr<TextEngine> DefaultTextEngine() {
  if (!Current()) Current() = std::make_shared<PangoTextEngine>();
  return Current();
}

void SetDefaultTextEngine(std::shared_ptr<TextEngine> engine) {
  // After a null engine, the next DefaultTextEngine call makes a new Pango engine.
  Current() = std::move(engine);
}

}  // namespace vt::gdi
