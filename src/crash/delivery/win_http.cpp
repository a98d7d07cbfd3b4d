/*
 * Talks HTTP to one server through libcurl and picks values out of the replies. The constructor
 * splits the server setting into host and path; PostXml, Get and PostForm then prepare headers and
 * body and leave the transfer to Perform, which sets up a new curl handle for each request and
 * sorts the outcome into success, redirect or error. Form bodies are built whole in memory, and
 * FormLength has to agree with their layout. The free functions at the end decode entities, look
 * up a value by a path of tags and match a value against a list.
 */
#include "crash/delivery/win_http.h"

#include <curl/curl.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/text.h"
#include "crash/core/base64.h"
#include "crash/core/qel_strings.h"
#include "crash/delivery/mail_address.h"
#include "crash/delivery/tracker_xml.h"
#include "platform/shell/open.h"

namespace vt::crash {
namespace {

constexpr std::string_view kBoundary = "qelExcept_form_boundary_5f3a9c";

// No reply of a server this client talks to comes near this; a longer one is cut off as a
// failure rather than filling the memory of a crashed program.
constexpr size_t kMaxReply = 16u << 20;

// Returning 0 for a non-empty block makes curl abort the transfer, and Perform then reports
// failure. The size is tested before the append, so the reply never grows past the limit.
size_t Collect(char* data, size_t size, size_t n, void* out) {
  auto* reply = static_cast<std::string*>(out);
  if (reply->size() + size * n > kMaxReply) return 0;
  reply->append(data, size * n);
  return size * n;
}

// total is 0 while curl does not know the upload size, so the test also prevents a division by
// zero. 300 of 1200 bytes sent gives 250; the return value 0 lets the transfer go on.
int Progress(void* alert, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent) {
  if (alert && total > 0) static_cast<IProgressAlert*>(alert)->MoveTo(int(sent * 1000 / total));
  return 0;
}

std::string FormName(std::u16string_view name) {
  if (NeedsWideText(name)) return "=?UTF-8?B?" + Base64EncodeStr(base::ToUtf8(name)) + "?=";
  return AnsiText(name);
}

bool IsWebAddress(std::string_view url) {
  return url.starts_with("http://") || url.starts_with("https://");
}

}  // namespace

// "host/bugs/api" gives host_ "host" and url_ "/bugs/api"; without a slash url_ is empty. A scheme
// in front is dropped, since options_.ssl alone chooses it in Perform.
TWinHttp::TWinHttp(HttpOptions options) : options_(std::move(options)) {
  std::string s = options_.server;
  const size_t scheme = s.find("://");
  if (scheme != std::string::npos) s.erase(0, scheme + 3);
  const size_t slash = s.find('/');
  host_ = s.substr(0, slash);
  url_ = slash == std::string::npos ? std::string() : s.substr(slash);
  // A function-local static runs the global setup once per process, even when several threads
  // create the first objects together.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
}

// A null body makes this a GET, otherwise a POST. True means status 200 or one of the three
// redirects handled below, the latter with an empty reply; false leaves a curl code or an HTTP
// status in last_error_.
bool TWinHttp::Perform(const std::string& path, const std::string* body,
                       const std::vector<std::string>& headers, std::string& reply, bool decode) {
  reply.clear();
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  const std::string url = std::string(options_.ssl ? "https://" : "http://") + host_ + ":" +
                          std::to_string(options_.port) + path;
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "qelExcept/4.0");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.deadline.count()));
  // Together with the next option this ends a transfer that stays below one byte per second for
  // the idle time. Both counts are passed on unscaled, so deadline has to count milliseconds and
  // idle seconds.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options_.idle.count()));
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  if (!options_.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options_.ca_file.c_str());
  if (!options_.account.empty() || !options_.password.empty()) {
    // Any scheme the server names, answered once after its 401.
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    curl_easy_setopt(curl, CURLOPT_USERNAME, options_.account.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, options_.password.c_str());
  }
  if (body) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // curl keeps only the pointer, so body has to live until the transfer is over. The size is
    // given separately because attached files may contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, options_.progress);
  }
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  char* location = nullptr;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
  // Copied before the cleanup, because the text behind location belongs to the curl handle.
  const std::string redirect = location ? location : "";
  curl_easy_cleanup(curl);
  curl_slist_free_all(list);
  if (rc != CURLE_OK) {
    last_error_ = rc;
    last_error_text_ = curl_easy_strerror(rc);
    return false;
  }
  // curl does not follow redirects unless told to, so the target is opened for the user instead.
  // The check by IsWebAddress keeps any target that is not http or https from reaching the opener.
  if (status == 301 || status == 302 || status == 303) {
    if (!options_.ignore_redirect && IsWebAddress(redirect)) {
      if (options_.open_address) {
        options_.open_address(redirect);
      } else {
        shell::ShellOpen(redirect);
      }
    }
    reply.clear();
    return true;
  }
  if (status != 200) {
    last_error_ = status;
    last_error_text_ = "HTTP status " + std::to_string(status);
    return false;
  }
  if (decode) reply = DecodeXmlEntities(reply);
  return true;
}

// Decoding is turned off so that values are decoded one by one as they are taken out. Decoding the
// whole reply first would turn escaped brackets inside a value into tags.
bool TWinHttp::PostXml(const std::string& path, const std::string& body,
                       const std::vector<std::string>& extra_headers, std::string& reply) {
  std::vector<std::string> headers = {"Content-Type: text/xml"};
  headers.insert(headers.end(), extra_headers.begin(), extra_headers.end());
  return Perform(path, &body, headers, reply, false);
}

