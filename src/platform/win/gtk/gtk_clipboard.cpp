/*
 * Offers the program's items on the desktop clipboard and reads back what is there. Setting only
 * announces formats: a heap copy of the items stays behind, and the get callback serves bytes from
 * it each time a format is requested. That copy lives until GTK calls the clear callback.
 */
#include "platform/win/gtk/gtk_clipboard.h"

#include <gtk/gtk.h>

namespace vt::win::gtk {
namespace {

void OnClipboardGet(GtkClipboard*, GtkSelectionData* sel, guint, gpointer data) {
  auto* items = static_cast<std::vector<ClipboardItem>*>(data);
  gchar* target = gdk_atom_name(gtk_selection_data_get_target(sel));
  std::string name = target ? target : "";
  g_free(target);
  for (const ClipboardItem& item : *items) {
    if (item.mime == name) {
      gtk_selection_data_set(sel, gtk_selection_data_get_target(sel), 8,
                             reinterpret_cast<const guchar*>(item.bytes.data()),
                             static_cast<gint>(item.bytes.size()));
      return;
    }
  }
  // No item has the requested name itself, as when "STRING" is asked for: the UTF-8 text answers,
  // and GTK converts it to the target's encoding. Without a text item the selection stays unset,
  // so the request fails.
  for (const ClipboardItem& item : *items) {
    if (item.mime == "text/plain;charset=utf-8") {
      gtk_selection_data_set_text(sel, item.bytes.data(), static_cast<gint>(item.bytes.size()));
      return;
    }
  }
}

void OnClipboardClear(GtkClipboard*, gpointer data) {
  delete static_cast<std::vector<ClipboardItem>*>(data);
}

}  // namespace

void SetClipboard(const std::vector<ClipboardItem>& items) {
  auto* data = new std::vector<ClipboardItem>(items);
  std::vector<GtkTargetEntry> targets;
  std::vector<std::string> names;
  for (const ClipboardItem& item : items) {
    if (item.mime == "text/plain;charset=utf-8") {
      for (const char* t : {"UTF8_STRING", "text/plain;charset=utf-8", "TEXT", "STRING",
                            "text/plain", "COMPOUND_TEXT"})
        names.push_back(t);
    } else {
      names.push_back(item.mime);
    }
  }
  // A second pass, since the entries point into the strings of `names`: growing that vector while
  // taking pointers could leave them dangling.
  for (const std::string& name : names)
    targets.push_back(GtkTargetEntry{const_cast<char*>(name.c_str()), 0, 0});
  GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!gtk_clipboard_set_with_data(cb, targets.data(), static_cast<guint>(targets.size()),
                                   OnClipboardGet, OnClipboardClear, data)) {
    // On failure GTK ignores both callbacks, so the copy must be freed here.
    delete data;
    return;
  }
  gtk_clipboard_set_can_store(cb, nullptr, 0);
}

std::optional<std::string> ClipboardText() {
  // Waiting runs the main loop, so other events may be handled before this returns.
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  if (!text) return std::nullopt;
  std::string out(text);
  g_free(text);
  return out;
}

std::optional<std::string> ClipboardData(const std::string& mime) {
  GtkSelectionData* data = gtk_clipboard_wait_for_contents(
      gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), gdk_atom_intern(mime.c_str(), FALSE));
  if (!data) return std::nullopt;
  gint length = 0;
  const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
  std::optional<std::string> out;
  // A negative length means the retrieval failed and gives nullopt; zero bytes give an empty
  // string.
  if (bytes && length >= 0) out = std::string(reinterpret_cast<const char*>(bytes), length);
  gtk_selection_data_free(data);
  return out;
}

}  // namespace vt::win::gtk
