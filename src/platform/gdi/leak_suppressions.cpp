// LeakSanitizer reads this hook at start-up in sanitizer builds; elsewhere it is never called.
// fontconfig 2.14 loses a few blocks while parsing its configuration files, once a process,
// which no caller can free. Every program that draws text links this file through the
// Pango engine, so the hook lives here, once for the whole program: other libraries that
// need a suppression add their line here rather than defining the hook again.
namespace vt::gdi {
void LinkLeakSuppressions() {}
}  // namespace vt::gdi

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
