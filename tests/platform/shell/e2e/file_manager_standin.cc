// A stand-in for the desktop's file manager and portal on a private session bus: it owns
// org.freedesktop.FileManager1 and org.freedesktop.portal.Desktop, answers ShowItems,
// ShowFolders, ShowItemProperties and OpenURI, and writes each call it gets as one line
// ("Method argument...") to the file named by its first argument. It writes "ready" once it owns
// both names, and ends on SIGTERM or after a minute.
#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <string>

namespace {

// GDBus checks incoming calls against this description and refuses unknown methods and wrong
// argument types itself, so OnCall can unpack the parameters without checking them.
const char kFileManagerXml[] =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' direction='in'/>"
    "</method>"
    "<method name='ShowFolders'><arg type='as' direction='in'/><arg type='s' direction='in'/>"
    "</method>"
    "<method name='ShowItemProperties'><arg type='as' direction='in'/>"
    "<arg type='s' direction='in'/></method>"
    "</interface></node>";
const char kPortalXml[] =
    "<node><interface name='org.freedesktop.portal.OpenURI'>"
    "<method name='OpenURI'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "</interface></node>";

const char* log_path = nullptr;
// Needs no lock: the callbacks run one after another on the main loop.
int owned = 0;
GMainLoop* loop = nullptr;

// Opens and closes the file for each line, so a line can be read by another process as soon as Log
// returns.
void Log(const std::string& line) {
  FILE* f = std::fopen(log_path, "a");
  if (!f) return;
  std::fputs((line + "\n").c_str(), f);
  std::fclose(f);
}

void OnCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
            GVariant* params, GDBusMethodInvocation* invocation, gpointer) {
  std::string line = method;
  // OpenURI has its own argument types; the other three methods share the unpacking further down.
  if (std::string(method) == "OpenURI") {
    const char* uri = nullptr;
    GVariant* options = nullptr;
    // "&s" borrows the string from params, so uri is not freed, while "@a{sv}" hands over a
    // reference that must be released. The null skips the first string.
    g_variant_get(params, "(&s&s@a{sv})", nullptr, &uri, &options);
    gboolean ask = FALSE;
    // ask stays FALSE when the option is missing or is not a boolean.
    g_variant_lookup(options, "ask", "b", &ask);
    line += std::string(" ") + uri + (ask ? " ask" : "");
    g_variant_unref(options);
    // Logged before the reply is sent, so a caller that has its answer can count on the line being
    // there.
    Log(line);
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(o)", "/org/freedesktop/portal/desktop/request/1_1/t"));
    return;
  }
  GVariantIter* uris = nullptr;
  // "as" yields an iterator that has to be freed; the string after it is skipped.
  g_variant_get(params, "(as&s)", &uris, nullptr);
  const char* uri;
  while (g_variant_iter_next(uris, "&s", &uri)) line += std::string(" ") + uri;
  g_variant_iter_free(uris);
  Log(line);
  // A null value sends an empty reply, which fits methods declared without an out argument.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable kVTable = {OnCall, nullptr, nullptr, {}};

// Registers the first interface of the description, and each description here has just one. The
// connection keeps its own reference to it, so info can be released at once.
void Register(GDBusConnection* bus, const char* xml, const char* path) {
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
  g_dbus_connection_register_object(bus, path, info->interfaces[0], &kVTable, nullptr, nullptr,
                                    nullptr);
  g_dbus_node_info_unref(info);
}

// Runs before the name is requested, so the objects are in place when callers can first find it.
// Both names share one session connection, which is why only the first g_bus_own_name call passes
// this handler.
void OnBus(GDBusConnection* bus, const char*, gpointer) {
  Register(bus, kFileManagerXml, "/org/freedesktop/FileManager1");
  Register(bus, kPortalXml, "/org/freedesktop/portal/desktop");
}

void OnName(GDBusConnection*, const char*, gpointer) {
  if (++owned == 2) Log("ready");
}

// Also runs when a name could not be had in the first place, for instance because another program
// owns it.
void OnLost(GDBusConnection*, const char* name, gpointer) {
  Log(std::string("lost ") + name);
  g_main_loop_quit(loop);
}

gboolean Quit(gpointer) {
  g_main_loop_quit(loop);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // The path and the loop must be set before the names are requested, since the callbacks use
  // both.
  log_path = argv[1];
  loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
                 OnBus, OnName, OnLost, nullptr, nullptr);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
                 nullptr, OnName, OnLost, nullptr, nullptr);
  // GLib calls Quit from the main loop, not inside the signal handler, so it may use GLib
  // functions freely.
  g_unix_signal_add(SIGTERM, Quit, nullptr);
  g_timeout_add_seconds(60, Quit, nullptr);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}
