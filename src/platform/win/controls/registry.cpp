// CreateControl: the class table, brushes as colours.
#include <algorithm>
#include <utility>
#include <map>

#include "platform/win/controls/control_base.h"

namespace vt::win {

namespace {

struct ClassEntry {
  const char16_t* name;
  controls::ProcFactory make;
};

// CreateControl looks names up here and keeps the `name` pointer for the window's lifetime, so the
// names must have static storage. A new control class needs a row here to be creatable.
constexpr ClassEntry kClasses[] = {
    {kButtonClass, controls::MakeButtonProc},     {kStaticClass, controls::MakeStaticProc},
    {kEditClass, controls::MakeEditProc},         {kTabControlClass, controls::MakeTabControlProc},
    {kListViewClass, controls::MakeListViewProc}, {kProgressClass, controls::MakeProgressProc},
};

// Folds ASCII letters only, for instance 'A' (65) to 'a' (97); anything else must match exactly.
char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool SameName(base::StringView a, base::StringView b) {
  // The lengths must be compared first: std::equal takes its length from `a` and would read past
  // the end of a shorter `b`.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

// Which class each live control has; entries of destroyed windows are dropped as new ones come.
std::map<HWND, const char16_t*>& ClassOf() {
  static std::map<HWND, const char16_t*> classes;
  return classes;
}

// Keeps a black brush from being a null handle: colour 0 becomes 0x100000000. The bit lies above
// the 24 colour bits and needs a 64-bit `uintptr_t`.
constexpr uintptr_t kBrushTag = uintptr_t{1} << 32;

}  // namespace

HWND CreateControl(DWORD ex_style, base::StringView class_name, base::StringView text, DWORD style,
                   int x, int y, int width, int height, HWND parent, int id) {
  const ClassEntry* entry = nullptr;
  for (const ClassEntry& e : kClasses)
    if (SameName(class_name, e.name)) entry = &e;
  // An unknown class fails before any window is made, so there is nothing to undo.
  if (!entry) return nullptr;
  auto& classes = ClassOf();
  std::erase_if(classes, [](const auto& kv) { return !IsWindow(kv.first); });
  // `make()` runs once per window, which gives every control a state object of its own.
  HWND hwnd = CreateWindowEx(ex_style, text, style, x, y, width, height, parent, entry->make());
  if (!hwnd) return nullptr;
  SetWindowLongPtr(hwnd, GWLP_ID, id);
  SetChildPaintsItself(hwnd, true);
  // Stores the table's spelling, so GetControlClass returns the same form however the caller wrote
  // the name. Assignment also replaces an old entry if the handle value was used before.
  classes[hwnd] = entry->name;
  return hwnd;
}

base::String GetControlClass(HWND hwnd) {
  auto& classes = ClassOf();
  auto it = classes.find(hwnd);
  // The IsWindow test is needed because the entry of a destroyed window stays until the next
  // CreateControl; such a handle gives an empty string.
  return it != classes.end() && IsWindow(hwnd) ? base::String(it->second) : base::String();
}

// The handle is the colour itself, with no object behind it, so equal colours give equal handles.
// Bits above the low 24 are dropped.
HBRUSH CreateSolidBrush(COLORREF color) {
  return reinterpret_cast<HBRUSH>(kBrushTag | (color & 0xFFFFFF));
}

HBRUSH GetSysColorBrush(int index) {
  return CreateSolidBrush(gdi::GetSysColor(index));
}

// Undoes CreateSolidBrush by masking off the tag. A null brush would read as black, so a caller
// for whom null means "no brush" has to test for it first.
COLORREF BrushColor(HBRUSH brush) {
  return static_cast<COLORREF>(reinterpret_cast<uintptr_t>(brush) & 0xFFFFFF);
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  // A null DC changes nothing and returns 0, which is also what black looks like as a previous
  // colour.
  if (!dc) return 0;
  return std::exchange(dc->text_color, color);
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  if (!dc) return 0;
  return std::exchange(dc->bk_color, color);
}

}  // namespace vt::win
