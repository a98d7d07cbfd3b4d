#include "app/fatal_message.h"

#include "ui/direct/message_box.h"

namespace vt::app {

void ShowFatalMessage(const base::String& text) {
  // No skin images are given: the box draws itself plain.
  direct::TVellMessageBox box(nullptr);
  box.Loaded();
  box.Execute(u"Vell Tarvik", text, skin::TMessageKind::mtError, {skin::TMessageButton::mbOK},
              nullptr, true);
}

}  // namespace vt::app
