// Sending a bug report: the attachments (the report file, the screenshot, the settings' own
// attachments), then the channels in a fixed order until one succeeds: HTTP, SMTP to the
// recipients' mail exchangers, SMTP through the configured server, the system's mail API, the
// desktop's mail program. Optionally on a thread of its own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "crash/delivery/report_attachments.h"
#include "crash/delivery/report_file.h"
#include "crash/delivery/send_progress.h"
#include "crash/delivery/smtp_send.h"

namespace vt::crash {

class TIQESettings;
class TIQEAttachments;

// What a send reads from the settings, taken once.
struct ReportSendSettings {
  std::u16string mail_subject, mail_body, mail_addr, mail_from;
  bool http = false;         // FogBugz, BugZilla, Mantis or UploadViaHttp
  bool http_upload = false;  // UploadViaHttp alone: the form goes to the server's script
  std::u16string http_server;
  uint16_t http_port = 80;
  bool http_ssl = false;
  std::u16string http_account, http_password;
  std::vector<std::pair<std::u16string, std::u16string>> add_fields;  // AddFields
  bool fogbugz = false, bugzilla = false, mantis = false;  // the first that is on is used
  std::u16string tracker_account, tracker_password, tracker_project, tracker_area,
      tracker_assign_to, tracker_title, tracker_description;  // BugTr...
  bool smtp_server_mode = false, smtp_client = false, mapi = false, mailto = false;
  SmtpAccount smtp;
  bool attach_bug_rep = false, attach_bug_rep_file = false, del_bug_rep_file = false;
  std::u16string bug_rep_file, bug_rep_fallback;  // absolute paths
  std::u16string bug_rep_send_as, bug_rep_zip, scr_shot_send_as, scr_shot_zip;
  int scr_shot_depth = 0;
  ReportFileRules rules;
  std::u16string send_fail_msg;
  SendProgressTexts texts;
  std::shared_ptr<TIQEAttachments> add_attachs;
  std::u16string module_path;
  std::u16string temp_folder;  // with a trailing "/"; empty: none
};
ReportSendSettings ReportSendSettingsOf(TIQESettings& settings);

// What the HTTP channel sends: the form fields (AddFields with the mail texts) and the files.
struct HttpReport {
  std::string report;
  std::u16string sender;
  std::vector<std::pair<std::u16string, std::u16string>> fields;
  PreparedAttachments files;
};

// The channels; the real ones are DefaultReportChannels, tests put their own in place.
class ReportChannels {
 public:
  virtual ~ReportChannels() = default;
  // 0 failed, 1 sent.
  virtual int Http(const ReportSendSettings& settings, const HttpReport& report) = 0;
  virtual bool SmtpServerMode(const MailMessage& mail) = 0;
  virtual bool SmtpClient(const MailMessage& mail, const SmtpAccount& smtp) = 0;
  // 0 failed, 1 sent, 2 cancelled by the user.
  virtual int Mapi(const MailMessage& mail, bool hidden) = 0;
  virtual bool Mailto(const std::u16string& recipients, const std::u16string& subject,
                      const std::u16string& body) = 0;
  virtual void ShowFailure(const std::u16string& text) = 0;
  virtual IProgressAlert& Progress() = 0;
};

// Tells the user that a send failed, in a box of the presentation's; it returns once the user
// has seen it.
using FailureBox = std::function<void(const std::u16string& text)>;

// HTTP files the report with the tracker that is switched on, else sends the form to the
// server's upload script; the system mail API is not available; SMTP sends for real; the mail
// program is started through xdg-email as the desktop user. `progress` shows the send's
// progress (null: nothing is shown); `failure_box` tells a failure (empty: the failure text goes
// to standard error, the console where no box can be shown).
std::shared_ptr<ReportChannels> DefaultReportChannels(
    const SendProgressTexts& texts, std::shared_ptr<IProgressAlert> progress = nullptr,
    FailureBox failure_box = {});

// The PNG mode for the ScrShotDepth setting.
int PngModeForDepth(int depth);

struct ReportSendRequest {
  std::string report;
  // Writes the screenshot as PNG in the given mode; empty when there is none.
  std::function<bool(const std::string& path, int png_mode)> write_screenshot;
  bool already_auto_saved = false;  // this report is in the report file already
  bool background = false, hidden = false;
};

// 0 failed, 1 sent (or handed to the send thread), 2 cancelled. With `background` the send runs
// on a new thread, handed to `thread` (detached when none is given).
int SendBugReportNow(const ReportSendRequest& request, const ReportSendSettings& settings,
                     std::shared_ptr<ReportChannels> channels, std::thread* thread = nullptr,
                     bool on_send_thread = false);

}  // namespace vt::crash
