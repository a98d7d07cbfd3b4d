#include "services/support_text.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "base/file_uri.h"
#include "platform/net/form_encoding.h"
#include "services/server_addresses.h"

namespace vt::services {

base::String FeedbackPage(base::StringView name) {
  return FeedbackServerUrl(u"/orvane_feedback/index.php?to=" + base::String(name));
}

namespace {

base::String Encoded(base::StringView value) {
  return base::FromUtf8(base::PercentEncoded(base::ToUtf8(value), "-_.~"));
}

}  // namespace

base::String PageParameters(const SupportIdentity& id) {
  return u"&guid=" + Encoded(id.Guid) + u"&product_id=" + base::IntToStr(id.ProductId) +
         u"&version=" + Encoded(id.Version) + u"&system_info=" + Encoded(id.SystemInfo) + u"&vip=" +
         (id.Vip ? u"1" : u"0");
}

std::vector<int32_t> ParseUnreadIds(std::string_view utf8_reply) {
  std::vector<int32_t> ids;
  if (utf8_reply.empty()) return ids;
  nlohmann::json reply = nlohmann::json::parse(utf8_reply, nullptr, false);
  if (reply.is_discarded() || !reply.is_array()) return ids;
  for (const nlohmann::json& element : reply) {
    if (!element.is_object()) continue;
    auto id = element.find("id");
    if (id == element.end() || !id->is_number_integer()) continue;
    if (id->is_number_unsigned()) {
      uint64_t v = id->get<uint64_t>();
      if (v <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        ids.push_back(static_cast<int32_t>(v));
      continue;
    }
    int64_t v = id->get<int64_t>();
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
      ids.push_back(static_cast<int32_t>(v));
  }
  return ids;
}

base::String JsStringText(base::StringView text) {
  base::String out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'\\':
        out += u"\\\\";
        break;
      case u'"':
        out += u"\\\"";
        break;
      case u'\'':
        out += u"\\'";
        break;
      case u'\n':
        out += u"\\n";
        break;
      case u'\r':
        out += u"\\r";
        break;
      default:
        if (c < 0x20 || c == u'<' || c == u'>' || c == 0x2028 || c == 0x2029 || c == 0x7F) {
          out += u"\\u" + base::IntToHex(c, 4);
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string FormEscape(std::string_view utf8) {
  return net::FormUrlEncode(utf8.substr(0, utf8.find('\0')), "!$'()*-.@_");
}

base::String FileNameOf(base::StringView path) {
  size_t slash = path.rfind(u'/');
  return base::String(slash == base::StringView::npos ? path : path.substr(slash + 1));
}

base::String FileExtOf(base::StringView path) {
  base::String name = FileNameOf(path);
  size_t dot = name.rfind(u'.');
  return dot == base::String::npos ? base::String() : name.substr(dot);
}

}  // namespace vt::services
