/*
 * Builds a bug report's sections in two passes. PlanSections lists titles with placeholder texts
 * and makes the thread entries; CompleteSections later walks those entries, runs the plug-ins and
 * hands finished texts to a setter. A finished text finds its placeholder by title, so both passes
 * must spell titles alike. Entry order matters too: entry 0 supplies the base of the checksums and
 * the first address to disassemble. The abort flag is polled between steps, and sections not set
 * by then keep their placeholders.
 */
#include "crash/core/report_sections.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "base/text.h"
#include "crash/core/crc32.h"
#include "crash/core/qel_numbers.h"
#include "crash/core/report_header.h"

namespace vt::crash {
namespace {

constexpr char16_t kCrLf[] = u"\r\n";

std::u16string U(const std::string& s) {
  return base::FromUtf8(s);
}
std::u16string HexId(uint32_t id) {
  return CardToHexStr<char16_t>(id);
}

// An id that is not in the list still gets a record with only the id set, so it counts as not
// suspended, with priority 0 and no creation address.
ThreadInfo InfoOf(const std::vector<ThreadInfo>& threads, uint32_t id) {
  for (const ThreadInfo& t : threads)
    if (t.id == id) return t;
  ThreadInfo unknown;
  unknown.id = id;
  return unknown;
}

// The result is also the key under which the completion sets the section. A suspended thread
// "worker" at level 2 with priority 1 gives "worker, inner exception level 2: <suspended>
// <priority:1>"; level 0 and priority 0 add nothing.
std::u16string Title(const std::u16string& display, const ThreadInfo& info, int level) {
  std::u16string title = display;
  if (level > 0) title += u", inner exception level " + IntToDecStr<char16_t>(level);
  title += u":";
  if (info.suspended) title += u" <suspended>";
  if (info.priority != 0) title += u" <priority:" + IntToDecStr<char16_t>(info.priority) + u">";
  return title;
}

// Levels count from 1, so level 1 reads plan.inner[0]. Level 0 is the outer exception or a plain
// thread and gets no prefix, nor does a level past the end of the list.
std::u16string InnerPrefix(const ReportPlan& plan, int level) {
  if (level <= 0 || size_t(level) > plan.inner.size()) return {};
  const InnerException& inner = plan.inner[size_t(level - 1)];
  return u">> " + inner.class_text + u", " + inner.message_text + kCrLf;
}

// A readable thread's section before its walk, up to the words that say where its stack goes.
std::u16string StackLead(const ReportPlan& plan, const ThreadEntry& e,
                         const std::u16string& location) {
  const std::u16string lead = location.empty() ? u"" : location + kCrLf;
  return InnerPrefix(plan, e.inner_level) + lead + u">> stack ";
}

std::u16string NotAccessible(const ReportPlan& plan, const ThreadEntry& e,
                             const std::u16string& location) {
  std::u16string text = InnerPrefix(plan, e.inner_level) + u">> stack not accessible";
  if (e.has_location) text += u", exception location: " + std::u16string(kCrLf) + location;
  return text;
}

// The placeholder is copied into the list before it is moved into the map, so these two steps must
// keep their order. The map keeps one entry per title; a repeated title replaces the earlier
// texts.
void AddPending(PlannedSections& out, const std::u16string& title, std::u16string placeholder,
                std::u16string at_the_end) {
  out.sections.emplace_back(title, placeholder);
  out.at_the_end[title] = {std::move(placeholder), std::move(at_the_end)};
}

// Holds references only, among them one to the local thread list of PlanThreads, so it must not
// outlive that call.
struct EntryMaker {
  const ReportPlan& plan;
  ThreadSource& source;
  const std::vector<ThreadInfo>& threads;
  PlannedSections& out;

