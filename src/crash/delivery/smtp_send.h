// One mail with attachments over SMTP: to the configured server (client mode), or straight to
// each recipient's mail exchanger (server mode, when no server is given).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crash/delivery/mail_connection.h"
#include "crash/delivery/send_progress.h"
#include "crash/delivery/smtp_client.h"

namespace vt::crash {

struct MailMessage {
  std::u16string sender, recipients, subject, body;
  std::vector<std::u16string> files, send_as;
};

struct SmtpAccount {
  std::string server;  // empty: server mode
  std::u16string account, password;
  uint16_t port = 0;
  bool ssl = false, tls = false;
  MailTrust trust;
  std::chrono::milliseconds step_time = kSmtpTimeout;
};

// Finds a recipient's mail exchanger in server mode; empty when there is none.
using MailServerFinder = std::string (*)(const std::string& address);

bool SendMailViaSmtp(const MailMessage& mail, const SmtpAccount& smtp, IProgressAlert& progress,
                     const SendProgressTexts& texts, MailServerFinder find_server = nullptr);

}  // namespace vt::crash
