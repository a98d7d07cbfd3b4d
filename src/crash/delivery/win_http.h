// The reporter's HTTP client (libcurl): requests to one server, a multipart form upload with the
// report's fields and files, and the reply rules: 200 is success; a redirect is success and its
// address is opened in the desktop user's browser when it is an http or https address; 401 is
// answered once with the account; anything else fails. Proxies come from the environment;
// certificates are verified. A reply is read up to 16 MiB, and every exchange ends by its
// deadline and when nothing arrives for the idle time: a crashed program is never held by a
// server that talks too much or too slowly.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "crash/delivery/send_progress.h"

namespace vt::crash {

struct HttpOptions {
  std::string server;  // "[scheme://]host[/path]"
  uint16_t port = 80;
  bool ssl = false;
  std::string account, password;  // server authentication
  bool ignore_redirect = false;
  std::string ca_file;  // the certificates to trust instead of the system's; empty: the system's
  IProgressAlert* progress = nullptr;
  std::chrono::milliseconds deadline{std::chrono::minutes(5)};  // for one whole exchange
  std::chrono::seconds idle{30};                                // with no byte in either way
  // Opens a redirect's address; the desktop user's browser when not given.
  std::function<void(const std::string&)> open_address;
};

struct FormFile {
  std::string field, name, path;
};

class TWinHttp {
 public:
  explicit TWinHttp(HttpOptions options);

  const std::string& Host() const { return host_; }
  const std::string& Url() const { return url_; }
  long LastErrorNo() const { return last_error_; }
  const std::string& LastErrorStr() const { return last_error_text_; }

  bool Get(const std::string& path, std::string& reply);
  // The form fields (name, value) and files as one multipart request; `sender` goes into From.
  bool PostForm(const std::string& path, std::u16string_view sender,
                const std::vector<std::pair<std::u16string, std::u16string>>& fields,
                const std::vector<FormFile>& files, std::string& reply);
  // A remote call of a tracker: `body` as text/xml; the reply as it came (entities not decoded,
  // a tracker's reader decodes each value). A failed reply's text stays in `reply`.
  bool PostXml(const std::string& path, const std::string& body,
               const std::vector<std::string>& extra_headers, std::string& reply);
  // A failure found in a reply (a tracker's fault text).
  void SetLastError(long number, std::string text) {
    last_error_ = number;
    last_error_text_ = std::move(text);
  }
  // The form's body, and its length computed from the sizes alone (files of `sizes` bytes).
  static std::string FormFieldsText(
      const std::vector<std::pair<std::u16string, std::u16string>>& fields);
  static uint64_t FormLength(const std::string& fields_text, const std::vector<FormFile>& files,
                             const std::vector<uint64_t>& sizes);

 private:
  bool Perform(const std::string& path, const std::string* body,
               const std::vector<std::string>& headers, std::string& reply, bool decode = true);

  HttpOptions options_;
  std::string host_, url_;
  long last_error_ = 0;
  std::string last_error_text_;
};

// "&quot;", "&amp;", "&apos;", "&lt;" and "&gt;" replaced in one pass.
std::string DecodeXmlEntities(std::string_view text);
// The text of the element reached by the "|"-separated opening tags of `path`, trimmed, without
// a CDATA wrapper; empty when not found.
std::string FindXmlValue(std::string_view xml, std::string_view path);
// Matches `value` (case ignored) against `list`; on a match it becomes that entry (or the
// parallel entry), else the first entry (or the first parallel entry) and false.
bool MatchListValue(std::u16string& value, const std::vector<std::u16string>& list,
                    const std::vector<std::u16string>* parallel = nullptr);

}  // namespace vt::crash