  // An empty display name leaves the thread out altogether, with neither section nor entry.
  void Add(uint32_t id, bool always_shown, int level, bool has_location, uint64_t location,
           std::optional<CpuContext> context) {
    const ThreadInfo info = InfoOf(threads, id);
    try {
      const std::u16string display = source.DisplayName(id, always_shown);
      if (display.empty()) return;
      ThreadEntry e;
      e.title = Title(display, info, level);
      e.thread_id = id;
      e.inner_level = level;
      e.has_location = has_location;
      e.location = location;
      e.context = std::move(context);
      e.readable = source.CanRead(id);
      e.creator_id = info.creator_id;
      e.creation_address = info.creation_address;
      e.stack_start = info.stack_start;
      const std::u16string location = e.has_location ? U(source.FormatLocation(e.location)) : u"";
      if (e.readable) {
        const std::u16string lead = StackLead(plan, e, location);
        AddPending(out, e.title, lead + kWillBeCalculatedSoon, lead + kNotCalculatedBeforeTheEnd);
      } else {
        out.sections.emplace_back(e.title, NotAccessible(plan, e, location));
      }
      out.threads.push_back(std::move(e));
    } catch (...) {
      // The display name may be what failed, so the title is made from the hex id. No entry is
      // stored on this path, so the completion will not walk the thread.
      out.sections.emplace_back(Title(u"thread " + HexId(id), info, level),
                                u">> internal error in GetThreadStack");
    }
  }
};

// With crashed thread 7, main thread 1 and two inner exceptions the entries are 7, 7 at level 1, 7
// at level 2, then 1, then the other threads if asked for. A freeze report starts with the main
// thread and ignores crashed_thread.
void PlanThreads(const ReportPlan& plan, ThreadSource& source, PlannedSections& out) {
  const std::vector<ThreadInfo> threads = source.Threads();
  const uint32_t main = source.MainThreadId();
  EntryMaker maker{plan, source, threads, out};
  if (plan.freeze) {
    maker.Add(main, true, 0, false, 0, std::nullopt);
  } else {
    maker.Add(plan.crashed_thread, true, 0, true, plan.address, plan.context);
    // Add may have left the thread out, hence the check. This has to run before the inner levels
    // are added: they carry the same thread id and would receive the prepared stack instead.
    if (!out.threads.empty() && out.threads.back().thread_id == plan.crashed_thread)
      out.threads.back().prepared_stack = plan.prepared_stack;
    for (size_t i = 0; i < plan.inner.size(); ++i)
      maker.Add(plan.crashed_thread, true, int(i + 1), true, plan.inner[i].address,
                plan.inner[i].context);
    if (plan.crashed_thread != main) maker.Add(main, true, 0, false, 0, std::nullopt);
  }
  if (!plan.list_threads) return;
  const uint32_t handler = source.HandlerThreadId();
  for (const ThreadInfo& t : threads) {
    if (t.id == main || (t.id == handler && handler != 0)) continue;
    if (!plan.freeze && t.id == plan.crashed_thread) continue;
    maker.Add(t.id, false, 0, false, 0, std::nullopt);
  }
}

// Compares names without regard to case, one UTF-16 unit at a time. The sizes are compared first
// because std::equal reads as many units of `name` as the plug-in's name has. The result points
// into `plugins`.
const ReportPlugin* FindPlugin(const std::vector<ReportPlugin>& plugins,
                               const std::u16string& name) {
  for (const ReportPlugin& p : plugins)
    if (p.name.size() == name.size() &&
        std::equal(p.name.begin(), p.name.end(), name.begin(),
                   [](char16_t a, char16_t b) { return std::towlower(a) == std::towlower(b); }))
      return &p;
  return nullptr;
}

// `digits` is a minimum width: Hex(10, 2) is "0a", and a longer value is printed in full. The
// buffer has room for the 16 digits of a 64-bit value and the terminator.
std::string Hex(uint64_t v, int digits) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%0*llx", digits, static_cast<unsigned long long>(v));
  return buffer;
}

std::u16string StackText(const ReportPlan& plan, ThreadSource& source, const ThreadEntry& e,
                         const StackResult& walked, const std::atomic<uint8_t>& abort) {
  std::u16string text = U(walked.text);
  if (e.creation_address != 0 && !text.starts_with(u">") && !abort) {
    // The creator line goes in before the last CR LF, so the walk's last line ends up right below
    // "at:". Three lines a, b, c become a, b, ">> created by ... at:", c; a text of one line gets
    // it appended.
    const size_t last_cr = text.rfind(u'\r');
    const std::u16string creator = source.DisplayName(e.creator_id, true);
    const std::u16string line = u"\r\n>> created by " + creator + u" at:";
    text.insert(last_cr == std::u16string::npos ? text.size() : last_cr, line);
  }
  return InnerPrefix(plan, e.inner_level) + text;
}

StackResult WalkEntry(ThreadSource& source, const ThreadEntry& e,
                      const std::atomic<uint8_t>& abort) {
  StackRequest request;
  request.thread_id = e.thread_id;
  request.has_location = e.has_location;
  request.location = e.location;
  request.context = e.context;
  request.prepared_stack = e.prepared_stack;
  request.creation_address = e.creation_address;
  request.stack_start = e.stack_start;
  return source.Walk(request, abort);
}

struct Completion {
  const ReportPlan& plan;
  ThreadSource* source;
  const std::vector<ReportPlugin>& plugins;
  std::vector<ThreadEntry>& threads;
  const std::atomic<uint8_t>& abort;
  const SectionSetter& set;
  uint32_t (&crc)[3];
  std::vector<CompletedThread>& done;
  uint64_t disassembly_address = 0, disassembly_entry = 0;

