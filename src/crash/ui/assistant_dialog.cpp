/*
 * Shows an assistant inside the presenter process on behalf of a client's request. The request's
 * fields become an AssistantException and a set of prefilled forms, which then open one after
 * another over a hidden anchor window. When the last form ends or one is cancelled, the outcome
 * goes back through the session and the anchor is closed. The session's callbacks share ownership
 * of the dialog.
 */
#include "crash/ui/assistant_dialog.h"

#include <memory>

#include "base/text.h"
#include "crash/ui/assistant_handlers.h"
#include "crash/ui/assistant_report.h"
#include "platform/win/controls/dialog.h"
#include "platform/win/win_constants.h"

namespace vt::crash {
namespace {

using win::Fields;

// Splits at "|" and drops empty parts: "a||b" gives "a" and "b". Without a further bar, `bar`
// becomes the size, so `start` ends one past it and the loop stops.
std::vector<std::u16string> FormNames(std::string_view list) {
  std::vector<std::u16string> names;
  const std::u16string all = base::FromUtf8(list);
  size_t start = 0;
  while (start <= all.size()) {
    const size_t bar = std::min(all.find(u'|', start), all.size());
    if (bar > start) names.push_back(all.substr(start, bar - start));
    start = bar + 1;
  }
  return names;
}

// Fills the forms from the caller's remembered input.
void Prefill(TNVAssistant& assistant, const Fields& f) {
  for (int i = 0; i < assistant.FormCount(); ++i) {
    TNVForm& form = *assistant.Form(i);
    const std::string prefix = "input." + std::to_string(i) + ".";
    // With three inputs and three remembered values the focus moves to Continue; with only two
    // found it stays where the form put it.
    int inputs = 0, found = 0;
    for (int k = 3; k < form.ItemCount(); ++k) {
      TNVItem& item = *form.Item(k);
      const bool check = item.Kind() == NVItemKind::kCheckBox, edit = item.Kind() == NVItemKind::kEdit;
      inputs += check || edit;
      const auto value = f.Get(prefix + base::ToUtf8(item.Name()));
      if (!value || !(check || edit)) continue;
      ++found;
      if (check) static_cast<TNVCheckBox&>(item).SetChecked(*value == "+");
      if (edit) static_cast<TNVEdit&>(item).SetText(base::FromUtf8(*value));
    }
    // Must follow the filling, since the test below reads the button state that this updates.
    form.CheckContinue();
    // A form filled whole from before waits on its Continue button.
    if (found > 0 && found == inputs && form.ContinueButton().WindowEnabled())
      form.SetFocusControlName(u"ContinueBtn");
  }
}

class AssistantDialog : public std::enable_shared_from_this<AssistantDialog> {
 public:
  explicit AssistantDialog(win::DialogSession& session) : session_(session) {}

  void Open() {
    const Fields& f = session_.request();
    screenshot_file_ = std::string(f.GetOr("screenshot"));
    if (!screenshot_file_.empty()) exception_.screenshot = LoadBitmapFile(base::FromUtf8(screenshot_file_));
    exception_.append_screenshot = f.GetOr("append_screenshot") == "1";
    // The exception is filled before this, because loading a form already fires its created
    // action.
    assistant_ = LoadAssistantForms(base::FromUtf8(f.GetOr("title")), FormNames(f.GetOr("forms")), &exception_);
    Prefill(*assistant_, f);
    // The forms come and go; the dialog lives as long as this hidden window that owns them.
    anchor_ = win::CreateWindowEx(0, u"", win::WS_POPUP, 0, 0, 1, 1, nullptr, win::DefWindowProc);
    session_.window = anchor_;
    // Weak, since the dialog owns the assistant, which holds this callback; a shared pointer here
    // would make a cycle.
    auto self = weak_from_this();
    // May call Done before it returns, when there are no forms or all are skipped, so the anchor
    // has to exist by now.
    assistant_->Open(anchor_, [self](int result) {
      if (auto d = self.lock()) d->Done(result);
    });
  }

  bool PreTranslate(win::MSG& msg) {
    TNVForm* form = assistant_ ? assistant_->Current() : nullptr;
    if (!form || !form->Window()) return false;
    if (form->PreTranslate(msg)) return true;
    // Messages for windows outside the current form are left to the caller.
    if (msg.hwnd != form->Window() && !win::IsChild(form->Window(), msg.hwnd)) return false;
    return win::IsDialogMessage(form->Window(), &msg) != win::FALSE;
  }

  void Dismiss() {
    if (TNVForm* form = assistant_ ? assistant_->Current() : nullptr)
      if (form->Window()) win::DestroyWindow(form->Window());
    // The anchor may already be gone through the WM_CLOSE that Done posts.
    if (win::IsWindow(anchor_)) win::DestroyWindow(anchor_);
  }

 private:
  void Done(int result) {
    // The edited picture is written before the session closes, so the file is ready when the
    // client hears of the end.
    if (exception_.screenshot_changed && exception_.screenshot && !screenshot_file_.empty())
      exception_.screenshot->WriteBmpFile(base::FromUtf8(screenshot_file_));
    const AssistantOutcome outcome = OutcomeOf(*assistant_, exception_);
    session_.Close(result == kResultContinue ? "completed" : "cancelled", OutcomeFields(outcome));
    // Posted rather than destroyed here, because Done runs inside a form's closing callback;
    // DefWindowProc destroys the anchor when the message arrives.
    win::PostMessage(anchor_, win::WM_CLOSE, 0, 0);
  }

  win::DialogSession& session_;
  AssistantException exception_;
  std::unique_ptr<TNVAssistant> assistant_;
  std::string screenshot_file_;
  win::HWND anchor_ = nullptr;
};

}  // namespace

void AddAssistantDialog(win::DialogTable& dialogs) {
  // Registered before any dialog can open, as forms find their handlers by name.
  RegisterBuiltinAssistantHandlers();
  dialogs["assistant"] = [](win::DialogSession& session) {
    auto dialog = std::make_shared<AssistantDialog>(session);
    dialog->Open();
    session.on_message = [dialog](win::MSG& msg) { return dialog->PreTranslate(msg); };
    session.on_dismiss = [dialog] { dialog->Dismiss(); };
  };
}

}  // namespace vt::crash
