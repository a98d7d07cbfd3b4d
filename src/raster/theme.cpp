/*
 * Loads the theme library on demand, resolves its entry points and keeps two theme handles open
 * while themes are usable. The library and its entry table are shared by the whole file, and the
 * nexus drives them: opening loads, closing releases the handles and then unloads.
 */
#include "raster/theme.h"

namespace vt::VT_RASTER_NS {
namespace {

ThemeLibraryLoader loader;
std::unique_ptr<ThemeLibrary> library;
ThemeEntryPoints entries;
// Declared after the library so that, if still alive at exit, it is destroyed first; its
// destructor uses both.
std::unique_ptr<TThemeNexus> nexus;

template <typename F>
void Resolve(F& slot, const char* name) {
  slot = reinterpret_cast<F>(library->Resolve(name));
}

}  // namespace

void SetThemeLibraryLoader(ThemeLibraryLoader l) {
  loader = std::move(l);
}

bool LoadThemeLibrary() {
  if (!library && loader) library = loader();
  // A filled OpenThemeData marks the table as already resolved.
  if (!library || entries.OpenThemeData) return library != nullptr;
  Resolve(entries.OpenThemeData, "OpenThemeData");
  Resolve(entries.CloseThemeData, "CloseThemeData");
  Resolve(entries.DrawThemeBackground, "DrawThemeBackground");
  Resolve(entries.DrawThemeEdge, "DrawThemeEdge");
  Resolve(entries.GetThemeColor, "GetThemeColor");
  Resolve(entries.GetThemeMetric, "GetThemeMetric");
  Resolve(entries.GetThemeMargins, "GetThemeMargins");
  Resolve(entries.SetWindowTheme, "SetWindowTheme");
  Resolve(entries.IsThemeActive, "IsThemeActive");
  Resolve(entries.IsAppThemed, "IsAppThemed");
  Resolve(entries.EnableTheming, "EnableTheming");
  // Only these five are required; the other entries may stay null.
  if (!entries.OpenThemeData || !entries.CloseThemeData || !entries.IsThemeActive ||
      !entries.IsAppThemed || !entries.EnableTheming) {
    UnloadThemeLibrary();
  }
  return library != nullptr;
}

void UnloadThemeLibrary() {
  library.reset();
  // Pointers into an unloaded library must not survive it.
  entries = {};
}

const ThemeEntryPoints& ThemeEntries() {
  return entries;
}

bool ThemesUsable() {
  return library && entries.IsAppThemed() && entries.IsThemeActive();
}

TThemeNexus::TThemeNexus() {
  OpenThemes();
}

TThemeNexus::~TThemeNexus() {
  CloseThemes();
}

void TThemeNexus::OpenThemes() {
  usable_ = false;
  if (LoadThemeLibrary()) usable_ = ThemesUsable();
  // Without usable themes the handles are left alone and nothing is opened.
  if (!usable_) return;
  scrollbar_ = entries.OpenThemeData(this, u"SCROLLBAR");
  globals_ = entries.OpenThemeData(this, u"GLOBALS");
}

void TThemeNexus::CloseThemes() {
  if (usable_) {
    for (ThemeHandle* h : {&scrollbar_, &globals_}) {
      if (*h) entries.CloseThemeData(*h);
      *h = nullptr;
    }
  }
  // Must come last, since CloseThemeData lives in the library.
  UnloadThemeLibrary();
}

void TThemeNexus::WindowProc(uint32_t message) {
  if (message != WM_THEMECHANGED) return;
  // Closing also drops the library, so reopening calls the loader again and rechecks whether
  // themes are active.
  CloseThemes();
  OpenThemes();
}

TThemeNexus* ThemeNexus() {
  return nexus.get();
}

void InitThemesUnit() {
  nexus = std::make_unique<TThemeNexus>();
}

void FinalizeThemesUnit() {
  nexus.reset();
}

}  // namespace vt::VT_RASTER_NS
