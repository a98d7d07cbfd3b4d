/*
 * Collects the header facts as pairs of name and value, then loads them into the report's list.
 * GatherHeaderFields asks SystemFacts for the facts and adds the fields in the order of its calls,
 * with small helpers that format a value or return an empty text when the fact is unknown.
 * FillHeaderList takes the gathered fields afterwards and leaves the list's add position set for
 * fields that come later.
 */
#include "crash/core/report_header.h"

#include <sys/time.h>

#include <atomic>
#include <ctime>
#include <functional>

#include "base/text.h"
#include "crash/core/qel_numbers.h"

namespace vt::crash {
namespace {

std::atomic<uint64_t> g_exception_counter{0};

std::u16string U(const std::string& s) { return base::FromUtf8(s); }

std::u16string Zero(int v, int width) { return IntToDecStr<char16_t>(v, width, u'0'); }

// Zero gives an empty text, which TwoUnits skips, so 3600 seconds reads "1 hour" and not "1 hour 0
// minutes".
std::u16string Unit(int64_t value, const char16_t* word) {
  if (value == 0) return {};
  if (value == 1) return u"1 " + std::u16string(word);
  return Int64ToDecStr<char16_t>(value) + u" " + word + u"s";
}

std::u16string TwoUnits(std::u16string a, const std::u16string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + u" " + b;
}

std::u16string DateTimeText(const ReportTime& t) {
  return Zero(t.year, 4) + u"-" + Zero(t.month, 2) + u"-" + Zero(t.day, 2) + u", " +
         Zero(t.hour, 2) + u":" + Zero(t.minute, 2) + u":" + Zero(t.second, 2) + u", " +
         IntToDecStr<char16_t>(t.millisecond) + u"ms";
}

std::u16string UserText(const sys::SystemFacts& facts) {
  std::u16string user = U(facts.UserName());
  if (!user.empty() && facts.IsAdministrator()) user += u"  <admin>";
  return user;
}

std::u16string ProgramUpTimeText(const sys::SystemFacts& facts) {
  const auto ms = facts.ProgramUpMilliseconds();
  if (!ms) return {};
  std::u16string text = UpTimeText(*ms / 1000);
  // Below one second UpTimeText has no unit to show, so 999 ms is written as "999 milliseconds".
  return text.empty() ? Int64ToDecStr<char16_t>(*ms) + u" milliseconds" : text;
}

// Adding half a megabyte first rounds to the nearest: 1572864 bytes give 2, one byte less gives 1.
uint64_t RoundedMegabytes(uint64_t bytes) { return (bytes + 524288) / 1048576; }

std::u16string MemoryText(const sys::SystemFacts& facts) {
  const auto memory = facts.PhysicalMemory();
  if (!memory) return {};
  return Int64ToDecStr<char16_t>(int64_t(RoundedMegabytes(memory->available))) + u"/" +
         Int64ToDecStr<char16_t>(int64_t(RoundedMegabytes(memory->total))) + u" MB (free/total)";
}

std::u16string FreeSpaceText(const sys::SystemFacts& facts, char16_t separator) {
  std::u16string text;
  for (const sys::FreeSpace& space : facts.FreeSpaces()) {
    if (!text.empty()) text += u" ";
    text += u"(" + U(space.folder) + u") " + ByteSizeText(space.free_bytes, separator);
  }
  return text;
}

std::u16string CommandLineText(const sys::SystemFacts& facts) {
  const std::vector<std::string> parts = facts.CommandLine();
  if (parts.size() < 2) return {};
  std::string line;
  for (const std::string& part : parts) {
    if (!line.empty()) line += ' ';
    // Quotes keep a part with blanks recognisable as one: the parts app, my file and -v become app
    // "my file" -v.
    line += part.find(' ') == std::string::npos ? part : '"' + part + '"';
  }
  return U(line);
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::u16string ExecutableTimeText(const sys::SystemFacts& facts) {
  const auto when = facts.ExecutableTime();
  std::tm t{};
  if (!when || !localtime_r(&*when, &t)) return {};
  return Zero(t.tm_year + 1900, 4) + u"-" + Zero(t.tm_mon + 1, 2) + u"-" + Zero(t.tm_mday, 2) +
         u" " + Zero(t.tm_hour, 2) + u":" + Zero(t.tm_min, 2);
}

// Line breaks become blanks and runs of blanks one blank.
std::u16string OneLine(std::u16string text) {
  for (char16_t& c : text)
    if (c == u'\r' || c == u'\n') c = u' ';
  for (size_t at; (at = text.find(u"  ")) != std::u16string::npos;) text.erase(at, 1);
  return text;
}

using Producer = std::function<void(std::vector<HeaderField>&)>;

// A producer computes its value before it appends, so one that throws leaves no half-made field
// behind.
void Guarded(std::vector<HeaderField>& out, const Producer& produce) {
  try {
    produce(out);
  } catch (...) {
    // A fact that cannot be had is left out; the next one follows.
  }
}

}  // namespace

ReportTime LocalReportTimeNow() {
  // Seconds and microseconds come from one reading, so the milliseconds belong to the second
  // shown.
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm t{};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
          t.tm_min,         t.tm_sec,     int(now.tv_usec / 1000)};
}

uint64_t NextExceptionNumber() { return ++g_exception_counter; }

std::u16string UpTimeText(int64_t seconds) {
  const int64_t s = seconds < 0 ? 0 : seconds;
  // Only two adjoining units are shown, from the largest that is not zero: 90061 seconds are 1
  // day, 1 hour, 1 minute and 1 second, and read "1 day 1 hour". A negative span counts as 0 and
  // gives an empty text.
  const int64_t days = s / 86400, hours = s / 3600 % 24, minutes = s / 60 % 60;
  if (days > 0) return TwoUnits(Unit(days, u"day"), Unit(hours, u"hour"));
  if (hours > 0) return TwoUnits(Unit(hours, u"hour"), Unit(minutes, u"minute"));
  return TwoUnits(Unit(minutes, u"minute"), Unit(s % 60, u"second"));
}

std::vector<HeaderField> GatherHeaderFields(const sys::SystemFacts& facts,
                                            const HeaderInput& in) {
  std::vector<HeaderField> out;
  out.reserve(64);
  // The value comes as a function so that it is evaluated inside Guarded; a finished text would be
  // computed outside it, and an exception there would end the gathering.
  const auto field = [&](const char16_t* name, std::function<std::u16string()> value) {
    Guarded(out, [&](auto& list) { list.emplace_back(name, value()); });
  };
  field(u"date/time", [&] { return DateTimeText(in.created); });
  field(u"computer name", [&] { return U(facts.HostName()); });
  field(u"user name", [&] { return UserText(facts); });
  field(u"operating system", [&] { return U(facts.OperatingSystem()); });
  field(u"system language", [&] { return U(facts.SystemLanguage()); });
  field(u"system up time", [&] {
    const auto up = facts.SystemUpSeconds();
    return up ? UpTimeText(*up) : std::u16string();
  });
  field(u"program up time", [&] { return ProgramUpTimeText(facts); });
  Guarded(out, [&](auto& list) {
    const std::u16string name = U(facts.ProcessorName());
    const int count = facts.ProcessorCount();
    // The count goes in front only from 2 up, as in "8x name"; with several processors and no name
    // the field is left out.
    if (count <= 1) list.emplace_back(u"processor", name);
    else if (!name.empty()) list.emplace_back(u"processors", IntToDecStr<char16_t>(count) + u"x " + name);
  });
  field(u"physical memory", [&] { return MemoryText(facts); });
  field(u"free disk space", [&] { return FreeSpaceText(facts, in.decimal_separator); });
  field(u"display mode", [&] { return U(facts.DisplayMode()); });
  field(u"process id", [&] { return CardToHexStr<char16_t>(facts.ProcessId()); });
  // Read once, so that both memory fields describe the same moment.
  const auto space = facts.AddressSpace();
  field(u"allocated memory", [&] {
    return space ? ByteSizeText(space->allocated, in.decimal_separator) : std::u16string();
  });
  field(u"largest free block", [&] {
    return space ? ByteSizeText(space->largest_free, in.decimal_separator) : std::u16string();
  });
  field(u"command line", [&] { return CommandLineText(facts); });
  const std::string exe = facts.ExecutablePath();
  field(u"executable", [&] { return U(FileName(exe)); });
  // The version depends on the file time too: without it neither field is added. A version from
  // the settings takes precedence over the program's own.
  if (facts.ExecutableTime()) {
    field(u"exec. date/time", [&] { return ExecutableTimeText(facts); });
    field(u"version", [&] {
      return in.version_setting.empty() ? U(facts.ProgramVersion()) : in.version_setting;
    });
  }
  field(u"compiled with", [&] { return U(facts.Compiler()); });
  field(u"qelExcept version", [&] { return std::u16string(kReporterVersion); });
  for (const HeaderField& plugin : in.plugin_fields) out.push_back(plugin);
  // Holds the field's place until the checksum is set; FillHeaderList looks for its position by
  // this name.
  field(kCallstackCrcField, [&] { return std::u16string(kWillBeCalculatedSoon); });
  field(u"exception number", [&] { return Int64ToDecStr<char16_t>(int64_t(in.exception_number)); });
  if (!in.freeze) field(u"exception class", [&] { return in.class_text; });
  // The message ends in "." by rule, so the class name alone is "<class>." as a message.
  const bool says_more = in.message_text != in.class_text && in.message_text != in.class_text + u".";
  // With freeze the class field is absent, so the message is added whatever it says. Otherwise
  // class Foo with the message "Foo." gets no message field.
  if (in.freeze || says_more)
    field(u"exception message", [&] { return OneLine(in.message_text); });
  return out;
}

void FillHeaderList(TIQEFields& list, const std::vector<HeaderField>& fields) {
  // The lock spans the filling and the search, so the position found is still right when the add
  // index is derived from it.
  list.Lock();
  for (const HeaderField& f : fields) list.SetContents(f.first, f.second);
  // Fields added later go in front of the field before "callstack crc". The position is
  // taken in the list itself: empty values were dropped, so a count of gathered fields would
  // point behind the checksum.
  const int crc = list.FindItem(kCallstackCrcField);
  // A checksum field at index 12 gives 11; at index 0 no field stands before it, and the add index
  // stays as it is.
  if (crc >= 1) list.SetAddIndex(crc - 1);
  list.Unlock();
}

}  // namespace vt::crash
