/*
 * Tests the 32-bit bitmap from storage to drawing: sizing, clipping, pixel access, change
 * notifications, BMP streams, exchangeable backends, and copying or writing text through device
 * surfaces. Most tests build a small bitmap with known pixels, run one operation and compare
 * entire rows, so a stray write beside the target also fails. Callbacks set on the bitmap record
 * how often and for which area it reports a change. A bitmap owns its pixels through a
 * reference-counted backend, and the same pixel calls must work whichever backend is attached.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "base/debug_output.h"
#include "base/le.h"
#include "raster/error.h"
#include "raster/resamplers.h"
#include "raster_fixture.h"
#include "support/fixed_text_environment.h"

namespace vt::raster {
namespace {

using test::MakeBitmap;
using test::Row;

// SetSize returns whether the size changed, and an unchanged size must not notify. A negative
// width counts as zero, and one zero side is enough to make the bitmap empty.
TEST(Bitmap, SetSizeRules) {
  TCustomBitmap32 b;
  int changes = 0;
  b.OnChange = [&](TPersistent*) { ++changes; };
  EXPECT_TRUE(b.SetSize(-5, 10));
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 10);
  EXPECT_TRUE(b.Empty());
  EXPECT_TRUE(b.SetSize(3, 2));
  const int after = changes;
  EXPECT_FALSE(b.SetSize(3, 2));
  EXPECT_EQ(changes, after);
  EXPECT_FALSE(b.Empty());
}

TEST(Bitmap, NewPixelsByBackend) {
  TBitmap32 gdi_bitmap;
  gdi_bitmap.SetSize(2, 2);
  TCustomBitmap32 memory_bitmap;
  memory_bitmap.SetSize(2, 2);
  // The two backends start differently: GDI pixels are fully zero, memory pixels are opaque black.
  // Code that depends on the initial alpha has to fill first.
  EXPECT_EQ(Row(gdi_bitmap, 1), (std::vector<TColor32>{0, 0}));
  EXPECT_EQ(Row(memory_bitmap, 1), (std::vector<TColor32>{0xFF000000, 0xFF000000}));
  EXPECT_EQ(gdi_bitmap.Backend().ClassName(), "TGDIBackend");
  EXPECT_EQ(memory_bitmap.Backend().ClassName(), "TMemoryBackend");
  // The bitmap works directly on the surface's memory, so drawing through either one is visible in
  // the other.
  EXPECT_EQ(gdi_bitmap.Bits(), gdi_bitmap.Surface().Data());
}

TEST(Bitmap, ATintStretchedWithBlendDarkensBy26Of255) {
  TCustomBitmap32 tint;
  tint.SetSize(1, 1);
  // Black with alpha 0x1A, which is 26, so 229 of 255 parts of the target remain.
  tint.FillAll(0x1A000000);
  tint.StoreDrawMode(dmBlend);
  auto dst = MakeBitmap(3, 1, {0xFFC8C8C8, 0xFF646464, 0xFFFFFFFF});
  // Alpha is mixed like a colour channel: 26 * 26 / 255 + 229 is about 231.7, which rounds to
  // 0xE8, so an opaque target doesn't stay opaque.
  tint.StretchInto(*dst, {1, 0, 3, 1});
  // 100 * 229 / 255 = 89.8 and 255 * 229 / 255 = 229; the first pixel is outside.
  EXPECT_EQ(Row(*dst, 0), (std::vector<TColor32>{0xFFC8C8C8, 0xE85A5A5A, 0xE8E5E5E5}));
}

TEST(Bitmap, ClipRules) {
  auto b = MakeBitmap(4, 4);
  b->SetOuterColor(0x01020304);
  // The right edge of 9 is cut to the bitmap's width of 4.
  b->StoreClipArea({1, 1, 9, 3});
  EXPECT_EQ(b->ClipArea(), (TRect{1, 1, 4, 3}));
  EXPECT_TRUE(b->IsClipped());
  b->FillAll(0xFFFFFFFF);
  EXPECT_EQ(b->PixelAt(0, 1), 0xFF000000u);
  EXPECT_EQ(b->PixelAt(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(b->PixelAt(3, 2), 0xFFFFFFFFu);
  EXPECT_EQ(b->PixelAt(3, 3), 0xFF000000u);
  // The pixel lies inside the bitmap but outside the clip area, and the safe reader goes by the
  // clip area, so it returns the outer colour.
  EXPECT_EQ(b->PixelAtSafe(0, 0), 0x01020304u);
  EXPECT_EQ(b->PixelAtSafe(2, 2), 0xFFFFFFFFu);
  // An area entirely outside the bitmap collapses to the empty rectangle. The next resize then
  // resets clipping to the full bitmap.
  b->StoreClipArea({5, 5, 6, 6});
  EXPECT_EQ(b->ClipArea(), TRect{});
  b->SetSize(2, 2);
  EXPECT_EQ(b->ClipArea(), (TRect{0, 0, 2, 2}));
  EXPECT_FALSE(b->IsClipped());
}

TEST(Bitmap, FillAreaStaysInsideAndReports) {
  auto b = MakeBitmap(3, 2, {0, 0, 0, 0, 0, 0});
  std::vector<TRect> areas;
  b->OnAreaChanged = [&](TCustomBitmap32*, const TRect& r, uint32_t info) {
    EXPECT_EQ(info, AREAINFO_RECT);
    areas.push_back(r);
  };
  b->FillArea(-4, 1, 2, 9, 7);
  EXPECT_EQ(Row(*b, 0), (std::vector<TColor32>{0, 0, 0}));
  EXPECT_EQ(Row(*b, 1), (std::vector<TColor32>{7, 7, 0}));
  // The report carries the rectangle as requested, not the part that was painted. Receivers have
  // to clip it themselves before using it as pixel coordinates.
  EXPECT_EQ(areas, (std::vector<TRect>{{-4, 1, 2, 9}}));
}

TEST(Bitmap, MakeOpaqueAndSettersNotifyOnlyOnChange) {
  auto b = MakeBitmap(2, 1, {0x00123456, 0x80000000});
  int changes = 0;
  b->OnChange = [&](TPersistent*) { ++changes; };
  b->MakeOpaque();
  EXPECT_EQ(Row(*b, 0), (std::vector<TColor32>{0xFF123456, 0xFF000000}));
  // Starts a fresh count, since MakeOpaque may have notified too.
  changes = 0;
  b->StoreDrawMode(dmBlend);
  b->StoreDrawMode(dmBlend);
  b->SetCombineMode(cmMerge);
  b->SetWrapMode(wmMirror);
  b->SetMasterAlpha(255);
  b->SetMasterAlpha(9);
  b->SetOuterColor(0);
  // Four of the seven calls change something: the first draw mode, the combine mode, the wrap mode
  // and the alpha of 9. The repeated draw mode and the two values that equal the defaults stay
  // silent.
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(b->BlendRoutine(), MergePixelTo);
  // A change inside an update block is suppressed, and closing the block doesn't deliver it
  // afterwards.
  b->BeginUpdate();
  b->Changed();
  b->EndUpdate();
  EXPECT_EQ(changes, 4);
}

TEST(Bitmap, PixelAccessors) {
  auto b = MakeBitmap(2, 2, {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF});
  // Halfway: weight GammaTable[127] = round(255 * (127/255)^0.7) for the left pixel.
  ASSERT_EQ(GammaTable[127], 157);
  ASSERT_EQ(GammaTable[255], 255);
  ASSERT_EQ(GammaTable[0], 0);
  // The fixed accessors take 8 fraction bits and the float ones 16, so 128 and 0x8000 both mean
  // half a pixel. The gamma table favours the left pixel, so the halfway mix of black and white is
  // darker than a linear one.
  EXPECT_EQ(b->PixelAtFixed(128, 0), 0xFF636363u);
  EXPECT_EQ(b->PixelAtFloat(0x8000, 0), 0xFF636363u);
  EXPECT_EQ(b->PixelAtFixed(0, 0), 0xFF000000u);
  EXPECT_EQ(b->PixelAtFixedSafe(256 + 128, 0), 0xFFFFFFFFu);  // last column: read directly
  // Coordinates before the first column give the outer colour instead of a blend.
  EXPECT_EQ(b->PixelAtFixedSafe(-1, 0), b->OuterColor());
  b->SetWrapMode(wmRepeat);
  // Column -1 wraps to 1 and row 5 also wraps to 1, which is a white pixel.
  EXPECT_EQ(b->PixelAtWrapped(-1, 5), 0xFFFFFFFFu);
  // Starting at column 1, the right neighbour wraps round to black column 0. The roles are swapped
  // against the earlier mix, so the result is 0xFF - 0x63 = 0x9C.
  EXPECT_EQ(b->PixelAtFloatWrapped(Fixed(1) + 0x8000, 0), 0xFF9C9C9Cu);
}

TEST(Bitmap, ToColor32SwapsRedAndBlue) {
  EXPECT_EQ(ToColor32(0x00332211), 0xFF112233u);
  // A set high byte marks the low bits as a system colour index rather than a colour, so 5 is
  // looked up and not swapped.
  EXPECT_EQ(ToColor32(static_cast<int32_t>(0xFF000005)), 0xFFFFFFFFu);  // COLOR_WINDOW
}

TEST(Bitmap, AssignCopiesPixelsAndSettings) {
  auto a = MakeBitmap(2, 1, {1, 2});
  a->StoreDrawMode(dmTransparent);
  a->SetCombineMode(cmMerge);
  a->SetWrapMode(wmMirror);
  a->SetMasterAlpha(7);
  a->SetOuterColor(0x55);
  // The kernel belongs to the kernel resampler, so the class has to be chosen before the cast on
  // the next line is valid.
  a->SetResamplerClassName("TKernelResampler");
  static_cast<TKernelResampler&>(a->Resampler()).SetKernelClassName("TLanczosKernel");
  a->Resampler().SetPixelAccessMode(pamWrap);
  TCustomBitmap32 b;
  b.Assign(a.get());
  EXPECT_EQ(Row(b, 0), (std::vector<TColor32>{1, 2}));
  EXPECT_EQ(b.DrawMode(), dmTransparent);
  EXPECT_EQ(b.CombineMode(), cmMerge);
  EXPECT_EQ(b.WrapMode(), wmMirror);
  EXPECT_EQ(b.MasterAlpha(), 7u);
  EXPECT_EQ(b.OuterColor(), 0x55u);
  EXPECT_EQ(b.ResamplerClassName(), "TKernelResampler");
  EXPECT_EQ(static_cast<TKernelResampler&>(b.Resampler()).KernelClassName(), "TLanczosKernel");
  EXPECT_EQ(b.Resampler().PixelAccessMode(), pamWrap);
  // The copied resampler must point at its new owner. If it kept the source, b would sample pixels
  // of a, even after a is gone.
  EXPECT_EQ(b.Resampler().Bitmap(), &b);
  EXPECT_TRUE(b.Equal(*a));
  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
  EXPECT_FALSE(b.Equal(*a));
  TBitmap32 c;
  c.Assign(a.get());
  // Pixels and settings match, but equality also requires the same class.
  EXPECT_FALSE(c.Equal(*a));  // another class
}

std::string Saved(const TCustomBitmap32& b, bool bottom_up) {
  base::MemoryStream s;
  b.SaveToStream(s, bottom_up);
  return std::string(s.Bytes());
}

TEST(BmpStreams, RoundTripInBothRowOrders) {
  auto a = MakeBitmap(3, 2, {1, 2, 3, 4, 5, 0x80FFFFFF});
  for (bool bottom_up : {false, true}) {
    const std::string bytes = Saved(*a, bottom_up);
    // The headers take 14 + 40 = 54 bytes, and six pixels of four bytes add 24, so the size field
    // holds 78.
    ASSERT_EQ(bytes.size(), 54u + 24);
    const auto* h = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(base::Le32(h + 2), 78u);
    // A negative height marks rows stored from the top down. Bottom-up order starts with the last
    // row, whose first pixel is 4.
    EXPECT_EQ(static_cast<int32_t>(base::Le32(h + 22)), bottom_up ? 2 : -2);
    EXPECT_EQ(base::Le32(h + 54), bottom_up ? 4u : 1u);
    base::MemoryStream s;
    s.WriteBuffer(bytes);
    s.SetPosition(0);
    TCustomBitmap32 b;
    b.LoadFromStream(s);
    EXPECT_TRUE(b.Equal(*a));
  }
}

TEST(BmpStreams, PixelDataRoundTrip) {
  auto a = MakeBitmap(2, 2, {1, 2, 3, 4});
  base::MemoryStream s;
  a->WritePixelData(s);
  s.SetPosition(0);
  TCustomBitmap32 b;
  // The target has no size beforehand, so the stream has to carry the dimensions along with the
  // pixels.
  b.ReadPixelData(s);
  EXPECT_TRUE(b.Equal(*a));
}

// A 32-bit BMP header with the given fields, followed by `pixel_bytes` bytes.
std::string Header(int32_t width, int32_t height, size_t pixel_bytes, uint16_t bits = 32) {
  std::string h(54 + pixel_bytes, '\0');
  auto* p = reinterpret_cast<uint8_t*>(h.data());
  p[0] = 'B', p[1] = 'M';
  base::PutLe32(p + 10, 54);
  base::PutLe32(p + 14, 40);
  base::PutLe32(p + 18, static_cast<uint32_t>(width));
  base::PutLe32(p + 22, static_cast<uint32_t>(height));
  base::PutLe16(p + 26, 1);
  base::PutLe16(p + 28, bits);
  return h;
}

TEST(BmpStreams, MalformedFilesRaiseAndLeaveTheBitmap) {
  // The dimensions include INT_MIN, which has no positive counterpart, and widths whose byte count
  // overflows 32 bits. A 2 by 2 image needs 16 bytes, so 12 is too short. The rest are an
  // unsupported depth, a cut header and a foreign signature.
  const std::string cases[] = {
      Header(0, 1, 4),          Header(-1, 1, 4),          Header(1, 0, 4),
      Header(1, INT_MIN, 4),    Header(40000, 1, 4),       Header(10000, -10000, 4),
      Header(0x7FFFFFFF, 2, 4), Header(2, 2, 12),          Header(2, 2, 4, 24),
      std::string("BM\0\0", 4), std::string("\x89PNG", 4),
  };
  for (const std::string& bytes : cases) {
    auto b = MakeBitmap(1, 1, {0x12345678});
    base::MemoryStream s;
    s.WriteBuffer(bytes);
    s.SetPosition(0);
    EXPECT_ANY_THROW(b->LoadFromStream(s));
    // Loading must fail before it resizes or writes, so the old pixel survives.
    EXPECT_EQ(b->Width(), 1);
    EXPECT_EQ(b->PixelAt(0, 0), 0x12345678u);
  }
}

TEST(BmpStreams, FilesRoundTrip) {
  auto a = MakeBitmap(2, 1, {0xAABBCCDD, 0x11223344});
  const std::string dir = ::testing::TempDir();
  const base::String name = base::FromUtf8(dir + "/raster_round_trip.bmp");
  a->SaveToFile(name, true);
  TCustomBitmap32 b;
  b.LoadFromFile(name);
  EXPECT_TRUE(b.Equal(*a));
}

TEST(Backends, AttachingAnotherBackendKeepsThePixels) {
  auto a = MakeBitmap(2, 1, {5, 6});
  int handle_changes = 0;
  TBitmap32 b;
  b.OnHandleChanged = [&](TPersistent*) { ++handle_changes; };
  b.Assign(a.get());
  EXPECT_GE(handle_changes, 1);
  // The bitmap takes over the new backend, and the pixels are carried across from the old one.
  a->AttachBackend(new TGDIBackend);
  EXPECT_EQ(a->Backend().ClassName(), "TGDIBackend");
  EXPECT_EQ(Row(*a, 0), (std::vector<TColor32>{5, 6}));
  TCustomBackend* held = a->DetachBackendRef();
  // One reference belongs to the bitmap and one to the caller, who has to release it.
  EXPECT_EQ(held->RefCount(), 2);
  held->Release();
}

#ifndef NDEBUG
TEST(BackendsDeathTest, AnUnmatchedCountIsAnAssertionNotAThrow) {
  // The statement runs in a child process, so the broken count and the deletion don't affect the
  // tests that follow.
  EXPECT_DEATH(
      {
        auto* b = new TMemoryBackend;
        b->AddRef();
        b->AddRef();
        delete b;
      },
      "Unmatched reference counting");
  TCustomBitmap32 b;
  EXPECT_DEATH(b.EndUpdate(), "Unpaired TThreadPersistent.EndUpdate");
}
#endif

TEST(DeviceCopies, CopyFromAndPaintToASurface) {
  gdi::Surface screen(4, 3);
  for (int y = 0; y < 3; ++y) {
    // Each pixel encodes its own position, the row in green and the column in blue, so a shifted
    // copy shows up in the values.
    for (int x = 0; x < 4; ++x) screen.SetPixel(x, y, 0xFF000000u | (y << 8) | x);
  }
  TBitmap32 b;
  b.SetSize(2, 2);
  std::vector<TRect> areas;
  b.OnAreaChanged = [&](TCustomBitmap32*, const TRect& r, uint32_t) { areas.push_back(r); };
  b.CopyFromDevice({0, 0, 2, 2}, {1, 1, 3, 3}, screen);
  EXPECT_EQ(Row(b, 0), (std::vector<TColor32>{0xFF000101, 0xFF000102}));
  EXPECT_EQ(Row(b, 1), (std::vector<TColor32>{0xFF000201, 0xFF000202}));
  EXPECT_EQ(areas, (std::vector<TRect>{{0, 0, 2, 2}}));
  gdi::Surface target(3, 3);
  gdi::Canvas canvas(target);
  b.PaintToDevice(canvas, 1, 0);
  EXPECT_EQ(target.Pixel(0, 0), 0u);
  // Painted at (1, 0), the bitmap's pixel (1, 1) lands at (2, 1). It was copied from (2, 2) on the
  // screen, hence 0x0202.
  EXPECT_EQ(target.Pixel(2, 1), 0xFF000202u);
}

TEST(Text, ClippedAndLaidOutText) {
  TBitmap32 b;
  b.SetSize(60, 20);
  b.FillAll(0xFFFFFFFF);
  std::vector<TRect> areas;
  b.OnAreaChanged = [&](TCustomBitmap32*, const TRect& r, uint32_t) { areas.push_back(r); };
  // The text is wider than the 3 pixel rectangle, so the columns from 3 onwards stay white only if
  // drawing is clipped.
  b.Textout(0, 0, {0, 0, 3, 20}, u"WWWW");
  for (int y = 0; y < 20; ++y) {
    for (int x = 3; x < 60; ++x) ASSERT_EQ(b.PixelAt(x, y), 0xFFFFFFFFu) << x << "," << y;
  }
  b.Textout({10, 0, 60, 20}, gdi::DT_RIGHT | gdi::DT_SINGLELINE, u"W");
  // Right alignment puts ink close to column 60. The mask ignores alpha, which text drawing may
  // alter.
  EXPECT_NE(b.PixelAt(58, 5) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(areas, (std::vector<TRect>{{0, 0, 3, 20}, {10, 0, 60, 20}}));
}

TEST(DeviceCopies, PaintRectsCopiesTheListedRectangles) {
  TBitmap32 b;
  b.SetSize(4, 4);
  b.FillAll(0xFF112233);
  gdi::Surface target(4, 4);
  gdi::Canvas canvas(target);
  b.PaintRects(canvas, {{0, 0, 1, 1}, {2, 2, 4, 4}});
  EXPECT_EQ(target.Pixel(0, 0), 0xFF112233u);
  EXPECT_EQ(target.Pixel(1, 1), 0u);
  EXPECT_EQ(target.Pixel(3, 3), 0xFF112233u);
  canvas.IntersectClipRect({1, 1, 2, 2});
  // An empty list means the canvas's entire clip area, here the single pixel (1, 1), and not that
  // nothing is painted.
  b.PaintRects(canvas, {});
  EXPECT_EQ(target.Pixel(1, 1), 0xFF112233u);
  EXPECT_EQ(target.Pixel(1, 0), 0u);
}

TEST(Text, RenderTextDrawsAndReportsItsBox) {
  TBitmap32 b;
  b.SetSize(40, 20);
  b.FillAll(0xFFFFFFFF);
  gdi::Font font;
  font.color = 0;
  b.SetFont(font);
  std::vector<TRect> areas;
  b.OnAreaChanged = [&](TCustomBitmap32*, const TRect& r, uint32_t) { areas.push_back(r); };
  b.Textout(2, 3, u"Hi");
  const gdi::Size size = b.TextExtent(u"Hi");
  ASSERT_EQ(areas.size(), 1u);
  // The reported box is one pixel wider and taller than the measured text: from 2 to 2 + width +
  // 1, and from 3 to 3 + height + 1.
  EXPECT_EQ(areas[0], (TRect{2, 3, 3 + size.cx, 4 + size.cy}));
  bool changed = false;
  // The bitmap holds 40 * 20 = 800 pixels, and one that is no longer white proves that text was
  // drawn.
  for (int i = 0; i < 800; ++i) changed |= b.Bits()[i] != 0xFFFFFFFF;
  EXPECT_TRUE(changed);
}

}  // namespace
}  // namespace vt::raster