  // A failing section gets an error text and the others still run. The flag is read again after
  // `make`, since an abort may arrive during a long walk; the result is then dropped. `set` is
  // called outside the try block, so its own exceptions pass through.
  void Guarded(const std::u16string& title, const char* phase,
               const std::function<std::u16string()>& make) {
    std::u16string text;
    try {
      text = make();
    } catch (...) {
      text = u">> internal error in " + U(phase);
    }
    if (!abort) set(title, text);
  }

  void Thread(size_t index) {
    const ThreadEntry& e = threads[index];
    Guarded(e.title, "GetThreadReport", [&] {
      const StackResult walked = WalkEntry(*source, e, abort);
      done.push_back({e.thread_id, {}});
      for (const StackItem& item : walked.items) done.back().callstack.push_back(item.address);
      const StackChecksums sums = MakeStackChecksums(walked.items);
      // Entry 0 starts the sums: crc[0] and crc[1] stay its own, while crc[2] goes on to take in
      // the later stacks. It must therefore be walked before them.
      if (index == 0) {
        crc[0] = sums.all;
        crc[1] = crc[2] = sums.with_lines;
        disassembly_address = walked.disassembly_address;
        disassembly_entry = walked.disassembly_entry;
      } else if (sums.valid) {
        // The bytes are laid out low byte first whatever the machine's order, so 0x11223344 goes
        // in as 44 33 22 11. Stacks without any line number leave crc[2] as it was.
        const uint8_t bytes[4] = {uint8_t(sums.with_lines), uint8_t(sums.with_lines >> 8),
                                  uint8_t(sums.with_lines >> 16), uint8_t(sums.with_lines >> 24)};
        crc[2] = ~Crc32Update(~crc[2], bytes, 4);
      }
      // The innermost exception, whose level equals the size of the list, takes the disassembly
      // over from entry 0. With two inner exceptions that is level 2.
      if (e.inner_level > 0 && size_t(e.inner_level) == plan.inner.size() && plan.show_disasm) {
        disassembly_address = walked.disassembly_address;
        disassembly_entry = walked.disassembly_entry;
      }
      return StackText(plan, *source, e, walked, abort);
    });
  }

  // Shows the registers of the innermost exception, or the plan's own context when there are no
  // inner ones. The 320 bytes read from rsp fill the 20 lines of 16 that StackDumpText prints.
  void Machine() {
    const CpuContext* context =
        plan.inner.empty() ? (plan.context ? &*plan.context : nullptr) : &plan.inner.back().context;
    if (plan.cpu_regs && context)
      Guarded(u"cpu registers", "GetCpuRegisters", [&] { return U(CpuRegistersText(*context)); });
    if (plan.stack_dump && context)
      Guarded(u"stack dump", "GetStackDump",
              [&] { return U(StackDumpText(context->rsp, source->ReadStack(context->rsp, 320))); });
  }

  void Disassembly() {
    if (!plan.show_disasm) return;
    Guarded(u"disassembling", "GetCleartextDisAsm", [&] {
      // Without an address the section is still set, to an empty text, so that its placeholder
      // does not stay.
      if (!disassembly_address) return std::u16string();
      return U(source->Disassembly(disassembly_entry, disassembly_address, plan.disassembly_limit));
    });
  }

  // Uses the same filter and the same title, the plug-in's own spelling of its name, as
  // PlanSections.
  void Plugins() {
    for (const std::u16string& name : plan.plugins) {
      if (abort) return;
      const ReportPlugin* plugin = FindPlugin(plugins, name);
      if (!plugin || !plugin->own_section) continue;
      Guarded(plugin->name, "plugin", [&] { return U(plugin->report()); });
    }
  }

  bool Run() {
    if (!source) {
      Plugins();
      return !abort;
    }
    if (abort) return false;
    // The crashed thread first, what needs no walk before its walk: a save of the report as it
    // stands (the program ended meanwhile) then holds whatever of it was made. The first entry is
    // the crashed thread (or the main thread of a freeze report).
    Machine();
    if (abort) return false;
    if (!threads.empty()) Thread(0);
    if (abort) return false;
    // Without inner exceptions the address is known after the first walk. Otherwise the innermost
    // level's walk supplies it, so the call waits until the loop below is through.
    if (plan.inner.empty()) Disassembly();
    if (abort) return false;
    Plugins();
    for (size_t i = 1; i < threads.size(); ++i) {
      if (abort) return false;
      Thread(i);
    }
    if (!plan.inner.empty()) Disassembly();
    return !abort;
  }
};

}  // namespace

