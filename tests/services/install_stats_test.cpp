/*
 * Checks how an installation gets its identifier and how a setup is reported to the statistics
 * server. The first group makes, stores and rereads the identifier in a registry kept in the
 * test's own folder. The second runs the posting thread against the loopback server and looks at
 * the request it sent, or at its flags when the post fails. Both rely on the fixture having
 * pointed the store and the server variables at test resources first.
 */
#include "services/install_stats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include "platform/store/registry_routines.h"
#include "services_fixture.h"

namespace vt::services {
namespace {

using test::TestReply;
using InstallGuidTest = ServicesTest;

const std::regex kGuidForm("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");

// Reads the store directly rather than through GetInstallGuid, so a comparison shows what was
// really saved.
base::String StoredGuid() {
  base::String text;
  store::ReadRegString(store::RootKey::ClassesRoot, kInstallGuidKey, u"VTK", true, text);
  return text;
}

TEST_F(InstallGuidTest, IsMadeOnceAndThenReadBack) {
  base::String first = GetInstallGuid();
  EXPECT_TRUE(std::regex_match(base::ToUtf8(first), kGuidForm)) << base::ToUtf8(first);
  EXPECT_EQ(StoredGuid(), first);
  EXPECT_EQ(GetInstallGuid(), first);
  EXPECT_NE(dir_.Read("registry/HKEY_CLASSES_ROOT.ini").find(base::ToUtf8(first)),
            std::string::npos);
}

TEST_F(InstallGuidTest, ThreadedCallersAtOnceGetTheSameOne) {
  // The slots exist before the threads start, so the references they hold stay valid and no two
  // threads write to the same one. If finding none and making one were not a single step, two
  // callers could end up with different values.
  std::vector<base::String> seen(8);
  std::vector<std::thread> threads;
  for (auto& s : seen) threads.emplace_back([&s] { s = GetInstallGuid(); });
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
  EXPECT_EQ(StoredGuid(), seen[0]);
}

TEST_F(InstallGuidTest, AStoredOneIsReturnedAsItIs) {
  auto key =
      store::Key::Open(store::RootKey::ClassesRoot, kInstallGuidKey, store::KEY_ALL_ACCESS, true);
  key->Write(u"VTK", store::Value::OfString(u"{11111111-2222-3333-4444-555555555555}"));
  EXPECT_EQ(GetInstallGuid(), u"{11111111-2222-3333-4444-555555555555}");
}

TEST_F(InstallGuidTest, AStoreThatCannotBeWrittenGivesANewOneEachTime) {
  // A plain file where a folder is needed makes writing fail even for root, whom file permissions
  // would not stop.
  dir_.Write("registry", "a file where the store's folder should be");
  base::String first = GetInstallGuid(), second = GetInstallGuid();
  EXPECT_TRUE(std::regex_match(base::ToUtf8(first), kGuidForm));
  EXPECT_NE(first, second);
}

using SetupPostTest = ServicesTest;

TEST_F(SetupPostTest, PostsTheThreeFieldsUrlEncodedInOrder) {
  server_.Route(std::string("/install_statistics/index.php?p=install_statistics"),
                TestReply::Text("ignored"));
  TSetupPostThread post(u"16", u"2.2.6.131", u"{AB12-CD34}", dispatcher_);
  // The thread object lives on the stack and is read after it ends, so it must not delete itself.
  // This has to be set before Start.
  post.SetFreeOnTerminate(false);
  post.Start();
  post.WaitFor();
  EXPECT_FALSE(post.Failed());
  EXPECT_FALSE(post.Terminated());

  ASSERT_EQ(server_.Requests().size(), 1u);
  auto seen = server_.Requests()[0];
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.target, "/install_statistics/index.php?p=install_statistics");
  // The trailing space is part of the value that is expected.
  EXPECT_EQ(seen.Header("Content-Type"), "application/x-www-form-urlencoded ");
  EXPECT_EQ(seen.Header("User-Agent"),
            "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; Maxthon)");
  // The body's order differs from the constructor's, which takes the product id first. Braces
  // become %7B and %7D, while dots and the hyphen stay.
  EXPECT_EQ(seen.body, "product_ver=2.2.6.131&product_id=16&gu_id=%7BAB12-CD34%7D");
}

TEST_F(SetupPostTest, AFailedPostIsMarkedAndTerminates) {
  // Only the last case reaches this route, and the short timeouts end its wait. The first case is
  // refused a connection, and the second asks for a path below /elsewhere that has no route.
  server_.Route("/install_statistics/index.php?p=install_statistics", TestReply::Silent());
  struct Case {
    const char* what;
    std::string feedback_server;
  } cases[] = {
      {"refused", test::RefusingUrl("")},
      {"error status", server_.Base() + "/elsewhere"},
      {"never answers", server_.Base()},
  };
  for (const Case& c : cases) {
    ::setenv(kFeedbackServerVariable, c.feedback_server.c_str(), 1);
    TSetupPostThread post(u"16", u"1.0", u"{X}", dispatcher_);
    post.Timeouts = kTestTimeouts;
    post.SetFreeOnTerminate(false);
    post.Start();
    post.WaitFor();
    EXPECT_TRUE(post.Failed()) << c.what;
    EXPECT_TRUE(post.Terminated()) << c.what;
  }
}

TEST_F(SetupPostTest, PostInstallStatusSendsAndForgets) {
  PostInstallStatus(u"2.2.6.131", u"{GUID}");
  // The call hands back no thread to wait for, so the arrival of the request is the only sign that
  // it ran.
  ASSERT_TRUE(server_.WaitForRequests(1, std::chrono::seconds(10)));
  EXPECT_EQ(server_.Requests()[0].body, "product_ver=2.2.6.131&product_id=16&gu_id=%7BGUID%7D");
}

}  // namespace
}  // namespace vt::services
