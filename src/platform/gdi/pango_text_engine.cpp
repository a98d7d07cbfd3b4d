#include "platform/gdi/pango_text_engine.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vt::gdi {

void LinkLeakSuppressions();

namespace {

// The size lfHeight 0 asks for: the class library's default font, 8 points at 96 DPI.
constexpr int kDefaultEm = 11;
// Em size at which a cell-height request is converted to an em size.
constexpr int kReferenceEm = 1000;
// Sizes come from skins and form files; a glyph is rasterised whole, so a wild size would ask
// for gigabytes. Larger requests are drawn at this size.
constexpr int kMaxEm = 1024;

PangoFontDescription* Describe(const Font& font, int em) {
  PangoFontDescription* d = pango_font_description_new();
  std::string face = base::ToUtf8(font.face);
  pango_font_description_set_family(d, face.empty() ? "Sans" : face.c_str());
  // lfWeight 0 (FW_DONTCARE) means the normal weight.
  const int weight = font.weight <= 0 ? FW_NORMAL : std::clamp(font.weight, 100, 1000);
  pango_font_description_set_weight(d, static_cast<PangoWeight>(weight));
  pango_font_description_set_style(d, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(d, static_cast<double>(em) * PANGO_SCALE);
  return d;
}

FontMetrics MetricsAt(PangoContext* ctx, const Font& font, int em) {
  PangoFontDescription* d = Describe(font, em);
  PangoFontMetrics* m = pango_context_get_metrics(ctx, d, nullptr);
  FontMetrics r;
  r.ascent = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(m));
  r.descent = PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(m));
  r.height = r.ascent + r.descent;
  r.internal_leading = std::max(0, r.height - em);
  r.ave_char_width = PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(m));
  pango_font_metrics_unref(m);
  pango_font_description_free(d);
  return r;
}

// UTF-8 byte offset at which each UTF-16 unit's character starts (a pair's units share one).
std::vector<int> Utf8Starts(base::StringView text) {
  std::vector<int> starts(text.size());
  int at = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    starts[i] = at;
    const char16_t c = text[i];
    const bool pair =
        base::IsHighSurrogate(c) && i + 1 < text.size() && base::IsLowSurrogate(text[i + 1]);
    if (pair) {
      starts[++i] = at;
      at += 4;
    } else {
      at += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;  // an unpaired surrogate becomes U+FFFD, 3 bytes
    }
  }
  return starts;
}

// The advance of every character of a single-line layout, in Pango units, stored at the UTF-8
// byte where the character starts; one walk over the line's runs. The characters of a cluster
// (a ligature, a base with its marks) share its width equally.
std::vector<int> Advances(PangoLayout* layout) {
  const char* utf8 = pango_layout_get_text(layout);
  const int bytes = static_cast<int>(std::strlen(utf8));
  std::vector<int> at(static_cast<size_t>(bytes), 0);
  std::vector<int> widths;
  PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  for (GSList* r = line ? line->runs : nullptr; r; r = r->next) {
    const auto* run = static_cast<PangoGlyphItem*>(r->data);
    const PangoItem* item = run->item;
    if (item->offset < 0 || item->length <= 0 || item->offset + item->length > bytes) continue;
    widths.assign(static_cast<size_t>(item->num_chars), 0);
    const char* start = utf8 + item->offset;
    pango_glyph_string_get_logical_widths(run->glyphs, start, item->length, item->analysis.level,
                                          widths.data());
    const char* p = start;
    for (int c = 0; c < item->num_chars && p < start + item->length; ++c) {
      at[static_cast<size_t>(p - utf8)] = widths[static_cast<size_t>(c)];
      p = g_utf8_next_char(p);
    }
  }
  return at;
}

// extents[i] for each UTF-16 unit: the advances of the characters up to and including the
// unit's, summed in logical order and rounded to whole pixels. Linear in the text.
std::vector<int> MeasureExtents(PangoLayout* layout, base::StringView text) {
  const std::vector<int> advances = Advances(layout);
  const std::vector<int> starts = Utf8Starts(text);
  std::vector<int> out(text.size());
  int64_t sum = 0;
  int widest = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto start = static_cast<size_t>(starts[i]);
    // The trailing unit of a pair starts where its leading unit does and adds nothing.
    const bool new_char = i == 0 || starts[i] != starts[i - 1];
    if (new_char && start < advances.size()) sum += advances[start];
    widest = std::max(widest, static_cast<int>((sum + PANGO_SCALE / 2) / PANGO_SCALE));
    out[i] = widest;
  }
  // A leading unit of a pair reports the whole pair, as the fixed engine does.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (starts[i] == starts[i + 1]) out[i] = out[i + 1];
  }
  return out;
}

}  // namespace

void PangoTextEngine::LayoutDeleter::operator()(PangoLayout* l) const {
  g_object_unref(l);
}

