/*
 * Serves the "exception-box" dialog in the presenter: it turns the request's text fields back into
 * a BoxRequest, opens an ExceptionBox with it and reports what the user chose. Each session gets
 * its own BoxDialog, kept alive by the callbacks stored in the session. Actions of the box arrive
 * in Act, which sends on those that leave it open and ends the session for the others. Asking for
 * the report replaces the box with a fuller one within the same session, built from the copy of
 * the request that updates keep current.
 */
#include "crash/ui/exception_box_dialog.h"

#include <charconv>
#include <memory>
#include <vector>

#include "base/text.h"
#include "crash/ui/exception_box.h"
#include "platform/shell/open.h"

namespace vt::crash {
namespace {

using win::Fields;

std::u16string Text(const Fields& f, std::string_view name) { return base::FromUtf8(f.GetOr(name)); }
// Only the exact text "1" means yes; the fallback counts only when the field is absent.
bool Flag(const Fields& f, std::string_view name, bool fallback = false) {
  const auto v = f.Get(name);
  return v ? *v == "1" : fallback;
}
// from_chars does not throw and leaves n alone when it fails, so empty, non-numeric or too large
// text gives 0, while "12x" gives 12.
int Number(const Fields& f, std::string_view name) {
  const std::string_view v = f.GetOr(name);
  int n = 0;
  std::from_chars(v.data(), v.data() + v.size(), n);
  return n;
}

// Both lists end at the first missing number, so the sender must count from 0 without gaps: with
// header.0, header.1 and header.3 only two lines are read.
ReportParts Report(const Fields& f) {
  ReportParts r;
  for (int i = 0;; ++i) {
    const auto line = f.Get("header." + std::to_string(i));
    if (!line) break;
    const std::u16string text = base::FromUtf8(*line);
    const size_t tab = text.find(u'\t');
    // "OS", a tab and "Linux" become that pair; a line without a tab becomes a name with empty
    // contents.
    r.header.emplace_back(text.substr(0, tab), tab == std::u16string::npos ? u"" : text.substr(tab + 1));
  }
  for (int i = 0;; ++i) {
    const std::string key = "section." + std::to_string(i);
    const auto title = f.Get(key + ".title");
    // Only a missing title ends the list. A section without text is still taken.
    if (!title) break;
    r.sections.emplace_back(base::FromUtf8(*title), Text(f, key + ".text"));
  }
  return r;
}

BoxRequest Request(const Fields& f) {
  BoxRequest r;
  const int mode = Number(f, "mode");
  r.facts.mode = mode == 2 ? BoxMode::kMessageWithDetails : mode == 3 ? BoxMode::kMessage : BoxMode::kFull;
  // Both tables are indexed by button code, so their order must follow the kBtn constants.
  static constexpr std::string_view kVisible[] = {"SendBtnVis", "SaveBtnVis", "PrintBtnVis", "ShowBtnVis",
                                                  "ContinueBtnVis", "RestartBtnVis", "CloseBtnVis"};
  static constexpr std::string_view kCaptions[] = {"SendBtnTxt", "SaveBtnTxt", "PrintBtnTxt", "ShowBtnTxt",
                                                   "ContinueBtnTxt", "RestartBtnTxt", "CloseBtnTxt"};
  for (int b = 0; b < kBtnCount; ++b) {
    r.facts.visible_setting[b] = Flag(f, kVisible[b]);
    r.captions[b] = Text(f, kCaptions[b]);
  }
  // A message box uses the continue and show buttons as its OK and details buttons. This must
  // follow the loop, which has just filled in their usual captions.
  if (r.facts.mode != BoxMode::kFull) {
    r.captions[kBtnContinue] = Text(f, "OkBtnTxt");
    r.captions[kBtnShow] = Text(f, "DetailsBtnTxt");
  }
  r.facts.auto_show_bug_rep = Flag(f, "AutoShowBugRep");
  r.facts.auto_continue = Flag(f, "AutoContinue");
  r.facts.ugly_buttons = Flag(f, "UglyBtns");
  r.facts.auto_close = Flag(f, "auto_close");
  r.facts.auto_restart = Flag(f, "auto_restart");
  // The one flag that counts as yes when it is absent.
  r.facts.can_continue = Flag(f, "can_continue", true);
  r.facts.focused_button = Number(f, "FocusedBtn");
  r.auto_delay = Number(f, "AutoDelay");
  r.title = Text(f, "title");
  r.message = Text(f, "message");
  r.exception_message = Text(f, "exception_message");
  r.report = Report(f);
  r.bug_report = Text(f, "bug_report");
  return r;
}

// One dialog: the box on screen, and the boxes it replaced (hidden, kept until the end, since
// the presenter ends a dialog whose first window goes).
class BoxDialog : public std::enable_shared_from_this<BoxDialog> {
 public:
  BoxDialog(win::DialogSession& session) : session_(session), request_(Request(session.request())) {}

