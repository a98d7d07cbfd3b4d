// How the handler thread shows a failure to the user: the exception box and the assistants
// through the crash-dialog process, or the console where no box can be shown.
#pragma once

#include <optional>
#include <string>

namespace vt::crash {

class TIQEException;

class Presentation {
 public:
  virtual ~Presentation() = default;
  // Shows the exception box in `mode` and carries out what the user chose there (send, save,
  // continue, restart, close …). False when no box could be shown: the caller then presents
  // on the console.
  virtual bool ShowBox(TIQEException& e, int mode) = 0;
  // Runs the assistant `name` for `e`; true when the user completed it, false when cancelled,
  // nothing when no assistant could be shown. The presentation puts a completed assistant's
  // input into the report (PutAssistantIntoReport) and remembers it (StoreFormInput).
  virtual std::optional<bool> RunAssistant(const std::u16string& name, TIQEException& e) = 0;
};

// The presentation the handler thread uses; null (the default) means the console.
void SetPresentation(Presentation* presentation);
Presentation* CurrentPresentation();

// The console presentation: the message, then (when the report may be shown) an empty line and
// the report, on standard output.
void PresentOnConsole(TIQEException& e);

}  // namespace vt::crash
