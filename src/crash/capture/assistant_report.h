// What the user entered into a completed assistant, carried into the bug report.
#pragma once

#include <functional>
#include <string>

namespace vt::crash {

class AssistantFormsAccess;
class TIQEException;

// The output type an item's form gives it; 1 puts a multi-line text into a section of its own.
using AssistantOutputType = std::function<int(int form, const std::u16string& item)>;

// For every completed form: a named check box sets the header field of its name to "yes" or
// "no"; another named item with text sets the header field, or, with output type 1 and more
// than one line, adds a section titled by its name.
void PutAssistantIntoReport(const AssistantFormsAccess& assistant, TIQEException& e,
                            const AssistantOutputType& output_type = {});

}  // namespace vt::crash
