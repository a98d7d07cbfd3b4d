/*
 * Runs an assistant in the presenter's process and brings the answers back to the exception. The
 * forms are first built here without windows, just to learn which inputs they have, so that the
 * exception's cache can fill them. Those values travel as text fields with the show request, and
 * the closing event carries the outcome back.
 */
#include "crash/ui/assistant_client.h"

#include "base/text.h"
#include "crash/core/qe_exception.h"
#include "crash/ui/assistant_report.h"

namespace vt::crash {
namespace {

// Collects what the form cache fills in, as the dialog's "input." fields.
class PrefillAccess : public OutcomeFormsAccess {
 public:
  using OutcomeFormsAccess::OutcomeFormsAccess;
  // The key and the value must match what the dialog side looks up: a ticked box "Attach" on form
  // 0 becomes "input.0.Attach" with "+", an unticked one "-".
  void SetInput(int form, const AssistantInput& input) override {
    const std::string key = "input." + std::to_string(form) + "." + base::ToUtf8(input.name);
    fields.Set(key, input.kind == AssistantInput::Kind::kCheckBox ? (input.checked ? "+" : "-")
                                                                   : base::ToUtf8(input.text));
  }
  win::Fields fields;
};

std::string Joined(const std::vector<std::u16string>& names) {
  std::u16string all;
  for (const std::u16string& n : names) all += (all.empty() ? u"" : u"|") + n;
  return base::ToUtf8(all);
}

}  // namespace

std::optional<bool> RunAssistant(win::PresenterClient& client, const std::u16string& name, TIQEException& e,
                                 const std::string& screenshot_file) {
  const std::optional<AssistantDefinition> definition = e.Assistant(name);
  if (!definition || definition->forms.empty()) return std::nullopt;

  // The forms as they are built in, without windows, filled from the exception's cache.
  const auto blank = LoadAssistantForms(definition->title, definition->forms, nullptr);
  AssistantOutcome skeleton = OutcomeOf(*blank, AssistantException{});
  PrefillAccess prefill(skeleton);
  e.RestoreFormInput(prefill);

  win::Fields fields = prefill.fields;
  fields.Set("title", base::ToUtf8(definition->title));
  fields.Set("forms", Joined(definition->forms));
  if (!screenshot_file.empty()) fields.Set("screenshot", screenshot_file);
  fields.Set("append_screenshot", e.AppendScreenshot() ? "1" : "0");
  const int id = client.Show("assistant", fields);
  if (id == 0) return std::nullopt;
  for (;;) {
    // Events of other kinds or for other dialogs are passed over; a closing event with dialog 0 is
    // accepted as ours too.
    win::PresenterClient::Event event = client.Next(-1);
    if (event.kind != win::PresenterClient::Event::Kind::kClosed || (event.dialog != id && event.dialog != 0))
      continue;
    // Any other ending counts as not shown, which the caller can tell from a cancel.
    if (event.choice != "completed" && event.choice != "cancelled") return std::nullopt;
    AssistantOutcome outcome = OutcomeFromFields(event.fields);
    const bool completed = event.choice == "completed";
    // Only a completed assistant changes the report, but the input is stored after a cancel as
    // well, so it can be offered again.
    if (completed) PutAssistantIntoReport(outcome, e);
    OutcomeFormsAccess store(outcome);
    e.StoreFormInput(store);
    return completed;
  }
}

}  // namespace vt::crash
