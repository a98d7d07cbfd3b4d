// A GTK module as a user's own settings manager might offer it under Gtk/Modules. Whatever loads
// it leaves a mark before GTK calls it: a file "loaded-as-<euid>" beside the module, holding the
// loader's process id, so that the least-privilege test sees which users' processes ran it.
// The folder comes from the module's own path: a root process may run with no environment.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static void MarkLoader(void) __attribute__((constructor));

static void MarkLoader(void) {
  Dl_info info;
  if (!dladdr((void*)&MarkLoader, &info) || !info.dli_fname) return;
  const char* slash = strrchr(info.dli_fname, '/');
  if (!slash) return;
  char path[4096];
  int n = snprintf(path, sizeof path, "%.*s/loaded-as-%u", (int)(slash - info.dli_fname),
                   info.dli_fname, (unsigned)geteuid());
  if (n < 0 || (size_t)n >= sizeof path) return;
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char pid[24];
  int len = snprintf(pid, sizeof pid, "%d\n", (int)getpid());
  if (write(fd, pid, (size_t)len) != len) perror("marker module");
  close(fd);
}

// GTK calls this once the module is loaded; the mark is made already.
void gtk_module_init(int* argc, char*** argv) {
  (void)argc;
  (void)argv;
}
