/*
 * Puts recipients, subject and body into one mailto: link and starts xdg-email with it. Each part
 * is escaped before the whole link is cut, so the limit counts escaped characters and the end of
 * the body is lost first.
 */
#include "crash/delivery/mail_client.h"

#include "base/text.h"
#include "crash/delivery/mail_address.h"
#include "platform/shell/spawn.h"

namespace vt::crash {
namespace {

// Longer command lines are refused by some systems' mail programs; the old limit holds.
constexpr size_t kMaxLink = 32766;

std::string Escaped(const std::u16string& text) {
  return EscapeBytes(base::ToUtf8(text), MailtoEscapes(), '%');
}

}  // namespace

std::string MailtoLink(const std::u16string& recipients, const std::u16string& subject,
                       const std::u16string& body) {
  // Works on a copy because CountMailAddresses normalises in place.
  std::u16string list = recipients;
  CountMailAddresses(list);
  return "mailto:" + Escaped(list) + "?subject=" + Escaped(subject) + "&body=" + Escaped(body);
}

std::string CutMailtoLink(std::string link, size_t limit) {
  if (link.size() <= limit) return link;
  size_t cut = limit;
  // For "mailto:a%20b", limits 9 and 10 both fall inside "%20" and cut to 8; limit 11 keeps it
  // whole.
  if (link[limit - 1] == '%')
    cut = limit - 1;
  else if (limit >= 2 && link[limit - 2] == '%')
    cut = limit - 2;
  link.resize(cut);
  return link;
}

bool SendMailViaMailto(const std::u16string& recipients, const std::u16string& subject,
                       const std::u16string& body) {
  const auto user = shell::FindDesktopUser();
  if (!user) return false;
  const std::string link = CutMailtoLink(MailtoLink(recipients, subject, body), kMaxLink);
  return shell::Spawn(shell::DesktopCommand(*user, {"xdg-email", link}));
}

}  // namespace vt::crash
