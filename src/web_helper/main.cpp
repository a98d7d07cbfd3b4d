// velltarvik-web: the program's browser helper. It runs as the desktop user, never as root,
// and shows the pages of the support centre in a WebKit view placed inside the program's
// window (or, without one, in a window of its own). It talks to the program only over the
// socket it inherits as descriptor 3 (platform/web/web_protocol.h): the program sends
// addresses, scripts and the view's place; the helper asks it about every navigation and
// reports loads, the page's command links and script failures. It ends when the program
// closes the socket.
#include <fcntl.h>
#include <ftw.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "base/fd_passing.h"
#include "platform/web/web_protocol.h"

namespace {

using vt::web::WebFrame;
using vt::web::WebMessage;

constexpr int kSocket = 3;

// The page reports a click on one of the command links through a message handler that only
// this script, in a world of its own, can reach. WebKit would run a "javascript:" link
// without asking the host, so the click is stopped here.
constexpr char kCommandScript[] = R"js(
(function () {
  var commands = ["javascript:screenshot;", "javascript:add-image;", "javascript:add-file;"];
  document.addEventListener("click", function (e) {
    var a = e.target && e.target.closest ? e.target.closest("a[href]") : null;
    if (!a) return;
    var href = a.getAttribute("href");
    if (commands.indexOf(href) < 0) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    window.webkit.messageHandlers.vell.postMessage(href);
  }, true);
})();
)js";

constexpr char kWorld[] = "vell";

// The folder of the helper's own in the user's data and cache folders.
constexpr char kFolderName[] = "velltarvik-web";

struct Helper {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  vt::web::WebFrameReader reader;
  std::map<uint32_t, WebKitPolicyDecision*> decisions;
  uint32_t next_decision = 0;
  bool context_menu = true;
  bool shown = false;
  unsigned long owner = 0;
  int left = 0, top = 0, width = 680, height = 420;
};

Helper helper;

void Send(WebMessage kind, uint32_t id, const std::string& text) {
  if (!vt::web::WriteAll(kSocket, vt::web::EncodeWebFrame({kind, id, text}))) gtk_main_quit();
}

// The chosen file goes to the program as this user opened it: the descriptor rides with the
// message's bytes, so the program never opens the path itself.
void SendFile(uint32_t id, const std::string& path, int file) {
  std::string bytes = vt::web::EncodeWebFrame({WebMessage::FileChosen, id, path});
  ssize_t sent = vt::base::SendWithFd(kSocket, bytes.data(), bytes.size(), file, MSG_NOSIGNAL);
  if (sent < 0) {
    gtk_main_quit();
    return;
  }
  if (static_cast<size_t>(sent) < bytes.size() &&
      !vt::web::WriteAll(kSocket, std::string_view(bytes).substr(static_cast<size_t>(sent)))) {
    gtk_main_quit();
  }
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitURIRequest* request = webkit_navigation_action_get_request(
      webkit_navigation_policy_decision_get_navigation_action(nav));
  uint32_t id = ++helper.next_decision;
  helper.decisions[id] = WEBKIT_POLICY_DECISION(g_object_ref(decision));
  Send(WebMessage::BeforeNavigate, id, webkit_uri_request_get_uri(request));
  return TRUE;
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  const char* uri = webkit_web_view_get_uri(view);
  Send(WebMessage::NavigateComplete, 0, uri ? uri : "");
}

gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                       gpointer) {
  return helper.context_menu ? FALSE : TRUE;
}

void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  Send(WebMessage::Command, 0, text);
  g_free(text);
}

void OnScriptDone(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (error) {
    Send(WebMessage::ScriptFailed, 0, error->message);
    g_error_free(error);
  }
  if (value) g_object_unref(value);
}

void ApplyUI(uint32_t flags, bool menu) {
  helper.context_menu = menu;
  webkit_user_content_manager_remove_all_style_sheets(helper.content);
  if (flags & 0x8) {
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
        "html, body { overflow: hidden !important; }", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(helper.content, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
}

void MakeWindow() {
  if (helper.window) return;
  helper.window = helper.owner ? gtk_plug_new(helper.owner) : gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!helper.owner) gtk_window_set_title(GTK_WINDOW(helper.window), "Support Center");
  gtk_container_add(GTK_CONTAINER(helper.window), GTK_WIDGET(helper.view));
  gtk_window_set_default_size(GTK_WINDOW(helper.window), helper.width, helper.height);
  g_signal_connect(helper.window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
}

// Inside the owner, the view's window is a child of the owner's window at the given client
// rectangle; the program's window layer moves the owner, so the child moves with it.
void ApplyPlace() {
  MakeWindow();
  gtk_widget_set_size_request(GTK_WIDGET(helper.view), helper.width, helper.height);
  gtk_window_resize(GTK_WINDOW(helper.window), helper.width, helper.height);
  if (!helper.owner) return;
  gtk_widget_realize(helper.window);
  GdkWindow* w = gtk_widget_get_window(helper.window);
  if (w) gdk_window_move_resize(w, helper.left, helper.top, helper.width, helper.height);
}

void ApplyShow(bool show) {
  helper.shown = show;
  // A page hidden before it was ever placed has no window yet: one made now would be a
  // top-level window of its own, and the owner given by the first place would be ignored.
  if (!show && !helper.window) return;
  MakeWindow();
  if (!show) {
    gtk_widget_hide(helper.window);
    return;
  }
  gtk_widget_show_all(helper.window);
  if (helper.owner) {
    GdkWindow* w = gtk_widget_get_window(helper.window);
    if (w) {
      gdk_window_move_resize(w, helper.left, helper.top, helper.width, helper.height);
      gdk_window_show(w);
    }
  } else {
    gtk_window_present(GTK_WINDOW(helper.window));
  }
}

void ChooseFile(uint32_t id, const std::string& filter) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      "Open", helper.owner ? nullptr : GTK_WINDOW(helper.window), GTK_FILE_CHOOSER_ACTION_OPEN,
      "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileFilter* files = gtk_file_filter_new();
  std::istringstream patterns(filter);
  std::string pattern;
  while (std::getline(patterns, pattern, '|')) {
    std::istringstream each(pattern);
    std::string one;
    while (std::getline(each, one, ';')) {
      if (!one.empty()) gtk_file_filter_add_pattern(files, one.c_str());
    }
  }
  gtk_file_filter_set_name(files, filter.c_str());
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), files);
  std::string path;
  int file = -1;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    // Only a regular file this user can open is handed to the program.
    if (name) {
      file = ::open(name, O_RDONLY | O_CLOEXEC);
      struct stat st;
      if (file >= 0 && (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(file);
        file = -1;
      }
      if (file >= 0) path = name;
      g_free(name);
    }
  }
  gtk_widget_destroy(dialog);
  if (file < 0) {
    Send(WebMessage::FileChosen, id, "");
    return;
  }
  SendFile(id, path, file);
  ::close(file);
}