bool CompleteSections(const ReportPlan& plan, ThreadSource* source,
                      const std::vector<ReportPlugin>& plugins, std::vector<ThreadEntry> threads,
                      const std::atomic<uint8_t>& abort, const SectionSetter& set,
                      uint32_t (&crc)[3], std::vector<CompletedThread>& done) {
  Completion completion{plan, source, plugins, threads, abort, set, crc, done, 0};
  return completion.Run();
}

StackChecksums MakeStackChecksums(const std::vector<StackItem>& items) {
  // Names and lines, not addresses: the same fault gives the same sums in every run.
  std::string all, with_lines;
  StackChecksums sums;
  for (const StackItem& item : items) {
    const std::string key =
        item.module + "|" + item.function + "|" + std::to_string(item.line) + "\n";
    all += key;
    if (item.line <= 0) continue;
    with_lines += key;
    sums.valid = true;
  }
  sums.all = Crc32Of(all);
  sums.with_lines = Crc32Of(with_lines);
  return sums;
}

// The order of the calls here is the order of the list: threads, plug-ins, registers, stack dump,
// disassembly. The completion works in another order, which is why it names each section by title.
PlannedSections PlanSections(const ReportPlan& plan, ThreadSource* source,
                             const std::vector<ReportPlugin>& plugins) {
  PlannedSections out;
  if (source) PlanThreads(plan, *source, out);
  const auto pending = [&out](const std::u16string& title) {
    AddPending(out, title, kSectionPlaceholder, kSectionNotCalculated);
  };
  for (const std::u16string& name : plan.plugins) {
    const ReportPlugin* plugin = FindPlugin(plugins, name);
    if (plugin && plugin->own_section) pending(plugin->name);
  }
  // Matches the choice in Machine, which sets neither section when there is no context.
  const bool has_context = plan.context.has_value() || !plan.inner.empty();
  if (plan.cpu_regs && has_context) pending(u"cpu registers");
  if (plan.stack_dump && has_context) pending(u"stack dump");
  if (plan.show_disasm && source) pending(u"disassembling");
  return out;
}

std::string CpuRegistersText(const CpuContext& c) {
  const std::pair<const char*, uint64_t> registers[] = {
      {"rax", c.rax}, {"rbx", c.rbx}, {"rcx", c.rcx},   {"rdx", c.rdx}, {"rsi", c.rsi},
      {"rdi", c.rdi}, {"r8 ", c.r8},  {"r9 ", c.r9},    {"r10", c.r10}, {"r11", c.r11},
      {"r12", c.r12}, {"r13", c.r13}, {"r14", c.r14},   {"r15", c.r15}, {"rip", c.rip},
      {"rsp", c.rsp}, {"rbp", c.rbp}, {"efl", c.eflags}};
  std::string text;
  for (const auto& [name, value] : registers)
    text += (text.empty() ? "" : "\r\n") + std::string(name) + " = " + Hex(value, 16);
  return text;
}

// Prints at most 20 lines and stops early when the bytes run out. With 20 bytes at 0x1000 there
// are two lines, the second at 0x1010 with four bytes and padding.
std::string StackDumpText(uint64_t address, const std::string& bytes) {
  std::string text;
  for (size_t line = 0; line < 20 && line * 16 < bytes.size(); ++line) {
    std::string hex, chars;
    for (size_t i = 0; i < 16; ++i) {
      const size_t at = line * 16 + i;
      const bool present = at < bytes.size();
      // Missing bytes are padded to the width of present ones, which keeps the character column
      // aligned on a short last line.
      if (i == 8) hex += present ? "- " : "  ";
      if (!present) {
        hex += "   ";
        continue;
      }
      // Without the cast a byte from 0x80 up could be negative as a char and would be widened to
      // 16 hex digits.
      const auto byte = static_cast<unsigned char>(bytes[at]);
      hex += Hex(byte, 2) + " ";
      chars += byte >= 32 && byte <= 126 ? char(byte) : '.';
    }
    if (!text.empty()) text += "\r\n";
    text += Hex(address + line * 16, 16) + "  " + hex + " " + chars;
  }
  return text;
}

std::u16string CallstackCrcText(const uint32_t (&crc)[3]) {
  std::u16string text;
  for (int i = 0; i < 3; ++i) text += (i ? u", " : u"") + CardToHexStr<char16_t>(crc[i], 8, u'0');
  return text;
}

}  // namespace vt::crash
