/*
 * Describes an exception as text fields, has the presenter show them as an "exception-box" dialog
 * and waits for its end. ShowExceptionBox registers a change counter, sends the whole request once
 * and then loops: if the counter moved it sends the report fields again, then it waits briefly for
 * an event. Choices that keep the box open are handled inside the loop, and the closing one
 * becomes the BoxEnd. The screenshot functions stand apart from this loop: one takes the picture,
 * the other wraps it for writing to a file.
 */
#include "crash/ui/exception_box_client.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "base/text.h"
#include "crash/core/module_paths.h"
#include "crash/core/qe_exception.h"
#include "crash/core/report_vars.h"
#include "crash/ui/screen_shot.h"

namespace vt::crash {
namespace {

using win::Fields;
using Event = win::PresenterClient::Event;

// What one request may carry of the report: the protocol takes at most 4096 fields and 64 MB.
constexpr size_t kMaxReportFields = 3900;
// Applied twice, once to the header and sections together and once to the full report text, so the
// two parts stay within 48 MB. The other fields of a request number about thirty, which fits in
// the gap between 3900 and 4096.
constexpr size_t kMaxReportBytes = 24u << 20;

// Every report change of any exception counts here; the box's loop sends an update when the
// count moved. A plain function and a counter that never goes away: a callback the exception
// already copied may still run after it was removed.
std::atomic<uint64_t> g_report_changes{0};
// Does not look at which exception changed. A change in another one only costs an update with the
// same content.
void CountReportChange(bool, const std::string&, TIQEException&) { ++g_report_changes; }

std::string Utf8(const std::u16string& text) { return base::ToUtf8(text); }
const char* Flag(bool on) { return on ? "1" : "0"; }

// `text` with "%exceptClass%" and "%exceptMsg%" put in, in one pass: what they bring in is not
// looked at again.
std::u16string PutExceptionVars(const std::u16string& text, const std::u16string& except_class,
                                const std::u16string& message) {
  // With class "EAbort" and message "%exceptClass% failed", the text "%exceptClass%: %exceptMsg%"
  // becomes "EAbort: %exceptClass% failed"; the name inside the message stays as it is.
  static constexpr std::u16string_view kClass = u"%exceptClass%", kMessage = u"%exceptMsg%";
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const std::u16string_view rest = std::u16string_view(text).substr(i);
    if (rest.starts_with(kClass)) {
      out += except_class;
      i += kClass.size();
    } else if (rest.starts_with(kMessage)) {
      // Only an empty message gets a substitute; an empty class name simply vanishes from the
      // text.
      out += message.empty() ? u"Unknown" : message;
      i += kMessage.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Reads the link that Linux keeps to the running program and drops the directory and the last
// extension, so "/opt/tool.bin" gives "tool". A failed read gives an empty name.
std::u16string ExecutableName() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? u"" : base::FromUtf8(exe.stem().string());
}

// The text the box shows, before its line breaks are put in.
std::u16string ShownMessage(TIQEException& e, int mode) {
  // A freeze is tested before the mode, so its own text is shown in message boxes too. That text
  // still holds all its variables, which is why it needs the full expansion and not just the two
  // exception values.
  const bool freeze = e.QueryExceptKind() == 1;
  if (freeze) {
    std::u16string text = e.FrozenMsg();
    ReportVars vars = SystemReportVars(GetModulePath(e.Module()), nullptr);
    vars.except_class = e.QueryExceptClass();
    vars.except_message = e.QueryExceptMessage();
    ExpandReportVars(text, vars);
    return text;
  }
  if (mode == 2 || mode == 3) return e.QueryExceptMessage();
  // The settings' text comes with everything but the exception's own values put in.
  return PutExceptionVars(e.ExceptMsg(), e.QueryExceptClass(), e.QueryExceptMessage());
}

}  // namespace

// Header lines and sections share one budget, the header first. Each list is locked while it is
// read, so that its count and items belong together even if another thread is completing the
// report.
void AddReportFields(TIQEException& e, Fields& f) {
  size_t fields = 0, bytes = 0;
  // Counts an entry only if it fits whole. At 3899 fields one more header line is accepted, but a
  // section, which needs two fields, is not.
  auto fits = [&](size_t more_fields, size_t more_bytes) {
    if (fields + more_fields > kMaxReportFields || bytes + more_bytes > kMaxReportBytes) return false;
    fields += more_fields;
    bytes += more_bytes;
    return true;
  };
  TIQEFields& header = e.GetBugReportHeaderFields();
  header.Lock();
  for (int i = 0, n = 0; i < header.ItemCount(); ++i) {
    // The dialog splits the line at its first tab, so the contents may hold tabs but the name may
    // not.
    std::string line = Utf8(header.Items(i)) + "\t" + Utf8(header.ContentsAt(i));
    // Stops at the first entry that does not fit instead of skipping it: the numbers stay without
    // gaps, and the dialog reads up to the first missing one.
    if (!fits(1, line.size())) break;
    f.Set("header." + std::to_string(n++), std::move(line));
  }
  header.Unlock();
  TIQEFields& sections = e.BuildReportSections();
  sections.Lock();
  for (int i = 0, n = 0; i < sections.ItemCount(); ++i) {
    const std::u16string title = sections.Items(i);
    std::string text = Utf8(sections.ContentsAt(i));
    if (!fits(2, title.size() + text.size())) break;
    const std::string key = "section." + std::to_string(n++);
    f.Set(key + ".title", Utf8(title));
    f.Set(key + ".text", std::move(text));
  }
  sections.Unlock();
  std::string report = e.ComposeBugReport(false);
  // The full text is cut at the limit, not dropped, and does not count against the budget above.
  if (report.size() > kMaxReportBytes) report.resize(kMaxReportBytes);
  f.Set("bug_report", std::move(report));
}

Fields ExceptionBoxFields(TIQEException& e, int mode, const BoxClientOptions& options) {
  Fields f;
  // Every mode but 2 and 3 is sent as 0, the full box.
  f.Set("mode", std::to_string(mode == 2 || mode == 3 ? mode : 0));
  static constexpr const char* kNames[] = {"Send", "Save", "Print", "Show", "Continue", "Restart", "Close"};
  for (const char* name : kNames) {
    const std::string n = name;
    f.Set(n + "BtnVis", Flag(e.ReadBoolProperty(n + "BtnVis")));
    f.Set(n + "BtnTxt", Utf8(e.ReadTextProperty(n + "BtnTxt")));
  }
  f.Set("OkBtnTxt", Utf8(e.OkBtnTxt()));
  f.Set("DetailsBtnTxt", Utf8(e.DetailsBtnTxt()));
  f.Set("AutoShowBugRep", Flag(e.AutoShowBugRep()));
  f.Set("AutoContinue", Flag(e.AutoContinue()));
  f.Set("UglyBtns", Flag(e.UglyBtns()));
  f.Set("FocusedBtn", std::to_string(e.FocusedBtn()));
  f.Set("AutoDelay", std::to_string(e.AutoDelay()));
  // Whether closing or restarting by itself is due is settled here against the remembered times;
  // the dialog only gets the yes or no.
  f.Set("auto_close", Flag(CheckAutoAction(static_cast<uint32_t>(e.AutoClose()), options.history)));
  f.Set("auto_restart", Flag(CheckAutoAction(static_cast<uint32_t>(e.AutoRestart()), options.history)));
  f.Set("can_continue", Flag(e.QueryCanContinue()));
  const bool message_box = mode == 2 || mode == 3;
  const std::u16string program = options.program_name.empty() ? ExecutableName() : options.program_name;
  f.Set("title", Utf8(message_box ? program
                                  : PutExceptionVars(e.TitleBar(), e.QueryExceptClass(), e.QueryExceptMessage())));
  f.Set("message", Utf8(ShownMessage(e, mode)));
  f.Set("exception_message", Utf8(e.QueryExceptMessage()));
  if (!options.link_url.empty()) f.Set("link_url", options.link_url);
  AddReportFields(e, f);
  return f;
}

BoxEnd ShowExceptionBox(SharedPresenter& presenter, TIQEException& e, int mode,
                        const BoxActionHandler& on_action, const BoxClientOptions& options) {
  e.AddReportCallback(&CountReportChange, false);
  // The count is read before the fields are built. A change during the build then makes the
  // numbers differ and brings an update; read afterwards, it would be lost.
  uint64_t sent = g_report_changes;
  const Fields request = ExceptionBoxFields(e, mode, options);
  // A result of 0 means that no box came up: the loop is skipped, the callback is still removed,
  // and kNotShown is returned.
  const int box = presenter.With([&](win::PresenterClient& c) { return c.Show("exception-box", request); });
  BoxEnd end = BoxEnd::kNotShown;
  while (box != 0) {
    if (const uint64_t now = g_report_changes; now != sent) {
      // Noted before the report is read, for the same reason as at the start. If the count went
      // from 5 to 8, one update carries all three changes.
      sent = now;
      Fields update;
      AddReportFields(e, update);
      presenter.With([&](win::PresenterClient& c) { return c.Update(box, update); });
    }
    // The wait ends after 100 ms even without an event, so a grown report is noticed soon while
    // the user does nothing.
    const Event ev = presenter.NextFor(box, 100);
    if (ev.kind == Event::Kind::kClosed && ev.dialog == 0) break;  // the presenter is gone
    if (ev.kind == Event::Kind::kTimeout) continue;
    if (ev.kind == Event::Kind::kChoice) {
      // The dialog opens the larger box by itself; here only the exception's settings are brought
      // in line with it.
      if (ev.choice == "show") {
        // The box comes back in full with the report open and nothing left to do by itself.
        e.SetAutoShowBugRep(true);
        e.SetAutoContinue(false);
        e.SetAutoRestart(0);
        e.SetAutoClose(0);
      } else if (on_action) {
        // Runs on this thread, so no update goes out until it returns. Changes made meanwhile are
        // counted and sent on the next turn.
        on_action(ev.choice);
      }
      continue;
    }
    // An end with any other word is not taken for a decision and counts as not shown.
    end = ev.choice == "continue" ? BoxEnd::kContinue
          : ev.choice == "restart" ? BoxEnd::kRestart
          : ev.choice == "close"   ? BoxEnd::kClose
                                   : BoxEnd::kNotShown;
    break;
  }
  e.RemoveReportCallback(&CountReportChange);
  return end;
}

BoxEnd ShowExceptionBox(win::PresenterClient& client, TIQEException& e, int mode,
                        const BoxActionHandler& on_action, const BoxClientOptions& options) {
  SharedPresenter presenter(client);
  return ShowExceptionBox(presenter, e, mode, on_action, options);
}

std::unique_ptr<win::PresenterClient> StartPresenter() {
  return win::PresenterClient::Start(win::PresenterClient::Options{});
}

INVBitmap TakeFailureScreenshot(const TIQEException& e) {
  if (!e.CreateScreenshot()) return nullptr;
  return CaptureScreen(e.ScrShotAppOnly());
}

// An empty function tests as false, which lets the receiver tell that there is no picture.
// Otherwise the writer captures the bitmap by value, since it is called after this function has
// returned.
std::function<bool(const std::string& path, int png_mode)> ScreenshotWriter(INVBitmap shot) {
  if (!shot) return {};
  return [shot](const std::string& path, int png_mode) {
    return shot->WritePngFile(base::FromUtf8(path), static_cast<uint8_t>(png_mode));
  };
}

}  // namespace vt::crash
