// Backend installation, screen facts, the clipboard and the input method.
#include "base/file_uri.h"
#include "platform/win/core/system.h"
#include "platform/win/window.h"

namespace vt::win {

using core::Live;
using core::System;
using core::Window;

// Thin entry points that hand screen, clipboard and keyboard questions to the installed backend,
// which must be installed first for nearly all of them. Clipboard contents travel as MIME-typed
// items with UTF-8 text. The input method calls instead record a position and font on the window,
// and UpdateImeArea turns these into a screen rectangle for the backend while that window has the
// focus.
void InstallBackend(std::unique_ptr<Backend> backend) {
  if (!backend) throw WinError("InstallBackend needs a backend");
  System::Install(std::move(backend));
}

void ShutdownWindowSystem() {
  System::Shutdown();
}

Backend& CurrentBackend() {
  return System::Get().backend();
}

void SetProgramIcon(const std::vector<const gdi::Surface*>& sizes) {
  System::Get().backend().SetProgramIcon(sizes);
}

BOOL DwmIsCompositionEnabled() {
  return FALSE;
}

RECT GetScreenRect() {
  return System::Get().backend().ScreenRect();
}
RECT GetWorkArea() {
  return System::Get().backend().WorkArea();
}

SIZE GetLargestWorkArea() {
  // Can be asked while no window system exists; the answer is then 0 by 0.
  if (!System::Exists()) return SIZE{0, 0};
  return System::Get().backend().LargestWorkArea();
}

BOOL SetClipboardText(base::StringView text) {
  // Like CF_UNICODETEXT, the text ends at its first NUL.
  base::StringView cut = text.substr(0, text.find(u'\0'));
  System::Get().backend().SetClipboard(
      {ClipboardItem{"text/plain;charset=utf-8", base::ToUtf8(cut)}});
  return TRUE;
}

base::String GetClipboardText() {
  std::optional<std::string> text = System::Get().backend().ClipboardText();
  // No text on the clipboard and an empty text look the same to the caller.
  if (!text) return {};
  base::String s = base::FromUtf8(*text);
  return s.substr(0, s.find(u'\0'));
}

BOOL SetClipboardData(const std::string& mime, const std::string& bytes) {
  System::Get().backend().SetClipboard({ClipboardItem{mime, bytes}});
  return TRUE;
}

std::optional<std::string> GetClipboardData(const std::string& mime) {
  return System::Get().backend().ClipboardData(mime);
}

// Offers the same files in three forms, so that file managers and text fields can each take one.
// For two paths, the first form is "copy" and two URIs joined by single newlines, the second ends
// each URI with CR LF, and the third is the plain paths. One unusable path refuses the whole list
// before the clipboard is touched.
BOOL SetClipboardFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return FALSE;
  std::string uri_list, gnome = "copy", text;
  for (const std::string& p : paths) {
    // A file URI names an absolute path; anything else could not be pasted anywhere.
    if (p.empty() || p[0] != '/' || p.find('\0') != std::string::npos) return FALSE;
    uri_list += base::FileUri(p) + "\r\n";
    gnome += "\n" + base::FileUri(p);
    if (!text.empty()) text += "\n";
    text += p;
  }
  System::Get().backend().SetClipboard({ClipboardItem{"x-special/gnome-copied-files", gnome},
                                        ClipboardItem{"text/uri-list", uri_list},
                                        ClipboardItem{"text/plain;charset=utf-8", text}});
  return TRUE;
}

// An input context is the window itself: one per window, as the program uses them.
HIMC ImmGetContext(HWND hwnd) {
  return Live(hwnd) ? reinterpret_cast<HIMC>(hwnd) : nullptr;
}

// Nothing is freed, as the context is only the window handle in another type; this just checks
// that the two match.
BOOL ImmReleaseContext(HWND hwnd, HIMC himc) {
  return Live(hwnd) && reinterpret_cast<HWND>(himc) == hwnd;
}

BOOL ImmSetCompositionWindow(HIMC himc, const COMPOSITIONFORM* form) {
  HWND hwnd = reinterpret_cast<HWND>(himc);
  Window* w = Live(hwnd);
  if (!w || !form) return FALSE;
  w->composition_form = *form;
  w->composition_set = true;
  // The backend hears of it only for the focused window; otherwise the position is just stored.
  if (System::Get().focus == hwnd) core::UpdateImeArea(*w);
  return TRUE;
}

BOOL ImmSetCompositionFontW(HIMC himc, const LOGFONTW* font) {
  HWND hwnd = reinterpret_cast<HWND>(himc);
  Window* w = Live(hwnd);
  if (!w || !font) return FALSE;
  w->composition_font = *font;
  w->composition_set = true;
  // The font matters to the backend only through its height, which sets the height of the area.
  if (System::Get().focus == hwnd) core::UpdateImeArea(*w);
  return TRUE;
}

BOOL ImmGetCompositionWindow(HIMC himc, COMPOSITIONFORM* form) {
  Window* w = Live(reinterpret_cast<HWND>(himc));
  if (!w || !form) return FALSE;
  *form = w->composition_form;
  return TRUE;
}

BOOL ImmGetCompositionFontW(HIMC himc, LOGFONTW* font) {
  Window* w = Live(reinterpret_cast<HWND>(himc));
  if (!w || !font) return FALSE;
  *font = w->composition_font;
  return TRUE;
}

uintptr_t GetKeyboardLayout(DWORD) {
  return System::Get().backend().KeyboardLayout();
}

namespace core {

// The composition point is in the window's client coordinates; the backend hears it on the
// screen, for the native window that the window lives in.
void UpdateImeArea(const Window& w) {
  const COMPOSITIONFORM& f = w.composition_form;
  int height = w.composition_font.lfHeight;
  // A negative lfHeight is a character height and a positive one a cell height; the sign is
  // dropped, and 0 becomes 16. With the client area at (100,200), the point (10,20) and lfHeight
  // -18, the area is 110,220,111,238.
  height = height < 0 ? -height : height;
  if (height == 0) height = 16;
  RECT area{w.client_rect.left + f.ptCurrentPos.x, w.client_rect.top + f.ptCurrentPos.y, 0, 0};
  // One pixel wide, like a caret, so that the area is not empty.
  area.right = area.left + 1;
  area.bottom = area.top + height;
  System::Get().backend().SetImeArea(TopLevelOf(w.handle), area);
}

}  // namespace core

}  // namespace vt::win
