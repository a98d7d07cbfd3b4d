// The embedded browser as the program's windows see it: a page that can be sent to an address,
// asked to run a script, and that reports each navigation before it happens (the host may
// cancel it) and after it completed. The page itself never runs in this process: the real view
// is a helper process of the desktop user (helper_web_view.h); tests use FakeWebView.
#pragma once

#include <cstdint>
#include <functional>

#include "base/error.h"
#include "base/text.h"

namespace vt::web {

// The host's choices for the page's frame, set before the page is shown.
struct TEnhancedWebBrowserUI {
  bool EnableScrollBars = true;
  bool EnableFlatScrollBars = false;
  bool EnableContextMenu = true;
  bool Enable3DBorder = true;
  friend bool operator==(const TEnhancedWebBrowserUI&, const TEnhancedWebBrowserUI&) = default;
};

// The host-information flags the choices give.
inline constexpr uint32_t DOCHOSTUIFLAG_NO3DBORDER = 0x4;
inline constexpr uint32_t DOCHOSTUIFLAG_SCROLL_NO = 0x8;
inline constexpr uint32_t DOCHOSTUIFLAG_FLAT_SCROLLBAR = 0x80;

struct DocHostUIInfo {
  uint32_t cbSize = 0;
  uint32_t dwFlags = 0;
  uint32_t dwDoubleClick = 0;
};

// Fills the size (20, the record's size in the browser's own layout) and the flags of the
// choices; the other members stay as they are.
void GetHostInfo(const TEnhancedWebBrowserUI& ui, DocHostUIInfo& info);

// Whether a right click in the page may show the browser's own menu.
inline bool ShowsContextMenu(const TEnhancedWebBrowserUI& ui) { return ui.EnableContextMenu; }

// A script that could not be run in the page (no page, a syntax error, an exception thrown by
// the script, the helper gone).
class ScriptError : public base::Error {
 public:
  using base::Error::Error;
};

class IWebView {
 public:
  // Called on the main thread for every navigation the page or the host starts, before it
  // happens; setting `cancel` keeps the current page.
  using BeforeNavigate = std::function<void(const base::String& url, bool& cancel)>;
  // Called on the main thread when a page has been loaded.
  using NavigateComplete = std::function<void(const base::String& url)>;

  virtual ~IWebView() = default;

  BeforeNavigate OnBeforeNavigate;
  NavigateComplete OnNavigateComplete;

  // Asks for the page at `url`; OnBeforeNavigate sees it first.
  virtual void Navigate(const base::String& url) = 0;
  // Runs `code` as JavaScript in the shown page. Throws ScriptError when it cannot be run.
  virtual void ExecScript(const base::String& code) = 0;
  virtual void SetUISettings(const TEnhancedWebBrowserUI& ui) = 0;
  // The view's place: its owner window's client rectangle (in that window's pixels) and
  // whether it is shown.
  virtual void Place(uintptr_t owner_window, int left, int top, int width, int height) = 0;
  virtual void SetVisible(bool visible) = 0;
};

}  // namespace vt::web
