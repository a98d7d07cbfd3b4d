/*
 * Takes one finished report and offers it to the delivery channels in turn until one of them
 * answers with something other than 0. ReportSendSettingsOf first gathers the settings into one
 * struct, so that a send can run on another thread with its own copy. SendBugReportNow either
 * starts that thread, which calls it again, or goes straight to SendHere, which expands the mail
 * texts, prepares files in the temp folder and passes the result to RunChannels. Temporary and
 * saved files are cleaned up according to the channel result: the saved report file is deleted
 * after a 1, but kept after a failure or a cancel.
 */
#include "crash/delivery/report_send.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "base/text.h"
#include "crash/core/module_paths.h"
#include "crash/core/qe_attachments.h"
#include "crash/core/qe_fields.h"
#include "crash/core/qe_settings.h"
#include "crash/core/report_vars.h"
#include "crash/core/temp_folder.h"
#include "crash/core/thread_names.h"
#include "crash/delivery/bugzilla.h"
#include "crash/delivery/dns_mx.h"
#include "crash/delivery/fogbugz.h"
#include "crash/delivery/mail_address.h"
#include "crash/delivery/mail_client.h"
#include "crash/delivery/mail_mime.h"
#include "crash/delivery/mantis.h"
#include "crash/delivery/report_text.h"
#include "crash/delivery/win_http.h"

