/*
 * Shows one failure through the registered presentation, or as text on standard output when there
 * is none or it can show nothing. The presentation is not owned here: whoever sets it keeps it
 * alive while it may be in use.
 */
#include "crash/capture/presentation.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "base/text.h"
#include "crash/capture/exception_handling.h"
#include "crash/core/qe_exception.h"
#include "crash/core/report_vars.h"

namespace vt::crash {
namespace {

std::atomic<Presentation*> current{nullptr};

// Straight to the file: the process may end by a signal right after, with nothing flushed.
void WriteOut(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    // A signal that interrupts the write before any byte went out is no failure, so the same rest
    // is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

std::u16string ConsoleMessage(TIQEException& e) {
  if (e.QueryExceptKind() != 1) return e.ExceptMsg();
  // Kind 1 takes the frozen text and fills its variables from this exception's own class and
  // message.
  std::u16string text = e.FrozenMsg();
  ReportVars vars = SystemReportVars(u"", nullptr);
  vars.except_class = e.QueryExceptClass();
  vars.except_message = e.QueryExceptMessage();
  ExpandReportVars(text, vars);
  return text;
}

}  // namespace

void SetPresentation(Presentation* presentation) {
  current = presentation;
}
Presentation* CurrentPresentation() {
  return current;
}

void PresentOnConsole(TIQEException& e) {
  std::string text = base::ToUtf8(ConsoleMessage(e)) + "\n";
  if (e.AutoShowBugRep() || e.ShowBtnVis()) {
    e.SetPlWaitBox(false);
    text += "\n" + e.ComposeBugReport(true) + "\n";
  }
  WriteOut(text);
}

bool PresentException(TIQEException& e) {
  const int show = e.ShowSetting();
  if (show < 0 || show > 3) return false;
  if (Presentation* presentation = CurrentPresentation()) {
    PresentingScope presenting;
    if (show == 1) {
      // The optional is tested, not the bool in it: a cancelled assistant also ends the
      // presentation, and only an empty result goes on to the box, in mode 0.
      if (std::optional<bool> completed = presentation->RunAssistant(e.ShowAssistant(), e))
        return true;
    }
    if (presentation->ShowBox(e, show == 1 ? 0 : show)) return true;
  }
  PresentOnConsole(e);
  return false;
}

}  // namespace vt::crash
