/*
 * Collects what the user entered in a finished assistant, carries it between processes as flat
 * text fields, and puts it into the bug report. OutcomeOf takes a snapshot of the forms,
 * OutcomeFields and OutcomeFromFields are a matching writer and reader whose key names must change
 * together, and PutAssistantIntoReport applies the result to an exception. OutcomeFormsAccess
 * works directly on an outcome that its caller owns, so that outcome must outlive it.
 */
#include "crash/ui/assistant_report.h"

#include "base/text.h"
#include "crash/core/qe_exception.h"

namespace vt::crash {
namespace {

std::string Utf8(const std::u16string& s) { return base::ToUtf8(s); }

}  // namespace

AssistantOutcome OutcomeOf(const TNVAssistant& assistant, const AssistantException& e) {
  AssistantOutcome out;
  out.result = assistant.ModalResult();
  for (int f = 0; f < assistant.FormCount(); ++f) {
    const TNVForm& form = *assistant.Form(f);
    AssistantFormInput input{form.Name(), form.ModalResult(), {}};
    // The first three items of a form are passed over whatever their kind, so a form with three or
    // fewer gives an empty list.
    for (int i = 3; i < form.ItemCount(); ++i) {
      const TNVItem& item = *form.Item(i);
      AssistantItemInput value;
      value.item = item.Name();
      // Both names are kept: `item` finds the control again on its form, while `name` is the title
      // used in the report.
      value.name = item.OutputName().empty() ? item.Name() : item.OutputName();
      value.own_section = item.OwnSection();
      if (item.Kind() == NVItemKind::kCheckBox) {
        value.check_box = true;
        value.checked = static_cast<const TNVCheckBox&>(item).Checked();
      } else if (item.Kind() == NVItemKind::kEdit) {
        value.text = static_cast<const TNVEdit&>(item).Text();
      } else {
        // Items of other kinds hold no input and are dropped, so positions in `items` do not match
        // positions on the form.
        continue;
      }
      input.items.push_back(std::move(value));
    }
    out.forms.push_back(std::move(input));
  }
  out.mail_from = e.mail_from;
  out.append_screenshot = e.append_screenshot;
  out.screenshot_changed = e.screenshot_changed;
  return out;
}

win::Fields OutcomeFields(const AssistantOutcome& o) {
  win::Fields f;
  f.Set("result", std::to_string(o.result));
  for (size_t i = 0; i < o.forms.size(); ++i) {
    // Numbers run from 0 without gaps, as the reader stops at the first missing name. The second
    // item of the first form has its value under "form.0.item.1.value".
    const std::string form = "form." + std::to_string(i);
    f.Set(form + ".name", Utf8(o.forms[i].name));
    f.Set(form + ".result", std::to_string(o.forms[i].modal_result));
    for (size_t j = 0; j < o.forms[i].items.size(); ++j) {
      const AssistantItemInput& item = o.forms[i].items[j];
      const std::string key = form + ".item." + std::to_string(j);
      f.Set(key + ".name", Utf8(item.name));
      f.Set(key + ".item", Utf8(item.item));
      f.Set(key + ".kind", item.check_box ? "check" : "edit");
      f.Set(key + ".value", item.check_box ? (item.checked ? "1" : "0") : Utf8(item.text));
      if (item.own_section) f.Set(key + ".section", "1");
    }
  }
  // Written only when there is a sender, so that the reader can tell no sender from a given one.
  if (o.mail_from) f.Set("mail_from", Utf8(*o.mail_from));
  f.Set("append_screenshot", o.append_screenshot ? "1" : "0");
  if (o.screenshot_changed) f.Set("screenshot_changed", "1");
  return f;
}

AssistantOutcome OutcomeFromFields(const win::Fields& f) {
  AssistantOutcome o;
  // Anything but "1", including a missing or garbled result, is taken as cancelled.
  o.result = f.GetOr("result") == "1" ? kResultContinue : kResultCancel;
  for (int i = 0;; ++i) {
    const std::string form = "form." + std::to_string(i);
    const auto name = f.Get(form + ".name");
    if (!name) break;
    AssistantFormInput input;
    input.name = base::FromUtf8(*name);
    const std::string_view r = f.GetOr(form + ".result");
    // An unknown form result becomes 0, which PutAssistantIntoReport does not count as completed.
    input.modal_result = r == "1" ? kResultContinue : r == "2" ? kResultSkip : r == "3" ? kResultCancel : 0;
    for (int j = 0;; ++j) {
      const std::string key = form + ".item." + std::to_string(j);
      const auto item_name = f.Get(key + ".name");
      if (!item_name) break;
      AssistantItemInput item;
      item.name = base::FromUtf8(*item_name);
      item.item = base::FromUtf8(f.GetOr(key + ".item"));
      item.check_box = f.GetOr(key + ".kind") == "check";
      const std::string_view value = f.GetOr(key + ".value");
      // Only the member that fits the kind is filled; the other keeps its default.
      if (item.check_box)
        item.checked = value == "1";
      else
        item.text = base::FromUtf8(value);
      item.own_section = f.GetOr(key + ".section") == "1";
      input.items.push_back(std::move(item));
    }
    o.forms.push_back(std::move(input));
  }
  if (auto from = f.Get("mail_from")) o.mail_from = base::FromUtf8(*from);
  o.append_screenshot = f.GetOr("append_screenshot") == "1";
  o.screenshot_changed = f.GetOr("screenshot_changed") == "1";
  return o;
}

// Hands out the names the items have on their form, not their output names, and SetInput matches
// on the same ones. `form` is not checked and must be below FormCount().
std::vector<AssistantInput> OutcomeFormsAccess::Inputs(int form) const {
  std::vector<AssistantInput> inputs;
  for (const AssistantItemInput& item : outcome_.forms[form].items)
    inputs.push_back({item.check_box ? AssistantInput::Kind::kCheckBox : AssistantInput::Kind::kEdit, item.item,
                      item.checked, item.text});
  return inputs;
}

void OutcomeFormsAccess::SetInput(int form, const AssistantInput& input) {
  for (AssistantItemInput& item : outcome_.forms[form].items) {
    // There is no early exit, so items that share a name all take the value; an unknown name
    // changes nothing.
    if (item.item != input.name) continue;
    item.checked = input.checked;
    item.text = input.text;
  }
}

void PutAssistantIntoReport(const AssistantOutcome& outcome, TIQEException& e) {
  TIQEFields& header = e.GetBugReportHeaderFields();
  TIQEFields& sections = e.BuildReportSections();
  for (const AssistantFormInput& form : outcome.forms) {
    // Skipped and cancelled forms add nothing, even if the user had typed into them.
    if (form.modal_result != kResultContinue) continue;
    for (const AssistantItemInput& item : form.items) {
      if (item.name.empty()) continue;
      if (item.check_box) {
        header.SetContents(item.name, item.checked ? u"yes" : u"no");
      } else if (!item.text.empty()) {
        // A section needs both the flag and a line break: "a\r\nb" with the flag becomes a
        // section, while "a" with the flag goes to the header. An empty edit sets neither.
        const bool lines = item.text.find_first_of(u"\r\n") != std::u16string::npos;
        if (item.own_section && lines)
          sections.SetContents(item.name, item.text);
        else
          header.SetContents(item.name, item.text);
      }
    }
  }
  // Without a sender in the outcome the exception keeps its own, whereas the screenshot flag is
  // overwritten in either case.
  if (outcome.mail_from) e.SetMailFrom(*outcome.mail_from);
  e.SetAppendScreenshot(outcome.append_screenshot);
}

}  // namespace vt::crash