  void Open() {
    // The box is owned by this object and holds the handler, so a shared pointer in it would keep
    // both alive forever. weak_from_this works only once a shared_ptr owns the object, so Open
    // cannot be called from the constructor.
    auto self = weak_from_this();
    box_ = std::make_unique<ExceptionBox>(request_, [self](BoxAction a) {
      // The lock keeps the dialog alive until Act returns, even if the session drops its callbacks
      // meanwhile.
      if (auto d = self.lock()) d->Act(a);
    });
    // Runs for a replacement box as well, so the session follows the one on screen.
    session_.window = box_->Window();
  }

  bool PreTranslate(win::MSG& msg) { return box_ && box_->PreTranslate(msg); }

  void Update(const Fields& f) {
    // Stored as well as passed on, so that a box opened later by ShowAgain starts with the newest
    // report.
    request_.report = Report(f);
    request_.bug_report = Text(f, "bug_report");
    if (box_) box_->UpdateReport(request_.report, request_.bug_report);
  }

  // Hidden boxes still have their windows, so they are ended along with the shown one.
  void Dismiss() {
    for (auto& old : replaced_) old->DestroyBoxWindow();
    if (box_) box_->DestroyBoxWindow();
  }

 private:
  void Act(BoxAction a) {
    switch (a) {
      case BoxAction::kSend: return session_.Choose("send");
      case BoxAction::kSave: return session_.Choose("save");
      case BoxAction::kPrint: return session_.Choose("print");
      case BoxAction::kHelp: return session_.Choose("help");
      case BoxAction::kShowReport: return ShowAgain();
      case BoxAction::kContinue: return End("continue");
      case BoxAction::kRestart: return End("restart");
      case BoxAction::kClose: return End("close");
      case BoxAction::kOpenLink:
        // A click does nothing when the request has no acceptable address.
        if (const auto url = BoxLinkAddress(session_.request())) shell::ShellOpen(*url);
        return;
    }
  }

  void End(std::string_view choice) {
    session_.Close(choice);
    // This runs inside the box's own message handling, so the window is not destroyed here.
    // BoxProc takes the posted pair as the order to do so later.
    if (box_) win::PostMessage(box_->Window(), win::WM_NULL, 777, 777);
  }

  // The full box with the report open and no automatic action left.
  void ShowAgain() {
    if (request_.facts.mode == BoxMode::kMessage) return;
    session_.Choose("show");
    win::ShowWindow(box_->Window(), win::SW_HIDE);
    // The old box is still running the click that led here, so it is moved aside and not deleted.
    // The changes to request_ must come before Open, which builds the new box from it.
    replaced_.push_back(std::move(box_));
    request_.facts.mode = BoxMode::kFull;
    request_.facts.auto_show_bug_rep = true;
    request_.facts.auto_continue = false;
    request_.facts.auto_restart = false;
    request_.facts.auto_close = false;
    Open();
  }

  win::DialogSession& session_;
  BoxRequest request_;
  std::unique_ptr<ExceptionBox> box_;
  std::vector<std::unique_ptr<ExceptionBox>> replaced_;
};

}  // namespace

std::optional<std::string> BoxLinkAddress(const win::Fields& request) {
  const std::string_view url = request.GetOr("link_url");
  std::string lower(url.substr(0, 8));
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  // No blanks or control characters: the address goes to another program as one argument.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7F) return std::nullopt;
  for (std::string_view scheme : {"http://", "https://"}) {
    if (std::string_view(lower).starts_with(scheme) && url.size() > scheme.size() && url[scheme.size()] != '/')
      return std::string(url);
  }
  return std::nullopt;
}

void AddExceptionBoxDialog(win::DialogTable& dialogs) {
  dialogs["exception-box"] = [](win::DialogSession& session) {
    // The three callbacks each hold a share of the dialog, which in turn holds a reference to the
    // session, so the session has to outlive them.
    auto dialog = std::make_shared<BoxDialog>(session);
    dialog->Open();
    session.on_message = [dialog](win::MSG& msg) { return dialog->PreTranslate(msg); };
    session.on_update = [dialog](const Fields& f) { dialog->Update(f); };
    session.on_dismiss = [dialog] { dialog->Dismiss(); };
  };
}

}  // namespace vt::crash
