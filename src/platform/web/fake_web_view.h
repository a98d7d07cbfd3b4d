// A web view without a page, for tests: it records what the host asks of it and lets the test
// play the page's part (a click on a link, a completed load, a failing script).
#pragma once

#include <optional>
#include <vector>

#include "platform/web/web_view.h"

namespace vt::web {

class FakeWebView : public IWebView {
 public:
  // Every address that passed OnBeforeNavigate, in order; the last is the page shown.
  std::vector<base::String> Loaded;
  // Every address asked for by Navigate, cancelled or not.
  std::vector<base::String> Requested;
  std::vector<base::String> Scripts;
  TEnhancedWebBrowserUI UI;
  bool Visible = false;
  // When set, ExecScript records the script and then throws ScriptError with this text.
  std::optional<std::string> FailScripts;

  void Navigate(const base::String& url) override;
  void ExecScript(const base::String& code) override;
  void SetUISettings(const TEnhancedWebBrowserUI& ui) override { UI = ui; }
  // The last place asked for: the owner window and the rectangle in it.
  struct Placement {
    uintptr_t owner = 0;
    int left = 0, top = 0, width = 0, height = 0;
  };
  std::optional<Placement> Placed;
  void Place(uintptr_t owner, int left, int top, int width, int height) override {
    Placed = Placement{owner, left, top, width, height};
  }
  void SetVisible(bool visible) override { Visible = visible; }

  // The page follows a link to `url`: OnBeforeNavigate decides; a load that is not cancelled
  // completes at once. Returns true when it was not cancelled.
  bool Click(const base::String& url);
};

}  // namespace vt::web