namespace vt::crash {
namespace {

namespace fs = std::filesystem;

fs::path FsPath(const std::u16string& p) {
  return fs::path(base::ToUtf8(p));
}

// The error_code overload does not throw; a path that cannot be examined counts as absent, as an
// empty one does.
bool Exists(const std::u16string& p) {
  std::error_code ec;
  return !p.empty() && fs::exists(FsPath(p), ec);
}

// Without a "/" rfind gives npos, and npos + 1 wraps to 0, so a bare name comes back whole.
std::u16string FileNameOf(const std::u16string& path) {
  return path.substr(path.rfind(u'/') + 1);
}

// A configured sender wins; otherwise one is made up from the first recipient. With neither the
// sender stays empty, and the HTTP form then has no MailFrom field.
std::u16string SenderOf(const ReportSendSettings& s) {
  if (!s.mail_from.empty()) return s.mail_from;
  std::u16string list = s.mail_addr;
  if (CountMailAddresses(list) == 0) return {};
  return u"qelExcept " + base::FromLatin1(EncodeMailAddress(MailAddressAt(list, 0), false));
}

// Replaces the variables in place. Exception values are searched for in the report text itself, so
// they agree with what is sent; a missing header or section gives an empty value.
void Expand(std::u16string& text, const std::string& report, const ReportSendSettings& s) {
  ReportVars vars = SystemReportVars(s.module_path, [] { return std::u16string(u"?"); });
  vars.except_class = base::FromUtf8(GetReportHeaderValue(report, "exception class"));
  vars.except_message = base::FromUtf8(GetReportHeaderValue(report, "exception message"));
  vars.error_details = base::FromUtf8(GetReportSection(report, "error details"));
  vars.bug_report = base::FromUtf8(report);
  ExpandReportVars(text, vars);
}

// `report_file` is the saved original, not the copy in the temp folder; `may_delete` tells
// SendHere whether that original may go after a successful send.
struct BugReportAttachment {
  std::u16string report_file;
  bool may_delete = false;
};

// The report as a file in the temp folder: a copy of the report file (with this report added
// unless it is there already), else the report alone.
BugReportAttachment AttachBugReport(const ReportSendRequest& request, const ReportSendSettings& s,
                                    TIQEAttachments& list) {
  BugReportAttachment out;
  out.report_file = s.bug_rep_file;
  // The fallback counts only when the main file is absent. If neither exists, the name still
  // serves to name the temp file.
  if (!Exists(out.report_file) && s.bug_rep_fallback.size()) out.report_file = s.bug_rep_fallback;
  std::u16string attach = s.temp_folder + FileNameOf(out.report_file);
  std::error_code ec;
  bool copied = false;
  if (s.attach_bug_rep_file && !s.temp_folder.empty() && Exists(out.report_file)) {
    // Overwriting replaces a leftover of the same name from an earlier send.
    copied = fs::copy_file(FsPath(out.report_file), FsPath(attach),
                           fs::copy_options::overwrite_existing, ec);
    out.may_delete = copied;
  }
  // A copy that already holds this report is complete. A copy without it gets it added, and with
  // no copy the file is written with this report alone.
  if (!(copied && request.already_auto_saved) && !s.temp_folder.empty()) {
    // Since the write below appends, a stale file left under this name would bring old reports
    // into the attachment.
    if (!copied) fs::remove(FsPath(attach), ec);
    ReportFileRules rules = s.rules;
    // Appending is forced on whatever the settings say, because the reports in the copy have to
    // stay.
    rules.append = true;
    if (!WriteReportFile(base::ToUtf8(attach), request.report, rules)) {
      const auto ticks =
          std::chrono::steady_clock::now().time_since_epoch() / std::chrono::milliseconds(1);
      // A second try under a name that is unlikely to be taken: ticks 123456 and "bug.txt" give
      // "123456bug.txt". If that fails too, the remains are removed so that the check below finds
      // nothing to attach.
      attach = s.temp_folder + base::FromUtf8(std::to_string(ticks)) + FileNameOf(out.report_file);
      if (!WriteReportFile(base::ToUtf8(attach), request.report, rules))
        fs::remove(FsPath(attach), ec);
    }
  }
  // The file on disk decides, not the steps before. When nothing gets attached, the original has
  // to be kept, as its content was not sent.
  if (!s.temp_folder.empty() && Exists(attach)) {
    list.Add(attach, s.bug_rep_send_as, s.bug_rep_zip, u"BugReport");
  } else {
    out.may_delete = false;
  }
  return out;
}

// Each channel runs only while `result` is 0, so both a success (1) and a cancel (2) stop the ones
// after it.
int RunChannels(const ReportSendRequest& request, const ReportSendSettings& s,
                ReportChannels& channels, const MailMessage& mail, const PreparedAttachments& files,
                const std::u16string& screenshot) {
  int result = 0;
  // Asked once for the HTTP and SMTP channels; the two channels after them do not depend on it.
  const bool online = IsOnline(!request.hidden);
  if (s.http && !s.http_server.empty() && online) {
    HttpReport http{request.report, mail.sender, s.add_fields, files};
    // The mail texts travel as ordinary form fields behind the configured ones; empty texts are
    // left out.
    const std::pair<std::u16string, std::u16string> mail_fields[] = {
        {u"MailFrom", mail.sender},
        {u"MailSubject", mail.subject},
        {u"MailBody", mail.body},
        {u"MailAddr", mail.recipients}};
    for (const auto& f : mail_fields) {
      if (!f.second.empty()) http.fields.push_back(f);
    }
    result = channels.Http(s, http);
  }
  // The choice between the SMTP modes goes by setting, not by outcome: with both switched on, the
  // client mode is not tried after the server mode.
  if (result == 0 && s.smtp_server_mode) {
    if (!mail.recipients.empty() && online) result = channels.SmtpServerMode(mail);
  } else if (result == 0 && s.smtp_client) {
    if (!mail.recipients.empty() && !s.smtp.server.empty() && online) {
      result = channels.SmtpClient(mail, s.smtp);
    }
  }
  // Closed before the remaining channels and the failure message, which may put up windows of
  // their own.
  channels.Progress().Dismiss();
  std::error_code ec;
  // The screenshot stays on disk only if the mail API is still to be tried, as the mail's file
  // list may refer to it.
  if (!screenshot.empty() && (result == 1 || !s.mapi)) fs::remove(FsPath(screenshot), ec);
  if (result == 0 && s.mapi) result = channels.Mapi(mail, request.hidden);
  if (result == 0 && s.mailto && !request.hidden) {
    // The whole report replaces the mail body here, since this channel is given no files. It needs
    // a user to finish the mail, so a hidden send skips it.
    result = channels.Mailto(mail.recipients, mail.subject, base::FromUtf8(request.report)) ? 1 : 0;
  }
  if (result == 0 && !request.hidden) channels.ShowFailure(s.send_fail_msg);
  return result;
}

int SendHere(const ReportSendRequest& request, const ReportSendSettings& s,
             ReportChannels& channels) {
  MailMessage mail;
  mail.subject = s.mail_subject;
  mail.body = s.mail_body;
  mail.recipients = s.mail_addr;
  mail.sender = SenderOf(s);
  // Only subject and body are expanded; recipients and sender go out as configured.
  Expand(mail.subject, request.report, s);
  Expand(mail.body, request.report, s);
  BugReportAttachment bug_report;
  std::u16string screenshot;
  PreparedAttachments files;
  // With the desktop mail program as the sole channel there is nothing to carry files, so none are
  // prepared.
  if (s.http || s.smtp_server_mode || s.smtp_client || s.mapi) {
    auto list = CreateQEAttachments();
    if (s.attach_bug_rep) bug_report = AttachBugReport(request, s, *list);
    if (request.write_screenshot && !s.temp_folder.empty()) {
      const std::u16string path = s.temp_folder + u"screenShot.png";
      if (request.write_screenshot(base::ToUtf8(path), PngModeForDepth(s.scr_shot_depth))) {
        // Remembered only after a successful write, so RunChannels has no path to delete when no
        // screenshot was made.
        screenshot = path;
        list->Add(path, s.scr_shot_send_as, s.scr_shot_zip, u"ScreenShot");
      }
    }
    AttachmentItem item;
    for (int i = 0; s.add_attachs && s.add_attachs->GetItem(i, item); ++i) {
      list->Add(item.source_file, item.send_as_name, item.zip_name, item.field_name);
    }
    files = PrepareReportAttachments(list.get(), s.temp_folder);
    // Follows the preparation because the areas depend on whether the list holds anything.
    ChannelSwitches on{s.smtp_server_mode, s.smtp_client, s.http};
    AppendPlaceholderAreas(channels.Progress(), s.texts, on, list->ItemCount() > 0);
    mail.files = files.files;
    mail.send_as = files.send_as;
  }
  const int result = RunChannels(request, s, channels, mail, files, screenshot);
  // A cancelled send (2) or a report that went out without a copy of the file leaves the saved
  // file in place.
  if (result == 1 && bug_report.may_delete && s.del_bug_rep_file) {
    std::error_code ec;
    fs::remove(FsPath(bug_report.report_file), ec);
  }
  return result;
}

// Title and description are expanded here because only the trackers use them. The values are given
// by position, so their order has to match TrackerCase.
TrackerCase TrackerCaseOf(const ReportSendSettings& s, const HttpReport& report,
                          const std::vector<FormFile>& files) {
  auto header = [&](const char* name) {
    return base::FromUtf8(GetReportHeaderValue(report.report, name));
  };
  std::u16string title = s.tracker_title, description = s.tracker_description;
  Expand(title, report.report, s);
  Expand(description, report.report, s);
  return TrackerCase{s.tracker_account,
                     s.tracker_password,
                     s.tracker_project,
                     s.tracker_area,
                     s.tracker_assign_to,
                     title,
                     description,
                     report.sender,
                     header("computer name"),
                     header("operating system"),
                     header("version"),
                     header("callstack crc"),
                     files};
}

class DefaultChannels : public ReportChannels {
 public:
  DefaultChannels(const SendProgressTexts& texts, std::shared_ptr<IProgressAlert> progress,
                  FailureBox failure_box)
      : texts_(texts),
        progress_(progress ? std::move(progress) : std::make_shared<NullProgressAlert>()),
        failure_box_(std::move(failure_box)) {}
  int Http(const ReportSendSettings& s, const HttpReport& report) override {
    // Answers 0 before any connection is set up, which lets RunChannels go on to mail.
    if (!s.http_upload && !s.fogbugz && !s.bugzilla && !s.mantis) return 0;
    HttpOptions options;
    options.server = base::ToUtf8(s.http_server);
    options.port = s.http_port;
    options.ssl = s.http_ssl;
    options.account = base::ToUtf8(s.http_account);
    options.password = base::ToUtf8(s.http_password);
    options.progress = progress_.get();
    TWinHttp http(options);
    std::vector<FormFile> files;
    // `files`, `fields` and `send_as` are parallel lists: one index describes one file in all
    // three.
    for (size_t i = 0; i < report.files.files.size(); ++i) {
      files.push_back({base::ToUtf8(report.files.fields[i]), base::ToUtf8(report.files.send_as[i]),
                       base::ToUtf8(report.files.files[i])});
    }
    if (s.fogbugz) return CreateFogBugzCase(http, TrackerCaseOf(s, report, files)) ? 1 : 0;
    if (s.bugzilla) return CreateBugzillaBug(http, TrackerCaseOf(s, report, files)) ? 1 : 0;
    if (s.mantis) return CreateMantisIssue(http, TrackerCaseOf(s, report, files)) ? 1 : 0;
    std::string reply;
    return http.PostForm(http.Url().empty() ? "/" : http.Url(), report.sender, report.fields, files,
                         reply)
               ? 1
               : 0;
  }
  bool SmtpServerMode(const MailMessage& mail) override {
    // The account is left empty; the callback looks up the mail server for the recipient it is
    // given instead.
    return SendMailViaSmtp(mail, SmtpAccount{}, *progress_, texts_, [](const std::string& to) {
      return FindMailServer(to, GetDnsServers());
    });
  }
  bool SmtpClient(const MailMessage& mail, const SmtpAccount& smtp) override {
    return SendMailViaSmtp(mail, smtp, *progress_, texts_);
  }
  // 0 makes RunChannels carry on with the desktop mail program.
  int Mapi(const MailMessage&, bool) override { return 0; }
  bool Mailto(const std::u16string& r, const std::u16string& s, const std::u16string& b) override {
    return SendMailViaMailto(r, s, b);
  }
  void ShowFailure(const std::u16string& text) override {
    if (failure_box_) {
      failure_box_(text);
    } else {
      std::fprintf(stderr, "%s\n", base::ToUtf8(text).c_str());
    }
  }
  IProgressAlert& Progress() override { return *progress_; }

