// Real text: Pango shaping and cairo rasterisation, with fontconfig choosing the installed face
// nearest to the name asked for (a face that is not installed, such as "Tahoma", falls back to
// the system's sans-serif). Metrics are hinted to whole pixels, at 96 DPI, grey antialiasing.
// Sizes above 1024 pixels are drawn at 1024. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gdi/text_engine.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace vt::gdi {

class PangoTextEngine : public TextEngine {
 public:
  PangoTextEngine();
  ~PangoTextEngine() override;
  PangoTextEngine(const PangoTextEngine&) = delete;
  PangoTextEngine& operator=(const PangoTextEngine&) = delete;

  FontMetrics Metrics(const Font& font) override;
  std::vector<int> PrefixExtents(const Font& font, base::StringView text) override;
  int Width(const Font& font, base::StringView text) override;
  void Render(const Font& font, base::StringView text, int x, int y, CoverageMask& mask) override;

  // The family fontconfig picked for a face name, for diagnostics and tests.
  std::string ResolvedFamily(const Font& font);

 private:
  struct LayoutDeleter {
    void operator()(PangoLayout* l) const;
  };
  using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;
  // Layouts are kept for the most recently used lines: a line is measured, cut and drawn
  // in quick succession, and list rows repeat their texts on every paint.
  struct CachedLayout {
    LayoutPtr layout;
    std::vector<int> extents;
    bool measured = false;
    uint64_t last_use = 0;
  };
  using LayoutKey = std::tuple<std::u16string, int, int, bool, bool, bool, std::u16string>;
  static constexpr size_t kMaxCachedLayouts = 256;
  // A layout costs some 50 bytes a character: the cache also holds at most this many UTF-16
  // units in all (a longer text is still kept, alone), so typing in a very long text cannot
  // fill it with hundreds of megabytes.
  static constexpr size_t kMaxCachedUnits = size_t{1} << 20;

  LayoutPtr MakeLayout(const Font& font, const std::string& utf8);
  CachedLayout& Layout(const Font& font, base::StringView text);
  // The cached layout's extents, measured on first use; valid until the next Layout call.
  const std::vector<int>& Extents(const Font& font, base::StringView text);
  struct Sized {
    int em = 0;  // the pixel size asked of Pango
    FontMetrics metrics;
  };
  // The em size and metrics of a face, size, weight and slant, worked out once.
  const Sized& SizeFor(const Font& font);
  int EmPixels(const Font& font);

  PangoContext* context_ = nullptr;
  std::map<LayoutKey, CachedLayout> layouts_;
  size_t cached_units_ = 0;  // the text lengths of the cached layouts
  uint64_t use_clock_ = 0;
  std::map<std::tuple<std::u16string, int, int, bool>, Sized> sizes_;
};

}  // namespace vt::gdi
