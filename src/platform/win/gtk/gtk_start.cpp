#include "platform/win/gtk/gtk_start.h"

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace vt::win {

namespace {

constexpr const char* kGdkGl = "GDK_GL";

// Nothing of the program draws with OpenGL, but GDK probes GLX at its start to choose visuals,
// which loads the whole OpenGL stack with its software renderer: a quarter of a second on a busy
// machine before the first window can show, and some 50 MiB of memory. A GDK_GL the user set is
// left as it is; ours is removed again after the start, so that the programs started from here
// (the browser helper, the programs that open files) do not inherit it.
class GlProbeOff {
 public:
  GlProbeOff() {
    if (const char* value = g_getenv(kGdkGl)) {
      before_ = value;
      return;
    }
    g_setenv(kGdkGl, "disable", TRUE);
  }
  ~GlProbeOff() {
    if (!before_) g_unsetenv(kGdkGl);
  }
  GlProbeOff(const GlProbeOff&) = delete;
  GlProbeOff& operator=(const GlProbeOff&) = delete;

 private:
  std::optional<std::string> before_;
};

}  // namespace

bool StartGtk() {
  // Only X11 carries what the layer needs (global coordinates, window placement, XTest).
  gdk_set_allowed_backends("x11");
  GlProbeOff gl_off;
  return gtk_init_check(nullptr, nullptr);
}

}  // namespace vt::win
