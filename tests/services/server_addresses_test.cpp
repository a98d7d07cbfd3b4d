#include "services/server_addresses.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace vt::services {
namespace {

TEST(ServerAddresses, NoServerOfTheMakerIsNamedUnlessTheEnvironmentNamesOne) {
  ::unsetenv(kUpdateServerVariable);
  ::unsetenv(kFeedbackServerVariable);
  EXPECT_EQ(UpdateServerUrl(u"/download.html"), u"http://update.velltarvik.invalid/download.html");
  EXPECT_EQ(FeedbackServerUrl(u"/x"), u"http://feedback.velltarvik.invalid/x");

  ::setenv(kUpdateServerVariable, "http://127.0.0.1:8080//", 1);
  ::setenv(kFeedbackServerVariable, "http://127.0.0.1:9090/base", 1);
  EXPECT_EQ(UpdateServerUrl(kUpdateInfoPath), u"http://127.0.0.1:8080/update/vtkverinfo.txt");
  EXPECT_EQ(FeedbackServerUrl(u"/x?to=y"), u"http://127.0.0.1:9090/base/x?to=y");

  ::setenv(kUpdateServerVariable, "", 1);
  EXPECT_EQ(UpdateServerUrl(kNewsInfoPath), u"http://update.velltarvik.invalid/news/vtkinfo.htm");
  ::unsetenv(kUpdateServerVariable);
  ::unsetenv(kFeedbackServerVariable);
}

}  // namespace
}  // namespace vt::services
