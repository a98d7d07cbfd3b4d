/*
 * Checks how the browser UI choices turn into host flags and the context menu, and that a click
 * cancelled in OnBeforeNavigate is not requested, loaded or completed.
 */
#include "platform/web/web_view.h"

#include <gtest/gtest.h>

#include "platform/web/fake_web_view.h"

namespace vt::web {
namespace {

TEST(HostInfo, FlagsFollowTheChoices) {
  // The first choice being false gives 0x8, the second being true 0x80 and the fourth being false
  // 0x4, so {false, true, true, false} adds up to 0x8C.
  struct Case {
    TEnhancedWebBrowserUI ui;
    uint32_t flags;
  } cases[] = {
      {{}, 0},
      {{false, true, true, false}, 0x8C},
      {{false, false, true, true}, 0x8},
      {{true, true, true, true}, 0x80},
      {{true, false, true, false}, 0x4},
  };
  for (const Case& c : cases) {
    // Flags preset to all ones show that GetHostInfo overwrites them; the 7 must survive the call.
    DocHostUIInfo info{0, 0xFFFFFFFF, 7};
    GetHostInfo(c.ui, info);
    EXPECT_EQ(info.cbSize, 20u);
    EXPECT_EQ(info.dwFlags, c.flags);
    EXPECT_EQ(info.dwDoubleClick, 7u);
  }
}

TEST(HostInfo, ContextMenuOnlyWhenEnabled) {
  TEnhancedWebBrowserUI ui;
  EXPECT_TRUE(ShowsContextMenu(ui));
  ui.EnableContextMenu = false;
  EXPECT_FALSE(ShowsContextMenu(ui));
}

TEST(FakeWebView, ACancelledNavigationLoadsNothing) {
  FakeWebView view;
  std::vector<base::String> completed;
  view.OnBeforeNavigate = [](const base::String& url, bool& cancel) {
    cancel = url == u"http://b/";
  };
  view.OnNavigateComplete = [&](const base::String& url) { completed.push_back(url); };
  view.Navigate(u"http://a/");
  EXPECT_FALSE(view.Click(u"http://b/"));
  EXPECT_EQ(view.Requested, (std::vector<base::String>{u"http://a/"}));
  EXPECT_EQ(view.Loaded, (std::vector<base::String>{u"http://a/"}));
  EXPECT_EQ(completed, view.Loaded);
}

}  // namespace
}  // namespace vt::web
