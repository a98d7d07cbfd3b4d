// The repaint optimiser: collects what changed in a layered bitmap (dirty areas, layers that
// moved or changed, layers added and removed) into micro-tile grids and turns it into a short
// list of rectangles to repaint. It watches its own repaint times and, when precise
// rectangles cost more than repainting the whole scene, rounds them to whole tiles or repaints
// everything.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "raster/bitmap.h"
#include "raster/containers.h"
#include "raster/micro_tiles.h"
#include "raster/ns.h"

namespace vt::VT_RASTER_NS {

// What the optimiser needs of a layer: a flag word and a way to paint itself.
class TRepaintLayer {
 public:
  virtual ~TRepaintLayer() = default;
  // Paints the layer onto `buffer`, reporting each area it draws through the buffer.
  virtual void PaintTo(TBitmap32& buffer) = 0;
  uint32_t LayerStates = 0;
};

// Bit 26 of a layer's flag word: changed since the last optimisation.
inline constexpr uint32_t LOB_MARK_CHANGED = 1u << 26;
// Bit 30 of an area report's information word: the area is a line; its width is in bits 0-23.
inline constexpr uint32_t AREAINFO_LINE = 0x40000000u;

enum TLayerListNotification {
  lnLayerAdded = 0,
  lnLayerInserted = 1,
  lnLayerDeleted = 2,
  lnCleared = 3
};

// What the optimiser needs of a layer collection: its layers, and one notification handler.
class TRepaintLayerCollection {
 public:
  virtual ~TRepaintLayerCollection() = default;
  virtual int Count() const = 0;
  virtual TRepaintLayer& Item(int index) = 0;
  std::function<void(TRepaintLayerCollection* sender, TLayerListNotification kind,
                     TRepaintLayer* layer)>
      OnListNotify;
};

// The clock of the timing: microseconds of a performance counter and a millisecond tick.
class TRepaintClock {
 public:
  virtual ~TRepaintClock() = default;
  virtual int64_t Microseconds() = 0;
  virtual uint32_t TickCount() = 0;
};
std::unique_ptr<TRepaintClock> SystemRepaintClock();

// A layer's own tile grid, freed with its entry.
class TMicroTilesMap : public TPointerMap {
 public:
  ~TMicroTilesMap() override { RemoveAll(); }
  TMicroTiles& Grid(TRepaintLayer* layer);

 protected:
  void* DeleteAt(int bucket, int index) override;
};

class TCustomRepaintOptimizer {
 public:
  TCustomRepaintOptimizer(TBitmap32& buffer, RectangleList& invalid_rects);
  virtual ~TCustomRepaintOptimizer();

  virtual bool ReadEnabled() const { return enabled_; }
  virtual void WriteEnabled(bool value) { enabled_ = value; }
  virtual void OnCollectionChange(TRepaintLayerCollection* sender, TLayerListNotification kind,
                                  TRepaintLayer* layer) = 0;
  // A collection is attached once; its notifications then reach OnCollectionChange.
  virtual void AttachCollection(TRepaintLayerCollection& collection);
  virtual void DetachCollection(TRepaintLayerCollection& collection);
  virtual void PaintStart() {}
  virtual void PaintFinish() {}
  virtual void BufferPaintStart() {}
  virtual void BufferPaintFinish() {}
  virtual void ResetState() = 0;
  virtual bool HasPendingWork() = 0;
  virtual void Optimise() = 0;
  virtual void OnAreaChange(const TRect& area, uint32_t info) = 0;
  virtual void OnLayerChange(TRepaintLayer& layer) = 0;
  virtual void OnBufferResize(int width, int height) = 0;

 protected:
  void Hook(TRepaintLayerCollection& collection);
  bool enabled_ = false;
  std::vector<TRepaintLayerCollection*> collections_;
  RectangleList& invalid_rects_;
  TBitmap32& buffer_;
};

class TMicroTilesRepaintOptimizer : public TCustomRepaintOptimizer {
 public:
  TMicroTilesRepaintOptimizer(TBitmap32& buffer, RectangleList& invalid_rects,
                              std::unique_ptr<TRepaintClock> clock = SystemRepaintClock());

  void WriteEnabled(bool value) override;
  void OnCollectionChange(TRepaintLayerCollection* sender, TLayerListNotification kind,
                          TRepaintLayer* layer) override;
  void BufferPaintStart() override;
  void BufferPaintFinish() override;
  void ResetState() override;
  bool HasPendingWork() override;
  void Optimise() override;
  void OnAreaChange(const TRect& area, uint32_t info) override;
  void OnLayerChange(TRepaintLayer& layer) override;
  void OnBufferResize(int width, int height) override;

  int PerformanceLevel() const { return level_; }
  bool AdaptiveMode = true;

 private:
  bool Rounded() const { return level_ > 0; }
  void ValidateWorkGrids();
  void RebuildOldAreas();
  // Paints the layer onto the buffer while its area reports go into `grid`.
  void Collect(TRepaintLayer& layer, TMicroTiles& grid);
  void AddArea(TMicroTiles& grid, const TRect& area, uint32_t info);
  void ResetAdaptiveState();
  void CheckAdaption();
  void EvaluateTiming(int64_t elapsed);
  void ScheduleCheck() { next_check_ = clock_->TickCount() + time_delta_; }

  std::unique_ptr<TRepaintClock> clock_;
  TRect buffer_bounds_;
  TMicroTiles work_, invalid_, forced_;
  TMicroTilesMap old_areas_;
  std::vector<TRepaintLayer*> changed_;
  bool work_valid_ = false;
  bool old_areas_valid_ = false;
  bool pending_ = false;
  int level_ = 0;
  bool adaption_failed_ = false;
  bool timed_check_ = false;
  int time_delta_ = 1000;
  uint32_t next_check_ = 0;
  int64_t paint_start_ = 0;
  int64_t last_time_ = 0;
  int64_t full_scene_time_ = 0;
  int64_t penalty_time_ = 0;
  int rects_before_rise_ = 0;
};

}  // namespace vt::VT_RASTER_NS
