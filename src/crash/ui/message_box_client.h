// A message of the reporter in a box of its own, for what the user must hear of while the
// exception box or a background send goes on: a send that failed, a report that could not be
// printed. It is the presenter's exception box in its message shape: the error icon, the text
// and one OK button.
#pragma once

#include <string>

#include "crash/ui/shared_presenter.h"

namespace vt::crash {

// The "exception-box" dialog's request for the message.
win::Fields MessageBoxFields(const std::u16string& title, const std::u16string& text,
                             const std::u16string& ok_caption);

// Shows the message and waits until the user has closed it or the presenter has gone.
void ShowPresenterMessage(SharedPresenter& presenter, const std::u16string& title,
                          const std::u16string& text, const std::u16string& ok_caption = u"OK");

}  // namespace vt::crash
