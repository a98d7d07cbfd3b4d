/*
 * Checks how a server address is put together from an environment variable, or from a built-in
 * host when the variable is unset or empty. The tests change the variables of the whole process
 * and clear them at the end, so they must not run at the same time as other code that reads them.
 */
#include "services/server_addresses.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

namespace vt::services {
namespace {

TEST(ServerAddresses, NoServerOfTheMakerIsNamedUnlessTheEnvironmentNamesOne) {
  ::unsetenv(kUpdateServerVariable);
  ::unsetenv(kFeedbackServerVariable);
  // Names under .invalid are reserved and never resolve, so without a variable no request reaches
  // a real host.
  EXPECT_EQ(UpdateServerUrl(u"/download.html"), u"http://update.velltarvik.invalid/download.html");
  EXPECT_EQ(FeedbackServerUrl(u"/x"), u"http://feedback.velltarvik.invalid/x");

  ::setenv(kUpdateServerVariable, "http://127.0.0.1:8080//", 1);
  ::setenv(kFeedbackServerVariable, "http://127.0.0.1:9090/base", 1);
  // Slashes at the end of the base are dropped before the path is added, so "8080//" still gives a
  // single slash. A folder in the base, such as /base below, is kept.
  EXPECT_EQ(UpdateServerUrl(kUpdateInfoPath), u"http://127.0.0.1:8080/update/vtkverinfo.txt");
  EXPECT_EQ(FeedbackServerUrl(u"/x?to=y"), u"http://127.0.0.1:9090/base/x?to=y");

  ::setenv(kUpdateServerVariable, "", 1);
  EXPECT_EQ(UpdateServerUrl(kNewsInfoPath), u"http://update.velltarvik.invalid/news/vtkinfo.htm");
  ::unsetenv(kUpdateServerVariable);
  ::unsetenv(kFeedbackServerVariable);
}

// A root process started by a user (pkexec, sudo) carries that user's variables: they never
// choose its servers.
TEST(ServerAddresses, AreNotTakenFromTheUserWhoStartedRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "the rule is root's";
  ::setenv(kUpdateServerVariable, "http://127.0.0.1:8080", 1);
  ::setenv(kFeedbackServerVariable, "http://127.0.0.1:9090", 1);
  for (const char* invoker : {"PKEXEC_UID", "SUDO_UID"}) {
    ::setenv(invoker, "1000", 1);
    EXPECT_EQ(UpdateServerUrl(u"/u"), u"http://update.velltarvik.invalid/u") << invoker;
    EXPECT_EQ(FeedbackServerUrl(u"/f"), u"http://feedback.velltarvik.invalid/f") << invoker;
    ::unsetenv(invoker);
  }
  // With neither invoker variable set, root's own choice of server counts again.
  EXPECT_EQ(UpdateServerUrl(u"/u"), u"http://127.0.0.1:8080/u");
  ::unsetenv(kUpdateServerVariable);
  ::unsetenv(kFeedbackServerVariable);
}

}  // namespace
}  // namespace vt::services