bool TWinHttp::Get(const std::string& path, std::string& reply) {
  return Perform(path, nullptr, {}, reply);
}

// Each part begins with the line end that closes the one before it, so values need none of their
// own. Name and value choose their encoding separately.
std::string TWinHttp::FormFieldsText(
    const std::vector<std::pair<std::u16string, std::u16string>>& fields) {
  std::string text;
  for (const auto& [name, value] : fields) {
    const bool wide = NeedsWideText(value);
    text += "\r\n--" + std::string(kBoundary) + "\r\nContent-Disposition: form-data; name=\"" +
            FormName(name) + "\"\r\nContent-Type: text/plain; charset=\"" +
            (wide ? "utf-8" : "iso-8859-1") +
            "\"\r\nContent-Transfer-Encoding: " + (wide ? "base64" : "8bit") + "\r\n\r\n" +
            (wide ? Base64EncodeStr(base::ToUtf8(value)) : AnsiText(value));
  }
  return text;
}

// The constants count the fixed characters that PostForm writes and must change with them. For a
// file they are 4 before the boundary, 40 up to the field name, 13 up to the file name and 45 up
// to the bytes, 102 in all; the closing boundary adds 8. sizes must run parallel to files.
uint64_t TWinHttp::FormLength(const std::string& fields_text, const std::vector<FormFile>& files,
                              const std::vector<uint64_t>& sizes) {
  uint64_t length = fields_text.size() + kBoundary.size() + 8;
  for (size_t i = 0; i < files.size(); ++i) {
    length += 102 + kBoundary.size() + FormName(base::FromUtf8(files[i].field)).size() +
              FormName(base::FromUtf8(files[i].name)).size() + sizes[i];
  }
  return length;
}

// A file that cannot be opened is left out and the rest of the form is still posted.
bool TWinHttp::PostForm(const std::string& path, std::u16string_view sender,
                        const std::vector<std::pair<std::u16string, std::u16string>>& fields,
                        const std::vector<FormFile>& files, std::string& reply) {
  const std::string fields_text = FormFieldsText(fields);
  std::string body = fields_text;
  std::vector<uint64_t> sizes;
  for (const auto& f : files) {
    std::ifstream in(f.path, std::ios::binary);
    if (!in) continue;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    sizes.push_back(bytes.size());
    body += "\r\n--" + std::string(kBoundary) + "\r\nContent-Disposition: form-data; name=\"" +
            FormName(base::FromUtf8(f.field)) + "\"; filename=\"" +
            FormName(base::FromUtf8(f.name)) +
            "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes;
  }
  body += "\r\n--" + std::string(kBoundary) + "--\r\n";
  std::vector<std::string> headers = {"Content-Type: multipart/form-data; boundary=" +
                                      std::string(kBoundary)};
  if (!sender.empty()) headers.push_back("From: " + EncodeMailAddress(sender, false));
  return Perform(path, &body, headers, reply);
}

// Goes through the text once and never looks at its own output again, so "&amp;lt;" becomes "&lt;"
// and not a bracket. Numeric references and unknown entities are copied unchanged.
std::string DecodeXmlEntities(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&quot;", '"'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, c] : kEntities) {
        if (text.substr(i).starts_with(entity)) {
          out.push_back(c);
          i += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out.push_back(text[i++]);
  }
  return out;
}

// Follows the tags of path, separated by bars, from left to right, each searched behind the one
// before. Only the order in the text counts, not real nesting. A missing tag or end tag gives an
// empty result.
std::string FindXmlValue(std::string_view xml, std::string_view path) {
  size_t pos = 0;
  std::string_view tag;
  while (!path.empty()) {
    const size_t bar = path.find('|');
    tag = path.substr(0, bar);
    path = bar == std::string_view::npos ? std::string_view() : path.substr(bar + 1);
    const std::string open(tag.substr(0, tag.size() - (tag.ends_with(">") ? 1 : 0)));
    size_t at = xml.find(open, pos);
    // The character after the match must end the tag name, so a search for "id" passes over "idx".
    while (at != std::string_view::npos && at + open.size() < xml.size() &&
           xml[at + open.size()] != '>' && xml[at + open.size()] != ' ') {
      at = xml.find(open, at + 1);
    }
    if (at == std::string_view::npos) return {};
    const size_t close = xml.find('>', at);
    if (close == std::string_view::npos) return {};
    pos = close + 1;
  }
  const std::string name(tag.substr(1, tag.find_first_of(" >") - 1));
  const size_t end = xml.find("</" + name + ">", pos);
  if (end == std::string_view::npos) return {};
  return XmlRawText(xml.substr(pos, end - pos));
}

bool MatchListValue(std::u16string& value, const std::vector<std::u16string>& list,
                    const std::vector<std::u16string>* parallel) {
  // parallel is used only if it has the same length as list, since the index found in one is
  // applied to the other. With the list "Task", "Bug" and the parallel "1", "2", the value "Bug"
  // becomes "2"; an unknown value becomes "1" and the result is false.
  const auto& out = parallel && parallel->size() == list.size() ? *parallel : list;
  for (size_t i = 0; i < list.size(); ++i) {
    if (EqualsNoCaseW(value, list[i])) {
      value = out[i];
      return true;
    }
  }
  value = out.empty() ? std::u16string() : out.front();
  return false;
}

}  // namespace vt::crash
