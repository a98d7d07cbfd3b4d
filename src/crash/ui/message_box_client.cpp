/*
 * Turns a title, text and button caption into an "exception-box" request, shows it through the
 * shared presenter and blocks the calling thread until that box is closed. The message text goes
 * out as UTF-8.
 */
#include "crash/ui/message_box_client.h"

#include "base/text.h"
#include "crash/ui/box_rules.h"

namespace vt::crash {

win::Fields MessageBoxFields(const std::u16string& title, const std::u16string& text,
                             const std::u16string& ok_caption) {
  win::Fields f;
  f.Set("mode", std::to_string(static_cast<int>(BoxMode::kMessage)));
  // The OK button is the box's continue button under another caption, so it is this button that is
  // made visible and focused.
  f.Set("ContinueBtnVis", "1");
  f.Set("OkBtnTxt", base::ToUtf8(ok_caption));
  f.Set("FocusedBtn", std::to_string(kBtnContinue));
  f.Set("title", base::ToUtf8(title));
  f.Set("message", base::ToUtf8(text));
  return f;
}

void ShowPresenterMessage(SharedPresenter& presenter, const std::u16string& title,
                          const std::u16string& text, const std::u16string& ok_caption) {
  const win::Fields request = MessageBoxFields(title, text, ok_caption);
  const int box =
      presenter.With([&](win::PresenterClient& c) { return c.Show("exception-box", request); });
  // Number 0 is taken as no box shown, so there is no closing to wait for.
  if (box == 0) return;
  for (;;) {
    // Help (F1) and the like are choices the message has no use for; only its end counts.
    const auto ev = presenter.NextFor(box, -1);
    if (ev.kind == win::PresenterClient::Event::Kind::kClosed) return;
  }
}

}  // namespace vt::crash
