// A bug tracker's remote calls against a local server: each request to the tracker's endpoint is
// answered with the reply stored for its method, and the case carries one file to attach.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crash/delivery/fogbugz.h"
#include "crash/delivery/win_http.h"
#include "support/http_test_server.h"

namespace vt::crash {

// Where a tracker answers and how its requests are told apart.
struct TrackerSite {
  std::string path;      // the tracker's address below the server, e.g. "/bugs"
  std::string endpoint;  // the one target its calls are posted to
  std::string (*method_of)(const vt::test::RecordedRequest&);
  bool (*create)(TWinHttp&, const TrackerCase&);
};

// One call of the flow answered badly.
struct FailingCall {
  std::string method;
  vt::test::TestReply reply;
  std::string error;  // LastErrorStr, when it is known
};

class TrackerTest : public ::testing::Test {
 protected:
  // Starts the server for `site` (replies_ are looked up per request, so a test may change them
  // afterwards) and writes the file "report text" that c_ then attaches as `shown_name`.
  void Start(const TrackerSite& site, const std::string& file_prefix,
             const std::string& shown_name) {
    site_ = site;
    server_ = std::make_unique<vt::test::HttpTestServer>();
    server_->RouteBy([this](const vt::test::RecordedRequest& r) -> std::optional<vt::test::TestReply> {
      if (r.target != site_.endpoint) return std::nullopt;
      auto it = replies_.find(site_.method_of(r));
      return it == replies_.end() ? std::nullopt : std::optional(it->second);
    });
    file_ = std::filesystem::temp_directory_path() / (file_prefix + std::to_string(getpid()));
    std::ofstream(file_) << "report text";
    c_ = TrackerCase();
    c_.files = {{"", shown_name, file_.string()}};
  }
  void TearDown() override { std::filesystem::remove(file_); }

  bool Run() {
    HttpOptions o;
    o.server = "http://127.0.0.1" + site_.path;
    o.port = static_cast<uint16_t>(server_->Port());
    http_ = std::make_unique<TWinHttp>(o);
    return site_.create(*http_, c_);
  }
  // The method of every request the server received, in order.
  std::vector<std::string> Methods() {
    std::vector<std::string> out;
    for (const auto& r : server_->Requests()) out.push_back(site_.method_of(r));
    return out;
  }

  // Sets the test up afresh, answers `call` badly, and expects the flow to fail with that call
  // as its last.
  void ExpectTheFlowToEndAt(const FailingCall& call) {
    SetUp();
    replies_[call.method] = call.reply;
    EXPECT_FALSE(Run()) << call.method;
    const auto methods = Methods();
    ASSERT_FALSE(methods.empty());
    EXPECT_EQ(methods.back(), call.method);
    if (!call.error.empty()) {
      EXPECT_EQ(http_->LastErrorStr(), call.error) << call.method;
    }
    TearDown();
  }

  TrackerSite site_;
  std::map<std::string, vt::test::TestReply> replies_;
  std::unique_ptr<vt::test::HttpTestServer> server_;
  std::filesystem::path file_;
  TrackerCase c_;
  std::unique_ptr<TWinHttp> http_;
};

}  // namespace vt::crash