 private:
  SendProgressTexts texts_;
  std::shared_ptr<IProgressAlert> progress_;
  FailureBox failure_box_;
};

}  // namespace

// Any value not listed, 0 included, gives mode 0; 102400, for example, gives 3.
int PngModeForDepth(int depth) {
  switch (depth) {
    case 4:
      return 1;
    case 51200:
      return 2;
    case 102400:
      return 3;
    case 204800:
      return 4;
    case 307200:
      return 5;
    default:
      return 0;
  }
}

std::shared_ptr<ReportChannels> DefaultReportChannels(const SendProgressTexts& texts,
                                                      std::shared_ptr<IProgressAlert> progress,
                                                      FailureBox failure_box) {
  return std::make_shared<DefaultChannels>(texts, std::move(progress), std::move(failure_box));
}

ReportSendSettings ReportSendSettingsOf(TIQESettings& t) {
  ReportSendSettings s;
  s.mail_subject = t.MailSubj();
  s.mail_body = t.MailBody();
  s.mail_addr = t.MailAddr();
  s.mail_from = t.MailFrom();
  // `http` opens the channel for any of the four switches, while `http_upload` needs all trackers
  // off: upload and Mantis both on give `http` true, `http_upload` false.
  s.http = t.FogBugz() || t.BugZilla() || t.Mantis() || t.UploadViaHttp();
  s.fogbugz = t.FogBugz();
  s.bugzilla = t.BugZilla();
  s.mantis = t.Mantis();
  s.http_upload = t.UploadViaHttp() && !t.FogBugz() && !t.BugZilla() && !t.Mantis();
  s.tracker_account = t.BugTrAccount();
  s.tracker_password = t.BugTrPassword();
  s.tracker_project = t.BugTrProject();
  s.tracker_area = t.BugTrArea();
  s.tracker_assign_to = t.BugTrAssignTo();
  s.tracker_title = t.BugTrTitle();
  s.tracker_description = t.BugTrDescr();
  s.http_server = base::FromUtf8(t.HttpServer());
  // The upload script's address keeps its trailing "/"; a tracker's base address loses it.
  if (!t.UploadViaHttp() && s.http_server.ends_with(u'/')) s.http_server.pop_back();
  s.http_port = static_cast<uint16_t>(t.HttpPort());
  s.http_ssl = t.HttpSsl();
  s.http_account = t.HttpAccount();
  s.http_password = t.HttpPassword();
  if (auto fields = t.AddFields()) {
    for (int i = 0; i < fields->ItemCount(); ++i) {
      const std::u16string name = fields->Items(i);
      s.add_fields.emplace_back(name, fields->Contents(name));
    }
  }
  s.smtp_server_mode = t.MailAsSmtpServer();
  s.smtp_client = t.MailAsSmtpClient();
  s.mapi = t.MailViaMapi();
  s.mailto = t.MailViaMailto();
  s.smtp.server = t.SmtpServer();
  s.smtp.port = static_cast<uint16_t>(t.SmtpPort());
  s.smtp.ssl = t.SmtpSsl();
  s.smtp.tls = t.SmtpTls();
  s.smtp.account = t.SmtpAccount();
  s.smtp.password = t.SmtpPassword();
  s.attach_bug_rep = t.AttachBugRep();
  s.attach_bug_rep_file = t.AttachBugRepFile();
  s.del_bug_rep_file = t.DelBugRepFile();
  s.bug_rep_file = ReportFilePath(t);
  // A name containing "/" states its place, so it gets no second one.
  if (t.BugRepFile().find(u'/') == std::u16string::npos)
    s.bug_rep_fallback = FallbackReportFilePath(t);
  s.bug_rep_send_as = t.BugRepSendAs();
  s.bug_rep_zip = t.BugRepZip();
  s.scr_shot_send_as = t.ScrShotSendAs();
  s.scr_shot_zip = t.ScrShotZip();
  s.scr_shot_depth = t.ScrShotDepth();
  s.rules = ReportFileRulesOf(t);
  s.send_fail_msg = t.SendFailMsg();
  // Filled by position, in the member order of SendProgressTexts.
  s.texts = {t.PrepAttMsg(),  t.MxLookMsg(),  t.ConnMsg(),
             t.SendMailMsg(), t.SendAttMsg(), t.SendFinalMsg()};
  // The list is shared, not copied, unlike the plain values above.
  s.add_attachs = t.AddAttachs();
  s.module_path = GetModulePath(0);
  s.temp_folder = GetQelTempFolder();
  return s;
}

int SendBugReportNow(const ReportSendRequest& request, const ReportSendSettings& settings,
                     std::shared_ptr<ReportChannels> channels, std::thread* thread,
                     bool on_send_thread) {
  // Leaves the caller with an empty thread on every path that starts none. The object passed in
  // must not be joinable, since assigning to a joinable std::thread ends the program.
  if (thread) *thread = std::thread();
  if (request.report.empty()) return 0;
  // The copied request still has `background` set; `on_send_thread` is what stops the second call
  // from starting yet another thread.
  if (request.background && !on_send_thread) {
    // Everything is captured by value, as the caller's objects may be gone while the thread runs.
    // The inner result is dropped, so a failure shows only through ShowFailure.
    std::thread sender([request, settings, channels] {
      const ScopedThreadName name(u"qelExcept - SendThread");
      SendBugReportNow(request, settings, channels, nullptr, true);
    });
    if (thread) {
      *thread = std::move(sender);
    } else {
      sender.detach();
    }
    return 1;
  }
  return SendHere(request, settings, *channels);
}

}  // namespace vt::crash
