// The holder of the visual-style theme handles. Themes come from a theme library found
// through a symbol resolver; the default resolver finds none on this system, so themes count
// as unusable and nothing is opened.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "raster/ns.h"

namespace vt::VT_RASTER_NS {

// A loaded theme library.
class ThemeLibrary {
 public:
  virtual ~ThemeLibrary() = default;
  // The entry point of that name, or null.
  virtual void* Resolve(const std::string& name) = 0;
};

// Loads the theme library, or returns null when there is none.
using ThemeLibraryLoader = std::function<std::unique_ptr<ThemeLibrary>()>;
void SetThemeLibraryLoader(ThemeLibraryLoader loader);

using ThemeHandle = void*;
inline constexpr uint32_t WM_THEMECHANGED = 794;

struct ThemeEntryPoints {
  ThemeHandle (*OpenThemeData)(void* window, const char16_t* class_list) = nullptr;
  int (*CloseThemeData)(ThemeHandle theme) = nullptr;
  void* DrawThemeBackground = nullptr;
  void* DrawThemeEdge = nullptr;
  void* GetThemeColor = nullptr;
  void* GetThemeMetric = nullptr;
  void* GetThemeMargins = nullptr;
  void* SetWindowTheme = nullptr;
  int (*IsThemeActive)() = nullptr;
  int (*IsAppThemed)() = nullptr;
  void* EnableTheming = nullptr;
};

bool LoadThemeLibrary();
void UnloadThemeLibrary();
const ThemeEntryPoints& ThemeEntries();
bool ThemesUsable();

class TThemeNexus {
 public:
  TThemeNexus();
  ~TThemeNexus();
  TThemeNexus(const TThemeNexus&) = delete;
  TThemeNexus& operator=(const TThemeNexus&) = delete;

  void OpenThemes();
  void CloseThemes();
  // The nexus window's procedure: a theme change closes and reopens the themes.
  void WindowProc(uint32_t message);

  bool UsesThemes() const { return usable_; }
  ThemeHandle ScrollbarTheme() const { return scrollbar_; }
  ThemeHandle GlobalsTheme() const { return globals_; }

 private:
  bool usable_ = false;
  ThemeHandle scrollbar_ = nullptr;
  ThemeHandle globals_ = nullptr;
};

TThemeNexus* ThemeNexus();
void InitThemesUnit();
void FinalizeThemesUnit();

}  // namespace vt::VT_RASTER_NS
