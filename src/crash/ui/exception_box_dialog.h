// The exception box as a dialog of the presenter process, by the name "exception-box".
//
// Request fields: "mode" (0, 2 or 3); the settings "SendBtnVis" … "CloseBtnVis",
// "AutoShowBugRep", "AutoContinue", "UglyBtns" ("1" for set), "FocusedBtn", "AutoDelay", and
// the captions "SendBtnTxt" … "CloseBtnTxt", "OkBtnTxt", "DetailsBtnTxt"; "auto_close" and
// "auto_restart" ("1" when the automatic-action rule holds now), "can_continue" ("0" when the
// failure cannot go on), "title", "message" (as shown), and the report: "header.N" ("name TAB
// value"), "section.N.title", "section.N.text" (N from 0) and "bug_report" (the whole text).
// Updates carry the report fields again. Choices: "send", "save", "print", "help" and "show"
// (the box then shows itself again with the report open); the dialog closes with "continue",
// "restart" or "close". "link_url" names the web page the box's link opens; the presenter opens
// it itself, through the desktop's handler as the desktop user (never as root), and only an
// http or https address.
#pragma once

#include <optional>
#include <string>

#include "platform/win/presenter/presenter_host.h"

namespace vt::crash {

void AddExceptionBoxDialog(win::DialogTable& dialogs);

// The request's "link_url" when it is an http or https address with a host part; else none.
std::optional<std::string> BoxLinkAddress(const win::Fields& request);

}  // namespace vt::crash
