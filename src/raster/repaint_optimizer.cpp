/*
 * Works out which parts of the buffer to repaint by comparing where layers painted before with
 * where they paint now. Change notices only queue layers or mark tiles; Optimise then measures the
 * queued layers, merges old and new areas and appends the resulting rectangles to the shared
 * invalid list. The caller brackets the painting with BufferPaintStart and BufferPaintFinish,
 * whose timing feeds an adaptive level. When partial repaints prove slower than a full one, the
 * level rises, and at level 2 the list is emptied.
 */
#include "raster/repaint_optimizer.h"

#include <algorithm>
#include <chrono>

namespace vt::VT_RASTER_NS {
namespace {

class SystemClock : public TRepaintClock {
 public:
  int64_t Microseconds() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  uint32_t TickCount() override { return SystemTickCount(); }
};

void FillFull(TMicroTiles& t) {
  std::fill(t.Tiles.begin(), t.Tiles.end(), MICROTILE_FULL);
  // Filling the tiles directly bypasses the usual growth of the used bounds, so they are set here
  // to the whole grid, last indexes inclusive.
  t.BoundsUsedTiles = {0, 0, t.Columns - 1, t.Rows - 1};
}

}  // namespace

std::unique_ptr<TRepaintClock> SystemRepaintClock() {
  return std::make_unique<SystemClock>();
}

// Creates the layer's grid on first request. A new grid has no size and takes no areas until
// MicroTilesSetSize is called on it.
TMicroTiles& TMicroTilesMap::Grid(TRepaintLayer* layer) {
  auto [slot, is_new] = AddItem(layer);
  if (is_new) *slot = new TMicroTiles;
  return *static_cast<TMicroTiles*>(*slot);
}

// The map owns its grids, so an entry's grid is freed with it. Null is returned because the old
// pointer no longer leads anywhere.
void* TMicroTilesMap::DeleteAt(int bucket, int index) {
  delete static_cast<TMicroTiles*>(TPointerMap::DeleteAt(bucket, index));
  return nullptr;
}

TCustomRepaintOptimizer::TCustomRepaintOptimizer(TBitmap32& buffer, RectangleList& invalid_rects)
    : invalid_rects_(invalid_rects), buffer_(buffer) {}

TCustomRepaintOptimizer::~TCustomRepaintOptimizer() {
  while (!collections_.empty()) DetachCollection(*collections_.back());
}

void TCustomRepaintOptimizer::Hook(TRepaintLayerCollection& collection) {
  // The callback captures this optimizer, so it must be cleared before the optimizer goes away;
  // the destructor does so by detaching every collection.
  collection.OnListNotify = [this](TRepaintLayerCollection* sender, TLayerListNotification kind,
                                   TRepaintLayer* layer) {
    OnCollectionChange(sender, kind, layer);
  };
}

void TCustomRepaintOptimizer::AttachCollection(TRepaintLayerCollection& collection) {
  if (std::find(collections_.begin(), collections_.end(), &collection) != collections_.end()) {
    return;
  }
  Hook(collection);
  collections_.push_back(&collection);
}

void TCustomRepaintOptimizer::DetachCollection(TRepaintLayerCollection& collection) {
  collection.OnListNotify = nullptr;
  std::erase(collections_, &collection);
}

TMicroTilesRepaintOptimizer::TMicroTilesRepaintOptimizer(TBitmap32& buffer,
                                                         RectangleList& invalid_rects,
                                                         std::unique_ptr<TRepaintClock> clock)
    : TCustomRepaintOptimizer(buffer, invalid_rects), clock_(std::move(clock)) {}

void TMicroTilesRepaintOptimizer::WriteEnabled(bool value) {
  if (value == enabled_) return;
  if (value) {
    for (TRepaintLayerCollection* c : collections_) Hook(*c);
    // Changes made while disabled were not tracked, so all layers are measured anew and the whole
    // buffer is marked.
    OnBufferResize(buffer_.Width(), buffer_.Height());
  } else {
    for (TRepaintLayerCollection* c : collections_) c->OnListNotify = nullptr;
    work_ = invalid_ = forced_ = TMicroTiles{};
    work_valid_ = old_areas_valid_ = pending_ = false;
    old_areas_.RemoveAll();
    changed_.clear();
  }
  TCustomRepaintOptimizer::WriteEnabled(value);
}

// Sizes the three work grids on first need after a reset. They share buffer_bounds_ with the
// layers' old grids, because MicroTilesU skips grids of different sizes.
void TMicroTilesRepaintOptimizer::ValidateWorkGrids() {
  if (work_valid_) return;
  for (TMicroTiles* t : {&work_, &invalid_, &forced_}) MicroTilesSetSize(*t, buffer_bounds_);
  work_valid_ = true;
}

void TMicroTilesRepaintOptimizer::AddArea(TMicroTiles& grid, const TRect& area, uint32_t info) {
  if (!(info & AREAINFO_LINE)) {
    MicroTilesAddRect(grid, area, Rounded());
    return;
  }
  const int w = static_cast<int>(info & 0xFFFFFF);
  int x1 = area.left, y1 = area.top, x2 = area.right, y2 = area.bottom;
  // The end points move outward by the width, along each axis the line spans.
  const int sx = x1 < x2 ? w : (x1 > x2 ? -w : 0), sy = y1 < y2 ? w : (y1 > y2 ? -w : 0);
  // With width 2, a line from (10, 10) to (50, 10) becomes 8..52 at y = 10, and MicroTilesAddLine
  // then grows it by 4 to 4..56 by 6..14.
  x1 -= sx, x2 += sx, y1 -= sy, y2 += sy;
  MicroTilesAddLine(grid, x1, y1, x2, y2, w, Rounded());
}

// Lets the layer run its own painting while the buffer reports the areas touched. Areas are added
// to what the grid holds, so callers pass a cleared one.
void TMicroTilesRepaintOptimizer::Collect(TRepaintLayer& layer, TMicroTiles& grid) {
  buffer_.BeginMeasure([this, &grid](TCustomBitmap32*, const TRect& area, uint32_t info) {
    AddArea(grid, area, info);
  });
  layer.PaintTo(buffer_);
  buffer_.EndMeasure();
}

void TMicroTilesRepaintOptimizer::OnAreaChange(const TRect& area, uint32_t info) {
  ValidateWorkGrids();
  AddArea(forced_, area, info);
  pending_ = true;
}

void TMicroTilesRepaintOptimizer::OnLayerChange(TRepaintLayer& layer) {
  // The mark keeps a layer from being queued twice. While the old areas are invalid nothing is
  // queued, since RebuildOldAreas measures every layer anyway.
  if (old_areas_valid_ && !(layer.LayerStates & LOB_MARK_CHANGED)) {
    changed_.push_back(&layer);
    layer.LayerStates |= LOB_MARK_CHANGED;
  }
  pending_ = true;
}

void TMicroTilesRepaintOptimizer::OnCollectionChange(TRepaintLayerCollection*,
                                                     TLayerListNotification kind,
                                                     TRepaintLayer* layer) {
  switch (kind) {
    case lnLayerAdded:
    case lnLayerInserted:
      // A new layer starts with an empty old area, as it has not been painted anywhere yet.
      MicroTilesSetSize(old_areas_.Grid(layer), buffer_bounds_);
      break;
    case lnLayerDeleted:
      if (old_areas_valid_ && old_areas_.Contains(layer)) {
        ValidateWorkGrids();
        // Must come before RemoveItem, which frees the grid that records where the layer was.
        // Taking the layer out of changed_ keeps Optimise from using a deleted layer.
        MicroTilesU(invalid_, old_areas_.Grid(layer), Rounded());
      }
      std::erase(changed_, layer);
      old_areas_.RemoveItem(layer);
      pending_ = true;  // where the layer was must be repainted
      break;
    case lnCleared:
      if (old_areas_valid_) {
        ValidateWorkGrids();
        TPointerMapIterator it(old_areas_);
        while (it.Advance())
          MicroTilesU(invalid_, *static_cast<TMicroTiles*>(it.CurrentData()), Rounded());
      }
      ResetAdaptiveState();
      old_areas_.RemoveAll();
      changed_.clear();
      pending_ = true;
      break;
  }
  old_areas_valid_ = true;
}

void TMicroTilesRepaintOptimizer::OnBufferResize(int width, int height) {
  buffer_bounds_ = {0, 0, width, height};
  ResetState();
}

void TMicroTilesRepaintOptimizer::RebuildOldAreas() {
  for (TRepaintLayerCollection* c : collections_) {
    for (int i = 0; i < c->Count(); ++i) {
      TRepaintLayer& layer = c->Item(i);
      TMicroTiles& grid = old_areas_.Grid(&layer);
      MicroTilesSetSize(grid, buffer_bounds_);
      Collect(layer, grid);
      layer.LayerStates &= ~LOB_MARK_CHANGED;
    }
  }
  changed_.clear();
  old_areas_valid_ = true;
}

void TMicroTilesRepaintOptimizer::ResetState() {
  // The order matters: the work grids must have their new size before forced_ is filled, because
  // sizing clears them. The full grid makes the next Optimise ask for the whole buffer.
  work_valid_ = old_areas_valid_ = false;
  RebuildOldAreas();
  ValidateWorkGrids();
  FillFull(forced_);
  pending_ = true;
}

bool TMicroTilesRepaintOptimizer::HasPendingWork() {
  if (!old_areas_valid_) RebuildOldAreas();
  return pending_;
}

void TMicroTilesRepaintOptimizer::Optimise() {
  if (pending_) {
    ValidateWorkGrids();
    for (TRepaintLayer* layer : changed_) {
      MicroTilesClear(work_);
      Collect(*layer, work_);
      TMicroTiles& old_area = old_areas_.Grid(layer);
      // Both places need repainting: a layer moved from 0..32 to 64..96 must be erased at the
      // first and drawn at the second. The new area then becomes the old one for the next round.
      MicroTilesU(invalid_, work_, Rounded());
      MicroTilesU(invalid_, old_area, Rounded());
      MicroTilesCopy(old_area, work_);
      layer->LayerStates &= ~LOB_MARK_CHANGED;
    }
    changed_.clear();
    MicroTilesCalcRects(invalid_, &invalid_rects_, false, Rounded());
    MicroTilesCalcRects(forced_, &invalid_rects_, false, Rounded());
  }
  CheckAdaption();
  MicroTilesClearUsed(invalid_);
  MicroTilesClearUsed(forced_);
}

void TMicroTilesRepaintOptimizer::ResetAdaptiveState() {
  time_delta_ = 1000;
  adaption_failed_ = false;
  level_ = 0;
}

void TMicroTilesRepaintOptimizer::CheckAdaption() {
  if (!AdaptiveMode || level_ == 0) return;
  // The signed difference survives the tick counter's wrap: at 0xFFFFFFF0 with a check due at 5 it
  // is -21, so not yet due. A due check lowers the level as a trial, which the next paint's timing
  // judges.
  if (static_cast<int32_t>(clock_->TickCount() - next_check_) >= 0) {
    --level_;
    // Falling back early needs a clear drop in rectangles: after a rise at 50, only 39 or fewer
    // will do.
    timed_check_ = true;
  } else if (!adaption_failed_ && invalid_rects_.Count() < rects_before_rise_ - 10) {
    --level_;
  } else if (level_ == 2) {
    // An empty list makes EvaluateTiming take the coming paint as the full-scene measurement.
    invalid_rects_.Clear();
  }
}

void TMicroTilesRepaintOptimizer::BufferPaintStart() {
  if (AdaptiveMode) paint_start_ = clock_->Microseconds();
}

void TMicroTilesRepaintOptimizer::BufferPaintFinish() {
  pending_ = false;
  EvaluateTiming(AdaptiveMode ? clock_->Microseconds() - paint_start_ : 0);
}

void TMicroTilesRepaintOptimizer::EvaluateTiming(int64_t elapsed) {
  if (invalid_rects_.Count() == 0) {
    full_scene_time_ = elapsed;
  } else if (AdaptiveMode && elapsed > full_scene_time_) {
    // Slower than a full repaint: go up one level, at most to 2. A failed trial also lengthens the
    // wait before the next, from 1000 to 1250 and so on up to 5000, after which it starts again at
    // 1000.
    const int old_level = level_;
    level_ = std::min(level_ + 1, 2);
    if (level_ != old_level) {
      rects_before_rise_ = invalid_rects_.Count();
      if (timed_check_) {
        time_delta_ =
            time_delta_ >= 750 && time_delta_ < 5000 ? std::min(time_delta_ + 250, 5000) : 1000;
        ScheduleCheck();
        penalty_time_ = elapsed;
        timed_check_ = false;
      }
    }
    adaption_failed_ = true;
  } else if (AdaptiveMode && elapsed < full_scene_time_) {
    if (timed_check_) {
      time_delta_ = 1000;
      ScheduleCheck();
      timed_check_ = false;
    } else if (time_delta_ > 1000) {
      // Each faster paint outside a trial shortens a long wait by 1000, but not below 1000: 2250
      // becomes 1250, and 1750 becomes 1000.
      time_delta_ = time_delta_ < 2000 ? 1000 : time_delta_ - 1000;
      ScheduleCheck();
    }
    // Reached only when the time equals the full-scene time, as the branches above take slower and
    // faster. A trial that beats the time of the last failed one shortens the wait by 250.
    adaption_failed_ = false;
  } else if (AdaptiveMode && timed_check_ && elapsed < penalty_time_) {
    time_delta_ = time_delta_ - 250 < 1000 ? 1000 : time_delta_ - 250;
    ScheduleCheck();
    timed_check_ = false;
  }
  last_time_ = elapsed;
}

}  // namespace vt::VT_RASTER_NS
