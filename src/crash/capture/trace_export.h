// The process trace: a report of this process's current state, without any failure, for a
// caller outside. The report goes into shared memory the caller prepared, or onto the
// clipboard. Another process cannot start a thread in ours, so it asks with SIGUSR2 and a
// thread of the reporter runs the trace.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vt::crash {

// The shared memory a tracing process prepares (the Windows "Global\" prefix becomes "/"). It
// must belong to the user this program runs as.
inline constexpr char kTraceMapName[] = "/qelTraceProcessMap";

struct TraceExportHooks {
  // This process's report as UTF-8. Default: the complete report of an exception object of the
  // no-exception kind, with the program's settings.
  std::function<std::string()> build_report;
  // Puts the report on the clipboard. Default: the window layer's clipboard, on the main thread.
  std::function<void(const std::string& utf8)> to_clipboard;
  std::string map_name = kTraceMapName;
};
// Empty members take the defaults.
void SetTraceExportHooks(TraceExportHooks hooks);

// Writes `text` and a terminating zero to the start of the shared memory `name`: at most
// `limit` bytes and never more than the memory holds, the text cut to leave room for the zero,
// and the rest of those bytes zero-filled. Memory that is missing, not a plain object or owned
// by another user is left alone. False when nothing was written (also for an empty text).
bool WriteTraceToSharedMemory(const std::string& name, std::string_view text, int64_t limit);

// Does nothing: no development environment runs here that could be asked to show a source
// position.
void JumpToIdeSource(const std::u16string& text);

// Starts answering SIGUSR2: the value sent with sigqueue is the trace's limit (0 or less: the
// clipboard); a plain kill asks for as much as the shared memory holds. The signal handler only
// wakes the reporter's trace thread ("qelExcept - TraceRequestThread" while it waits, which
// reports list). False when it cannot be set up.
bool InstallTraceRequest();
// Stops answering: the previous SIGUSR2 action comes back and the thread ends after a trace
// under way.
void UninstallTraceRequest();

}  // namespace vt::crash

// The exported entry, in the form of a thread routine: names the calling thread
// "qelExcept - TraceProcessThread" for the time of the trace, builds this process's report and
// writes it to the shared memory (limit 1 or more: at most limit bytes with the terminating
// zero) or to the clipboard (limit 0 or less). Returns 0.
extern "C" uint32_t qelTraceProcess(int32_t limit);
