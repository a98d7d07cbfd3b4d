// The passwords of the settings are stored enciphered: Base64 of a block enciphered first with
// the account name (UTF-8) and then with the server name (8-bit) as keys.
#pragma once

#include <string>
#include <string_view>

namespace vt::crash {

// Each stored password with the account and server settings that key it.
struct SettingsPasswordKeys {
  const char* password;
  const char* account;
  const char* server;
};
inline constexpr SettingsPasswordKeys kSettingsPasswords[] = {
    {"SmtpPassword", "SmtpAccount", "SmtpServer"},
    {"HttpPassword", "HttpAccount", "HttpServer"},
    {"BugTrPassword", "BugTrAccount", "HttpServer"},
};

// The clear text of a stored password; empty when the stored value is empty or does not
// decipher (bad Base64, an empty server or account, padding that does not check out).
std::u16string DecipherSettingsPassword(std::string_view stored, std::string_view server,
                                        std::string_view account_utf8);

// The stored form of `password` (UTF-8), as the settings tool writes it. Server and account
// must not be empty.
std::string EncipherSettingsPassword(std::string_view password_utf8, std::string_view server,
                                     std::string_view account_utf8);

}  // namespace vt::crash
