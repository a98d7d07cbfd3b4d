#include "crash/ui/progress_alert_dialog.h"

#include <charconv>
#include <deque>
#include <memory>
#include <string>

#include "base/text.h"
#include "crash/ui/progress_alert.h"

namespace vt::crash {
namespace {

template <typename T>
bool Parse(std::string_view text, T& out) {
  return !text.empty() && std::from_chars(text.data(), text.data() + text.size(), out).ec == std::errc();
}

void AppendAreas(TIProgressAlert& alert, const win::Fields& f) {
  for (int i = 0;; ++i) {
    const std::string key = "area." + std::to_string(i);
    const auto text = f.Get(key + ".text");
    if (!text) break;
    int weight = 0;
    Parse(f.GetOr(key + ".weight"), weight);
    alert.AppendArea(base::FromUtf8(*text), weight);
  }
}

void ApplyUpdate(TIProgressAlert& alert, const win::Fields& u) {
  if (const auto title = u.Get("title")) alert.ChangeCaption(base::FromUtf8(*title));
  if (u.Get("areas")) {
    alert.RemoveAllAreas();
    AppendAreas(alert, u);
  }
  int32_t value = 0;
  if (Parse(u.GetOr("area"), value)) alert.SelectArea(value);
  if (Parse(u.GetOr("position"), value)) alert.MoveTo(value);
}

}  // namespace

void AddProgressAlertDialog(win::DialogTable& dialogs) {
  dialogs["progress-alert"] = [](win::DialogSession& session) {
    const win::Fields& f = session.request();
    auto alert = std::make_shared<TIProgressAlert>(base::FromUtf8(f.GetOr("title")), std::string(f.GetOr("picture")));
    AppendAreas(*alert, f);
    // Moving the bar pumps the queue, which may hold the next update: that one waits until this
    // one is done, or this one's older values would be put over it.
    auto pending = std::make_shared<std::deque<win::Fields>>();
    auto applying = std::make_shared<bool>(false);
    session.on_update = [alert, pending, applying](const win::Fields& u) {
      pending->push_back(u);
      if (*applying) return;
      *applying = true;
      while (!pending->empty()) {
        const win::Fields next = std::move(pending->front());
        pending->pop_front();
        ApplyUpdate(*alert, next);
      }
      *applying = false;
    };
    session.on_dismiss = [alert] { alert->Dismiss(); };
    // Showing pumps the queue, which may already hold this dialog's first update.
    alert->Display(nullptr, f.GetOr("centre") == "1");
    session.window = alert->Window();
  };
}

}  // namespace vt::crash
