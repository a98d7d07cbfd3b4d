// A loopback server that stands in for the maker's update host and feedback server, a
// dispatcher whose main thread is the test's, and a store in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include "base/dispatcher.h"
#include "base/temp_dir.h"
#include "platform/store/registry.h"
#include "services/server_addresses.h"
#include "support/http_test_server.h"

namespace vt::services {

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv(kUpdateServerVariable, server_.Base().c_str(), 1);
    ::setenv(kFeedbackServerVariable, (server_.Base() + "/").c_str(), 1);
    store::SetRoot(dir_.UPath("registry"));
  }
  void TearDown() override {
    ::unsetenv(kUpdateServerVariable);
    ::unsetenv(kFeedbackServerVariable);
    store::SetRoot(u"");
  }

  base::String Url(const std::string& target) const { return base::FromUtf8(server_.Url(target)); }

  // Short enough that a server that never answers fails the request within a test.
  static constexpr net::Timeouts kTestTimeouts{2000, 1000, 5000};

  test::HttpTestServer server_;
  test::TempDir dir_;
  base::Dispatcher dispatcher_;
};

}  // namespace vt::services
