// The assistants as a dialog of the presenter process, by the name "assistant".
//
// Request fields: "title", "forms" (the form names, separated by "|"), "screenshot" (a .bmp
// file holding the report's screenshot, if there is one; an edited picture is written back to
// it), "append_screenshot" ("1" when the screenshot is to be attached) and "input.<form
// index>.<item name>" (text for an edit, "+" or "-" for a check box) to fill the forms from
// an earlier assistant. The dialog closes with "completed" or "cancelled" and the outcome's
// fields (assistant_report.h).
#pragma once

#include "platform/win/presenter/presenter_host.h"

namespace vt::crash {

void AddAssistantDialog(win::DialogTable& dialogs);

}  // namespace vt::crash
