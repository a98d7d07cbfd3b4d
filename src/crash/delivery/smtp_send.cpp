/*
 * Delivers one mail through TSmtp while moving the progress display along. SendMailViaSmtp opens
 * the attachments once, then either hands all recipients to the configured server in one session
 * or finds a server for each recipient and runs a session there. SendToServer is one such session,
 * and all sessions share the descriptors in files, which stay open until the end.
 */
#include "crash/delivery/smtp_send.h"

#include "base/text.h"
#include "crash/delivery/mail_address.h"
#include "crash/delivery/mail_mime.h"
#include "crash/delivery/smtp_client.h"

namespace vt::crash {
namespace {

bool SendToServer(const std::string& server, const MailMessage& mail,
                  std::u16string_view recipients, const SmtpAccount& smtp,
                  const OpenedAttachments& files, IProgressAlert& progress) {
  TSmtp client(server, smtp.port, smtp.ssl, smtp.tls, smtp.account, smtp.password, smtp.trust,
               smtp.step_time);
  progress.NextArea();
  const std::u16string_view sender = mail.sender.empty() ? recipients : mail.sender;
  bool ok = client.SendHeadAndText(sender, recipients, mail.subject, mail.body);
  progress.NextArea();
  for (size_t i = 0; ok && i < files.fds.size(); ++i) {
    if (files.fds[i] < 0) continue;
    const std::u16string& name = i < mail.send_as.size() ? mail.send_as[i] : mail.files[i];
    ok = client.SendAttachment(files.fds[i], files.sizes[i], &progress, name);
  }
  // After a failure FinishMail must not run: the destructor of TSmtp then closes without the final
  // dot, and the server drops the partial mail.
  return ok && client.FinishMail();
}

void AppendRecipientAreas(IProgressAlert& progress, const SendProgressTexts& texts,
                          const OpenedAttachments& files) {
  progress.AppendArea(texts.mx_lookup, 500);
  progress.AppendArea(texts.connect, 5000);
  progress.AppendArea(texts.send_mail, 100);
  for (size_t i = 0; i < files.fds.size(); ++i) {
    // An attachment weighs a sixteenth of its size in bytes, so 80000 bytes count 5000, as much as
    // connecting.
    if (files.fds[i] >= 0) progress.AppendArea(texts.send_attachment, int(files.sizes[i] >> 4));
  }
  progress.AppendArea(texts.finish, 1000);
}

}  // namespace

bool SendMailViaSmtp(const MailMessage& mail, const SmtpAccount& smtp, IProgressAlert& progress,
                     const SendProgressTexts& texts, MailServerFinder find_server) {
  const bool server_mode = smtp.server.empty();
  OpenedAttachments files;
  bool ok = false;
  if (OpenAttachmentFiles(progress, texts, mail.files, server_mode, true, files)) {
    if (!server_mode) {
      ok = SendToServer(smtp.server, mail, mail.recipients, smtp, files, progress);
    } else {
      std::u16string list = mail.recipients;
      const int count = CountMailAddresses(list);
      for (int i = 1; i < count; ++i) AppendRecipientAreas(progress, texts, files);
      SmtpAccount direct;  // port 25, no TLS, no login
      direct.step_time = smtp.step_time;
      for (int i = 0; i < count; ++i) {
        const std::u16string to = MailAddressAt(list, i);
        const std::string server = find_server ? find_server(AnsiText(to)) : std::string();
        progress.NextArea();
        // One delivered recipient is enough for success, and a failure does not keep the others
        // from being tried. Without a server for the address the recipient is skipped.
        if (!server.empty() && SendToServer(server, mail, to, direct, files, progress)) ok = true;
        progress.SelectArea(5 * (i + 1) + 1);
      }
    }
  }
  progress.Dismiss();
  // Reached also when opening the attachments failed.
  CloseAttachmentFiles(files);
  return ok;
}

}  // namespace vt::crash
