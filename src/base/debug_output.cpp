/*
 * Trims line ends from a message and hands it to the sink, or to standard error, under one mutex
 * so that lines from different threads do not mix.
 */
#include "base/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace vt::base {

namespace {

std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}

DebugSink& Sink() {
  static DebugSink sink;
  return sink;
}

bool EnabledByEnvironment() {
  // Read once, so a later change of the environment has no effect.
  static const bool enabled = std::getenv("VT_DEBUG_OUTPUT") != nullptr;
  return enabled;
}

}  // namespace

void DebugOutput(std::string_view utf8_message) {
  std::string line(utf8_message);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::lock_guard lock(SinkMutex());
  if (Sink()) {
    // The sink runs with the mutex held, so it must not call DebugOutput or SetDebugSink itself.
    Sink()(line);
  } else if (EnabledByEnvironment()) {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

void DebugOutput(StringView message) { DebugOutput(std::string_view(ToUtf8(message))); }

void SetDebugSink(DebugSink sink) {
  std::lock_guard lock(SinkMutex());
  Sink() = std::move(sink);
}

}  // namespace vt::base
