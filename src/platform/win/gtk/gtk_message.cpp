/*
 * Runs one error dialog from GTK's start to its removal from the screen, blocking the caller
 * meanwhile.
 */
#include "platform/win/gtk/gtk_message.h"

#include <gtk/gtk.h>

#include "platform/win/gtk/gtk_start.h"

namespace vt::win {

bool ShowPlainErrorMessage(const std::string& title, const std::string& text) {
  if (!StartGtk()) return false;
  // The "%s" format keeps percent signs in `text` literal.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  // The pending events are then drained, so the dialog disappears even if no main loop follows.
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  return true;
}

}  // namespace vt::win
