/*
 * Stands in for a browser in tests: Navigate records the address and then takes Click's path, so
 * the host's callbacks run synchronously inside the call.
 */
#include "platform/web/fake_web_view.h"

namespace vt::web {

void FakeWebView::Navigate(const base::String& url) {
  Requested.push_back(url);
  Click(url);
}

bool FakeWebView::Click(const base::String& url) {
  bool cancel = false;
  if (OnBeforeNavigate) OnBeforeNavigate(url, cancel);
  if (cancel) return false;
  Loaded.push_back(url);
  if (OnNavigateComplete) OnNavigateComplete(url);
  return true;
}

void FakeWebView::ExecScript(const base::String& code) {
  Scripts.push_back(code);
  if (FailScripts) throw ScriptError(*FailScripts);
}

}  // namespace vt::web
