// Real text: Pango shaping and cairo rasterisation, with fontconfig choosing the installed face
// nearest to the name asked for (a face that is not installed, such as "Tahoma", falls back to
// the system's sans-serif). Metrics are hinted to whole pixels, at 96 DPI, grey antialiasing.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>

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
  void Render(const Font& font, base::StringView text, int x, int y, CoverageMask& mask) override;

  // The family fontconfig picked for a face name, for diagnostics and tests.
  std::string ResolvedFamily(const Font& font);

 private:
  struct LayoutDeleter {
    void operator()(PangoLayout* l) const;
  };
  using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;
  LayoutPtr MakeLayout(const Font& font, const std::string& utf8);
  int EmPixels(const Font& font);

  PangoContext* context_ = nullptr;
  std::map<std::tuple<std::u16string, int, int, bool>, FontMetrics> metrics_cache_;
};

}  // namespace vt::gdi
