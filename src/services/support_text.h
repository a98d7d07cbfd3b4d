// The texts the support centre builds: feedback page addresses, the page parameters, the
// unread-message list read from the server's reply, and the values it puts into scripts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace vt::services {

// The feedback server's page `name`: ".../orvane_feedback/index.php?to=<name>".
base::String FeedbackPage(base::StringView name);

struct SupportIdentity {
  base::String Guid;
  int32_t ProductId = 0;
  base::String Version;
  base::String SystemInfo;
  bool Vip = false;
};

// "&guid=..&product_id=..&version=..&system_info=..&vip=0|1", each value percent-encoded.
base::String PageParameters(const SupportIdentity& identity);

// The ids of the unread messages in the server's reply: a JSON array whose objects each hold
// an integer "id" that fits 32 bits. Elements without one are skipped; a reply that is not
// strict JSON or not an array gives none.
std::vector<int32_t> ParseUnreadIds(std::string_view utf8_reply);

// The text as the inside of a JavaScript string literal in double or single quotes: quotes,
// backslashes, line breaks, control characters, "<", ">" and the two script line separators
// are escaped, so the value can never end the literal.
base::String JsStringText(base::StringView text);

// The UTF-8 text, up to its first zero byte, form-escaped: letters, digits and "!$'()*-.@_"
// stay, a blank becomes "+", every other byte "%XX" (upper-case hexadecimal).
std::string FormEscape(std::string_view utf8);

// The file name of a path (after its last "/") and its extension (from its last "." on, with
// the dot; empty when the name has none).
base::String FileNameOf(base::StringView path);
base::String FileExtOf(base::StringView path);

}  // namespace vt::services
