// What a finished assistant hands back, and how it goes into the bug report. The assistant
// runs in the crash dialog process; its outcome travels to the failing process as presenter
// fields and is put into the report there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "crash/core/qe_settings.h"
#include "crash/ui/assistant.h"
#include "platform/win/presenter/presenter_protocol.h"

namespace vt::crash {

class TIQEException;

struct AssistantItemInput {
  bool check_box = false;
  std::u16string item;  // the item's name on its form
  std::u16string name;  // the output name, else the item's name
  std::u16string text;
  bool checked = false;
  bool own_section = false;
};

struct AssistantFormInput {
  std::u16string name;
  int modal_result = 0;
  std::vector<AssistantItemInput> items;  // its check boxes and edits, in form order
};

struct AssistantOutcome {
  int result = 0;  // 1 completed, 3 cancelled
  std::vector<AssistantFormInput> forms;
  std::optional<std::u16string> mail_from;
  bool append_screenshot = false;
  bool screenshot_changed = false;
};

AssistantOutcome OutcomeOf(const TNVAssistant& assistant, const AssistantException& e);
win::Fields OutcomeFields(const AssistantOutcome& outcome);
// Field numbers are followed from 0 until the first missing one; nothing is trusted beyond.
AssistantOutcome OutcomeFromFields(const win::Fields& fields);

// The input of the completed forms goes into the report: a named check box sets the header
// field of its name to "yes" or "no"; a named edit with text sets the header field of its name,
// or, when it is meant for a section of its own and holds more than one line, adds a section
// titled with its name. The sender and the screenshot flag go to the exception.
// The form cache's view of an outcome (to remember it) and of a loaded assistant (to fill it).
class OutcomeFormsAccess : public AssistantFormsAccess {
 public:
  explicit OutcomeFormsAccess(AssistantOutcome& outcome) : outcome_(outcome) {}
  int FormCount() const override { return static_cast<int>(outcome_.forms.size()); }
  int ModalResult(int form) const override { return outcome_.forms[form].modal_result; }
  std::vector<AssistantInput> Inputs(int form) const override;
  void SetInput(int form, const AssistantInput& input) override;
  bool ContinueEnabled(int) const override { return false; }
  void FocusContinue(int) override {}

 private:
  AssistantOutcome& outcome_;
};

void PutAssistantIntoReport(const AssistantOutcome& outcome, TIQEException& e);

}  // namespace vt::crash
