// The desktop's mail program: a "mailto:" link handed to xdg-email, run as the desktop user.
#pragma once

#include <string>

namespace vt::crash {

// "mailto:" + recipients + "?subject=" + subject + "&body=" + body, each part as UTF-8 with
// every byte but ".", "@", digits and letters escaped as "%XX".
std::string MailtoLink(const std::u16string& recipients, const std::u16string& subject,
                       const std::u16string& body);
// Cut to at most `limit` characters without cutting an escape in half.
std::string CutMailtoLink(std::string link, size_t limit);
// True when the mail program was started.
bool SendMailViaMailto(const std::u16string& recipients, const std::u16string& subject,
                       const std::u16string& body);

}  // namespace vt::crash