void Handle(const WebFrame& frame) {
  switch (frame.kind) {
    case WebMessage::Navigate:
      webkit_web_view_load_uri(helper.view, frame.text.c_str());
      break;
    case WebMessage::ExecScript:
      webkit_web_view_evaluate_javascript(helper.view, frame.text.data(),
                                          static_cast<gssize>(frame.text.size()), nullptr, nullptr,
                                          nullptr, OnScriptDone, nullptr);
      break;
    case WebMessage::SetUI:
      ApplyUI(frame.id, frame.text == "menu");
      break;
    case WebMessage::Place: {
      std::istringstream in(frame.text);
      unsigned long owner = 0;
      int l = 0, t = 0, w = 0, h = 0;
      if (!(in >> owner >> l >> t >> w >> h) || w <= 0 || h <= 0 || w > 16384 || h > 16384) break;
      if (!helper.window) helper.owner = owner;
      helper.left = l;
      helper.top = t;
      helper.width = w;
      helper.height = h;
      ApplyPlace();
      break;
    }
    case WebMessage::Show:
      ApplyShow(frame.id != 0);
      break;
    case WebMessage::Decision: {
      auto it = helper.decisions.find(frame.id);
      if (it == helper.decisions.end()) break;
      if (frame.text == "go") {
        webkit_policy_decision_use(it->second);
      } else {
        webkit_policy_decision_ignore(it->second);
      }
      g_object_unref(it->second);
      helper.decisions.erase(it);
      break;
    }
    case WebMessage::ChooseFile:
      ChooseFile(frame.id, frame.text);
      break;
    default:
      break;
  }
}

// Folders private to the user (0700), files private (0600); links are left as they are.
int MakePrivate(const char* path, const struct stat* st, int type, FTW*) {
  if (type == FTW_D || type == FTW_DP) {
    ::chmod(path, 0700);
  } else if (type == FTW_F && S_ISREG(st->st_mode)) {
    ::chmod(path, 0600);
  }
  return 0;
}

// The helper's folder under `base` (the user's data or cache folder), made private with all
// that an earlier run left in it.
std::string PrivateFolder(const char* base) {
  const std::string folder = std::string(base) + "/" + kFolderName;
  g_mkdir_with_parents(folder.c_str(), 0700);
  struct stat st;
  if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    ::nftw(folder.c_str(), MakePrivate, 16, FTW_PHYS);
  return folder;
}

gboolean OnSocket(gint fd, GIOCondition, gpointer) {
  char buffer[65536];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n <= 0) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  helper.reader.Append(std::string_view(buffer, static_cast<size_t>(n)));
  while (auto frame = helper.reader.Next()) Handle(*frame);
  if (helper.reader.Broken()) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (::fcntl(kSocket, F_GETFD) < 0) {
    std::fprintf(stderr, "velltarvik-web is started by Vell Tarvik only.\n");
    return 2;
  }
  ::fcntl(kSocket, F_SETFD, FD_CLOEXEC);
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) return 1;

  helper.content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_in_world(helper.content, "vell",
                                                                       kWorld);
  g_signal_connect(helper.content, "script-message-received::vell", G_CALLBACK(OnScriptMessage),
                   nullptr);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      kCommandScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(helper.content, script);
  webkit_user_script_unref(script);

  // Pages keep their storage, cookies and cache in folders of the user's that nobody else may
  // read; everything WebKit and its processes make there is private (they inherit the mask).
  ::umask(077);
  const std::string data = PrivateFolder(g_get_user_data_dir());
  const std::string cache = PrivateFolder(g_get_user_cache_dir());
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  helper.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                             "user-content-manager", helper.content, nullptr));
  g_object_unref(context);
  g_signal_connect(helper.view, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
  g_signal_connect(helper.view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
  g_signal_connect(helper.view, "context-menu", G_CALLBACK(OnContextMenu), nullptr);
  g_object_ref_sink(helper.view);

  g_unix_fd_add(kSocket, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnSocket,
                nullptr);
  Send(WebMessage::Ready, static_cast<uint32_t>(::getpid()), "");
  gtk_main();
  return 0;
}
