// The assistant: its forms shown one after the other, the handler registry and the loader.
#include "crash/ui/assistant.h"

#include <map>
#include <mutex>

#include "base/builtin_resources.h"
#include "base/text.h"

namespace vt::crash {

using namespace vt::win;

namespace {

// One lock guards both the handler map and the form lookup. Callers copy out what they need under
// it and run the copy after it is released, because std::mutex is not recursive and a handler that
// registered another one would otherwise deadlock.
struct Handlers {
  std::mutex lock;
  std::map<std::u16string, NVActionHandler> by_name;  // upper case
  AssistantResourceLookup lookup;
};
// Built on the first call, so registration works even from another file's static initialisers.
Handlers& TheHandlers() {
  static Handlers h;
  return h;
}

std::optional<std::string> BuiltinForm(std::u16string_view name) {
  const std::string key = "TQE" + base::ToUtf8(base::UpperCase(name));
  if (auto bytes = base::FindBuiltinResource(key)) return std::string(*bytes);
  return std::nullopt;
}

}  // namespace

void RegisterAssistantHandler(std::u16string name, NVActionHandler handler) {
  std::lock_guard guard(TheHandlers().lock);
  TheHandlers().by_name[base::UpperCase(name)] = std::move(handler);
}

// Returns a copy, or an empty function when the name is unknown, so the caller must test it before
// calling.
NVActionHandler FindAssistantHandler(std::u16string_view name) {
  std::lock_guard guard(TheHandlers().lock);
  auto it = TheHandlers().by_name.find(base::UpperCase(name));
  return it == TheHandlers().by_name.end() ? nullptr : it->second;
}

void SetAssistantResourceLookup(AssistantResourceLookup lookup) {
  std::lock_guard guard(TheHandlers().lock);
  TheHandlers().lookup = std::move(lookup);
}

TNVAssistant::TNVAssistant(std::u16string title, const std::vector<std::string>& form_data, AssistantException* e)
    : title_(std::move(title)), exception_(e) {
  const int count = static_cast<int>(form_data.size());
  for (int i = 0; i < count; ++i) forms_.push_back(std::make_unique<TNVForm>(this, title_, i + 1, count, e));
  // Each form is read after all exist, so that a handler of form 1 sees the whole assistant.
  for (int i = 0; i < count; ++i) forms_[i]->Load(form_data[i]);
}

void TNVAssistant::SetTitle(std::u16string title) {
  title_ = std::move(title);
  for (auto& form : forms_) form->SetTitle(title_);
}

TNVForm* TNVAssistant::Form(int index) const {
  return index >= 0 && index < FormCount() ? forms_[index].get() : nullptr;
}

void TNVAssistant::Open(HWND parent, std::function<void(int)> on_done) {
  parent_ = parent;
  on_done_ = std::move(on_done);
  modal_result_ = 0;
  ShowFrom(0);
}

// Each form's closing callback opens the next. With two forms, closing the first runs ShowFrom(1),
// closing the second runs ShowFrom(2), and as 2 equals FormCount() the assistant ends with
// kResultContinue. A skipped form counts as passed; only kResultCancel breaks the chain.
void TNVAssistant::ShowFrom(int index) {
  current_ = index;
  if (index >= FormCount()) {
    modal_result_ = kResultContinue;
    // Moved to a local first, so that a callback which calls Open again does not replace the
    // function that is still running.
    if (auto done = std::move(on_done_)) done(modal_result_);
    return;
  }
  forms_[index]->Open(parent_, [this, index](int result) {
    if (result == kResultCancel) {
      // Past the last form, so Current() gives null and PreTranslate no longer reaches a form.
      current_ = FormCount();
      modal_result_ = kResultCancel;
      if (auto done = std::move(on_done_)) done(modal_result_);
      return;
    }
    ShowFrom(index + 1);
  });
}

int TNVAssistant::ShowModal(HWND parent) {
  PumpModal([this, parent](std::function<void(int)> on_done) { Open(parent, std::move(on_done)); },
            [this](MSG& msg) { return PreTranslate(msg); });
  // Still 0, as set by Open, when the loop was told to quit before the forms ended.
  return modal_result_;
}

bool TNVAssistant::PreTranslate(MSG& msg) {
  TNVForm* form = Current();
  return form && form->PreTranslate(msg);
}

std::unique_ptr<TNVAssistant> LoadAssistantForms(std::u16string title, const std::vector<std::u16string>& form_names,
                                                 AssistantException* e) {
  AssistantResourceLookup lookup;
  {
    std::lock_guard guard(TheHandlers().lock);
    lookup = TheHandlers().lookup;
  }
  std::vector<std::string> data;
  // A form without data still adds an empty string, so form positions stay in step with
  // `form_names`.
  for (const std::u16string& name : form_names)
    data.push_back((lookup ? lookup(name) : BuiltinForm(name)).value_or(std::string()));
  return std::make_unique<TNVAssistant>(std::move(title), data, e);
}

}  // namespace vt::crash
