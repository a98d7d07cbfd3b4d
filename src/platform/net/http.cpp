/*
 * Each request gets its own libcurl easy handle, runs to its end on the calling thread and comes
 * back as an HttpReply. libcurl reports body bytes and progress through static callbacks that
 * receive the Transfer as their pointer. Either callback can end the transfer after setting a
 * flag, from which Perform words the error. Body options and extra headers must be set before
 * Perform.
 */
#include "platform/net/http.h"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <mutex>

#include "platform/net/curl_form.h"

namespace vt::net {

namespace {

constexpr long kMaxRedirects = 10;

void InitOnce() {
  // Threads that arrive together wait here until the single global initialisation is done.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One request: the easy handle and what it points at, freed together.
class Transfer {
 public:
  explicit Transfer(const HttpRequest& request);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* Handle() const { return handle_; }
  void AddHeader(const std::string& line) { headers_ = curl_slist_append(headers_, line.c_str()); }
  HttpReply Perform();

 private:
  using Clock = std::chrono::steady_clock;

  static size_t OnData(char* data, size_t size, size_t count, void* self);
  static int OnProgress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent);
  void SetTimeouts(const Timeouts& timeouts);

  CURL* handle_;
  curl_slist* headers_ = nullptr;
  std::string body_;
  size_t max_body_;
  bool too_large_ = false;
  std::chrono::milliseconds idle_;
  Clock::time_point last_move_;
  curl_off_t received_ = 0, sent_ = 0;
  bool stalled_ = false;
  char error_[CURL_ERROR_SIZE] = {};
};

// libcurl keeps pointers to this object and to its error buffer, so it must stay at one address
// until the handle is cleaned up. If no handle can be made, the object stays usable and Perform
// reports the failure.
Transfer::Transfer(const HttpRequest& request)
    : max_body_(request.max_reply_bytes), idle_(request.timeouts.idle_ms) {
  InitOnce();
  handle_ = curl_easy_init();
  if (!handle_) return;
  curl_easy_setopt(handle_, CURLOPT_URL, request.url.c_str());
  // Keeps libcurl from using signals for timeouts, which would affect the whole process and its
  // other threads.
  curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
  // A request that starts on https may only be redirected to https, so a redirect cannot move it
  // to plain text.
  curl_easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, RedirectSchemes(request.url));
  curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle_, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, error_);
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &Transfer::OnData);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, this);
  if (!request.user_agent.empty()) {
    curl_easy_setopt(handle_, CURLOPT_USERAGENT, request.user_agent.c_str());
  }
  SetTimeouts(request.timeouts);
  for (const std::string& line : request.headers) AddHeader(line);
}

Transfer::~Transfer() {
  // The handle goes first because it still refers to the header list.
  if (handle_) curl_easy_cleanup(handle_);
  curl_slist_free_all(headers_);
}

void Transfer::SetTimeouts(const Timeouts& timeouts) {
  curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect_ms));
  curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.total_ms));
  // libcurl's own low-speed limit averages over seconds of history, so a reply that never comes
  // after a quick upload would be noticed late; the progress callback times each byte instead.
  curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
  curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, this);
  // libcurl leaves progress reports off by default; without this line OnProgress would not run and
  // the idle limit would have no effect.
  curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
}

// Called at least once a second, also while nothing moves.
int Transfer::OnProgress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto* t = static_cast<Transfer*>(self);
  Clock::time_point now = Clock::now();
  // Compares for any difference, not just growth, so counters that start again, as for a
  // redirected request, also count as movement.
  if (received != t->received_ || sent != t->sent_) {
    t->received_ = received;
    t->sent_ = sent;
    t->last_move_ = now;
    return 0;
  }
  // Time spent waiting for a connection or for the first reply byte counts as idle too, since
  // neither counter changes then.
  if (now - t->last_move_ < t->idle_) return 0;
  t->stalled_ = true;
  return 1;  // ends the transfer
}

size_t Transfer::OnData(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  size_t bytes = size * count;
  // The body never exceeds the limit, so this subtraction cannot wrap, while adding the sizes
  // could. With a limit of 100 and 90 held, 10 more bytes pass and 11 end the transfer.
  if (bytes > t->max_body_ - t->body_.size()) {
    t->too_large_ = true;
    return 0;  // ends the transfer with a write error
  }
  t->body_.append(data, bytes);
  return bytes;
}

// Good for one call: success moves the collected body out into the reply.
HttpReply Transfer::Perform() {
  HttpReply reply;
  if (!handle_) {
    reply.error = "Cannot start an HTTP request";
    return reply;
  }
  // Set here and not in the constructor, because the post functions append headers after it.
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
  // Starts the idle clock now; otherwise the first callback would measure from the clock's epoch
  // and could end the transfer at once.
  last_move_ = Clock::now();
  CURLcode code = curl_easy_perform(handle_);
  // Read for failed transfers too, so a reply cut off midway still reports its status; it is 0
  // when no response arrived.
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &reply.status);
  if (code == CURLE_OK) {
    // Completed means that the exchange finished, whatever the status: a 404 arrives here with its
    // body.
    reply.completed = true;
    reply.body = std::move(body_);
  } else if (stalled_) {
    // The flags come before libcurl's own message, which would only say that a callback ended the
    // transfer or a write failed.
    reply.error = "Nothing moved for " + std::to_string(idle_.count()) + " ms";
  } else if (too_large_) {
    reply.error = "The reply is longer than " + std::to_string(max_body_) + " bytes";
  } else {
    // libcurl does not fill the buffer for every error, hence the general text for the code.
    reply.error = error_[0] ? error_ : curl_easy_strerror(code);
  }
  return reply;
}

}  // namespace

const char* RedirectSchemes(std::string_view url) {
  constexpr std::string_view kHttps = "https://";
  bool https = url.size() >= kHttps.size();
  for (size_t i = 0; https && i < kHttps.size(); ++i)
    https = std::tolower(static_cast<unsigned char>(url[i])) == kHttps[i];
  return https ? "https" : "http,https";
}

HttpReply HttpGet(const HttpRequest& request) {
  Transfer transfer(request);
  return transfer.Perform();
}

HttpReply HttpPost(const HttpRequest& request, std::string_view body) {
  Transfer transfer(request);
  if (transfer.Handle()) {
    // The size is given explicitly because the view need not end in a null and may contain one.
    curl_easy_setopt(transfer.Handle(), CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(body.size()));
    // Never null: libcurl would then read the body from standard input.
    curl_easy_setopt(transfer.Handle(), CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
  }
  transfer.AddHeader("Expect:");  // send the body at once, as a browser does
  return transfer.Perform();
}

HttpReply HttpPost(const HttpRequest& request, const MultipartForm& form) {
  Transfer transfer(request);
  // Needs the transfer's handle, so it is declared second, and it lives until Perform has returned
  // because libcurl reads the parts from it.
  CurlMime mime(transfer.Handle(), form);
  if (transfer.Handle()) curl_easy_setopt(transfer.Handle(), CURLOPT_MIMEPOST, mime.Get());
  transfer.AddHeader("Expect:");
  return transfer.Perform();
}

base::String ReplyText(std::string_view body) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // Drops a leading UTF-8 byte order mark, which would otherwise become the text's first
  // character.
  if (body.substr(0, kBom.size()) == kBom) body.remove_prefix(kBom.size());
  return base::FromUtf8(body);
}

}  // namespace vt::net
