#include "raster/repaint_optimizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace vt::raster {
namespace {

// A layer that covers one rectangle.
class BoxLayer : public TRepaintLayer {
 public:
  explicit BoxLayer(TRect r) : area(r) {}
  void PaintTo(TBitmap32& buffer) override { buffer.ReportAreaChange(area, AREAINFO_RECT); }
  TRect area;
};

class Layers : public TRepaintLayerCollection {
 public:
  int Count() const override { return static_cast<int>(items.size()); }
  TRepaintLayer& Item(int i) override { return *items[i]; }
  void Add(BoxLayer& layer) {
    items.push_back(&layer);
    if (OnListNotify) OnListNotify(this, lnLayerAdded, &layer);
  }
  void Remove(BoxLayer& layer) {
    std::erase(items, &layer);
    if (OnListNotify) OnListNotify(this, lnLayerDeleted, &layer);
  }
  std::vector<TRepaintLayer*> items;
};

class FakeClock : public TRepaintClock {
 public:
  int64_t Microseconds() override { return *us; }
  uint32_t TickCount() override { return *ms; }
  int64_t* us;
  uint32_t* ms;
};

class RepaintOptimizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buffer_.SetSize(200, 100);
    auto clock = std::make_unique<FakeClock>();
    clock->us = &us_;
    clock->ms = &ms_;
    opt_ = std::make_unique<TMicroTilesRepaintOptimizer>(buffer_, rects_, std::move(clock));
    layers_.Add(a_);
    opt_->AttachCollection(layers_);
    opt_->WriteEnabled(true);
  }

  // One repaint: optimise, then paint taking `cost` microseconds.
  std::vector<TRect> Repaint(int64_t cost = 100) {
    rects_.Clear();
    opt_->HasPendingWork();
    opt_->Optimise();
    std::vector<TRect> out;
    for (int i = 0; i < rects_.Count(); ++i) out.push_back(*rects_.RectAt(i));
    opt_->BufferPaintStart();
    us_ += cost;
    opt_->BufferPaintFinish();
    return out;
  }

  TBitmap32 buffer_;
  RectangleList rects_;
  int64_t us_ = 0;
  uint32_t ms_ = 1;
  BoxLayer a_{{10, 10, 20, 20}};
  Layers layers_;
  std::unique_ptr<TMicroTilesRepaintOptimizer> opt_;
};

TEST_F(RepaintOptimizerTest, AfterAResetTheWholeBufferIsRepainted) {
  EXPECT_TRUE(opt_->HasPendingWork());
  EXPECT_EQ(Repaint(), (std::vector<TRect>{{0, 0, 200, 100}}));
  EXPECT_FALSE(opt_->HasPendingWork());
}

TEST_F(RepaintOptimizerTest, AMovedLayerRepaintsItsOldAndNewArea) {
  Repaint(0);  // a full scene at no cost keeps the level at 0
  a_.area = {40, 10, 50, 20};
  opt_->OnLayerChange(a_);
  opt_->OnLayerChange(a_);  // marked once
  EXPECT_EQ(Repaint(0), (std::vector<TRect>{{10, 10, 20, 20}, {40, 10, 50, 20}}));
  EXPECT_EQ(a_.LayerStates & LOB_MARK_CHANGED, 0u);
  EXPECT_TRUE(Repaint(0).empty());
}

TEST_F(RepaintOptimizerTest, AreasLinesAndRemovedLayers) {
  Repaint(0);
  opt_->OnAreaChange({100, 50, 110, 60}, AREAINFO_RECT);
  EXPECT_EQ(Repaint(0), (std::vector<TRect>{{100, 50, 110, 60}}));
  opt_->OnAreaChange({5, 40, 25, 40}, AREAINFO_LINE | 1);  // ends moved out by 1, then 2 around
  EXPECT_EQ(Repaint(0), (std::vector<TRect>{{2, 38, 28, 42}}));
  BoxLayer b({60, 60, 70, 70});
  layers_.Add(b);
  b.area = {62, 62, 72, 72};
  opt_->OnLayerChange(b);
  EXPECT_EQ(Repaint(0), (std::vector<TRect>{{62, 62, 72, 72}}));
  layers_.Remove(b);
  EXPECT_EQ(Repaint(0), (std::vector<TRect>{{62, 62, 72, 72}}));
}

// Repaints slower than the whole scene raise the level: whole tiles at 1, the whole scene at
// 2; a check after the time delta lowers it again.
TEST_F(RepaintOptimizerTest, AdaptsItsPrecisionToRepaintTimes) {
  const std::vector<TRect> exact{{33, 33, 35, 35}}, tile{{32, 32, 64, 64}};
  auto change = [&] { opt_->OnAreaChange({33, 33, 35, 35}, AREAINFO_RECT); };
  Repaint(0);
  EXPECT_TRUE(Repaint(50).empty());  // nothing changed: a whole scene, which costs 50
  change();
  EXPECT_EQ(Repaint(80), exact);
  EXPECT_EQ(opt_->PerformanceLevel(), 1);
  change();
  EXPECT_EQ(Repaint(80), tile);  // the first check drops the level, the time raises it again
  EXPECT_EQ(opt_->PerformanceLevel(), 1);
  change();
  EXPECT_EQ(Repaint(80), tile);
  EXPECT_EQ(opt_->PerformanceLevel(), 2);
  change();
  EXPECT_TRUE(Repaint(30).empty());  // level 2: the whole scene
  ms_ += 1300;                       // past the next check, 1250 ms after the penalty
  change();
  EXPECT_EQ(Repaint(10), tile);
  EXPECT_EQ(opt_->PerformanceLevel(), 1);
  change();
  EXPECT_EQ(Repaint(10), tile);
  EXPECT_EQ(opt_->PerformanceLevel(), 1);
  ms_ += 1000;
  change();
  Repaint(10);
  EXPECT_EQ(opt_->PerformanceLevel(), 0);
  change();
  EXPECT_EQ(Repaint(10), exact);
}

TEST_F(RepaintOptimizerTest, ALayerItWasNeverToldOfStillRepaints) {
  Repaint(0);
  BoxLayer stranger({70, 5, 80, 15});
  opt_->OnLayerChange(stranger);
  EXPECT_EQ(Repaint(0), (std::vector<TRect>{{70, 5, 80, 15}}));
}

TEST_F(RepaintOptimizerTest, DisablingDropsTheStateAndDetachingTheHandler) {
  opt_->WriteEnabled(false);
  EXPECT_FALSE(opt_->ReadEnabled());
  EXPECT_FALSE(layers_.OnListNotify);
  opt_->WriteEnabled(true);
  EXPECT_TRUE(layers_.OnListNotify);
  opt_.reset();
  EXPECT_FALSE(layers_.OnListNotify);
}

}  // namespace
}  // namespace vt::raster
