// The failing process's side of an assistant: it asks the crash dialog process to run the
// assistant, waits for the user, and puts what they entered into the report.
#pragma once

#include <optional>
#include <string>

#include "platform/win/presenter/presenter_client.h"

namespace vt::crash {

class TIQEException;

// Runs the assistant `name` of the exception's settings through the presenter. True when the
// user completed it (its input is then in the report, and remembered for the next assistant of
// the same exception), false when they cancelled; nothing when no such assistant exists or it
// could not be shown. `screenshot_file`, when given, is a .bmp of the report's screenshot that
// the screenshot form shows; a picture the user edited is written back to it.
std::optional<bool> RunAssistant(win::PresenterClient& client, const std::u16string& name, TIQEException& e,
                                 const std::string& screenshot_file = {});

}  // namespace vt::crash