PangoTextEngine::PangoTextEngine() {
  LinkLeakSuppressions();
  PangoFontMap* map = pango_cairo_font_map_new();
  pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 96.0);
  context_ = pango_font_map_create_context(map);
  g_object_unref(map);
  cairo_font_options_t* opts = cairo_font_options_create();
  cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(context_, opts);
  cairo_font_options_destroy(opts);
  pango_context_set_round_glyph_positions(context_, TRUE);
}

PangoTextEngine::~PangoTextEngine() {
  g_object_unref(context_);
}

int PangoTextEngine::EmPixels(const Font& font) {
  if (font.height == 0) return kDefaultEm;
  if (font.height < 0) return std::min(-static_cast<int64_t>(font.height), int64_t{kMaxEm});
  const int cell = std::min(font.height, kMaxEm);
  const FontMetrics ref = MetricsAt(context_, font, kReferenceEm);
  if (ref.height <= 0) return cell;
  int em = std::clamp(
      static_cast<int>(std::lround(static_cast<double>(cell) * kReferenceEm / ref.height)), 1,
      kMaxEm);
  // Whole-pixel rounding of ascent and descent may overshoot; the cell must not exceed the ask.
  while (em > 1 && MetricsAt(context_, font, em).height > cell) --em;
  return em;
}

const PangoTextEngine::Sized& PangoTextEngine::SizeFor(const Font& font) {
  auto key = std::make_tuple(font.face, font.height, font.weight, font.italic);
  auto it = sizes_.find(key);
  if (it == sizes_.end()) {
    Sized sized;
    sized.em = EmPixels(font);
    sized.metrics = MetricsAt(context_, font, sized.em);
    it = sizes_.emplace(key, sized).first;
  }
  return it->second;
}

FontMetrics PangoTextEngine::Metrics(const Font& font) {
  return SizeFor(font).metrics;
}

PangoTextEngine::LayoutPtr PangoTextEngine::MakeLayout(const Font& font, const std::string& utf8) {
  LayoutPtr layout(pango_layout_new(context_));
  PangoFontDescription* d = Describe(font, SizeFor(font).em);
  pango_layout_set_font_description(layout.get(), d);
  pango_font_description_free(d);
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  if (font.underline || font.strike_out) {
    PangoAttrList* attrs = pango_attr_list_new();
    if (font.underline)
      pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.strike_out) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout.get(), attrs);
    pango_attr_list_unref(attrs);
  }
  pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
  return layout;
}

PangoTextEngine::CachedLayout& PangoTextEngine::Layout(const Font& font, base::StringView text) {
  LayoutKey key{font.face,      font.height,     font.weight,       font.italic,
                font.underline, font.strike_out, base::String(text)};
  auto it = layouts_.find(key);
  if (it == layouts_.end()) {
    while (!layouts_.empty() && (layouts_.size() >= kMaxCachedLayouts ||
                                 cached_units_ + text.size() > kMaxCachedUnits)) {
      auto oldest = std::min_element(layouts_.begin(), layouts_.end(), [](auto& a, auto& b) {
        return a.second.last_use < b.second.last_use;
      });
      cached_units_ -= std::get<6>(oldest->first).size();
      layouts_.erase(oldest);
    }
    it = layouts_.emplace(std::move(key), CachedLayout{}).first;
    cached_units_ += text.size();
    it->second.layout = MakeLayout(font, base::ToUtf8(text));
  }
  it->second.last_use = ++use_clock_;
  return it->second;
}

const std::vector<int>& PangoTextEngine::Extents(const Font& font, base::StringView text) {
  CachedLayout& cached = Layout(font, text);
  if (!cached.measured) {
    cached.extents = MeasureExtents(cached.layout.get(), text);
    cached.measured = true;
  }
  return cached.extents;
}

std::vector<int> PangoTextEngine::PrefixExtents(const Font& font, base::StringView text) {
  if (text.empty()) return {};
  return Extents(font, text);
}

int PangoTextEngine::Width(const Font& font, base::StringView text) {
  if (text.empty()) return 0;
  return Extents(font, text).back();
}

void PangoTextEngine::Render(const Font& font, base::StringView text, int x, int y,
                             CoverageMask& mask) {
  if (text.empty() || mask.width == 0 || mask.height == 0) return;
  const FontMetrics m = Metrics(font);
  PangoLayout* layout = Layout(font, text).layout.get();
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      mask.data.data(), CAIRO_FORMAT_A8, mask.width, mask.height, mask.stride);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_move_to(cr, x, y + m.ascent);
  pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(layout, 0));
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

std::string PangoTextEngine::ResolvedFamily(const Font& font) {
  PangoFontDescription* d = Describe(font, SizeFor(font).em);
  PangoFont* f = pango_context_load_font(context_, d);
  pango_font_description_free(d);
  if (!f) return {};
  PangoFontDescription* got = pango_font_describe(f);
  std::string family =
      pango_font_description_get_family(got) ? pango_font_description_get_family(got) : "";
  pango_font_description_free(got);
  g_object_unref(f);
  return family;
}

}  // namespace vt::gdi
