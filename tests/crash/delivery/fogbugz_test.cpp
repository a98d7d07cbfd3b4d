/*
 * Runs the FogBugz client against a local HTTP server whose routes play the tracker's XML
 * interface. A case goes through version query, logon, the lists of projects, areas, categories
 * and people, a POST and a logoff; the token from the logon appears in the later list and logoff
 * routes. The tests then read the requests the server recorded. One test covers the full path and
 * the other a refused logon.
 */
#include "crash/delivery/fogbugz.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/http_test_server.h"

namespace vt::crash {
namespace {

using vt::test::HttpTestServer;
using vt::test::TestReply;

// Wraps a fragment in the root element that the scripted replies share.
std::string Response(const std::string& inner) {
  return "<response>" + inner + "</response>";
}

TEST(FogBugz, ACaseIsFiledWithTheMatchedListsAndTheFiles) {
  HttpTestServer server;
  const std::string base = "/bugs";
  // The reply names the script, "api.asp?", and the later routes are that name joined to the base
  // path, as in "/bugs/api.asp?cmd=...".
  server.Route(base + "/api.xml",
               TestReply::Text("<response><version>8</version><url>api.asp?</url></response>"));
  // The route holds the encoded form, so the logon matches only if the space in "s cret" goes out
  // as %20 while the @ stays as it is.
  server.Route(base + "/api.asp?cmd=logon&email=reporter@example.org&password=s%20cret",
               TestReply::Text(Response("<token>T1</token>")));
  server.Route(
      base + "/api.asp?cmd=listProjects&fWrite=1&token=T1",
      TestReply::Text(Response("<projects><project><sProject>Inbox</sProject></project>"
                               "<project><sProject>Vell Tarvik</sProject></project></projects>")));
  server.Route(
      base + "/api.asp?cmd=listAreas&fWrite=1&token=T1",
      TestReply::Text(Response("<areas><area><sArea>Misc</sArea><sProject>Inbox</sProject></area>"
                               "<area><sArea>Crashes</sArea><sProject>Vell Tarvik</sProject></area>"
                               "</areas>")));
  server.Route(
      base + "/api.asp?cmd=listCategories&fWrite=1&token=T1",
      TestReply::Text(Response("<sCategory>Feature</sCategory><sCategory>Bug</sCategory>")));
  server.Route(base + "/api.asp?cmd=listPeople&fWrite=1&token=T1",
               TestReply::Text(Response("<sFullName>Ann Lee</sFullName>")));
  server.Route(base + "/api.asp?cmd=logoff&token=T1", TestReply::Text(Response("")));
  // The case itself is posted to the script without a query string, so it needs a route of its
  // own.
  server.Route(base + "/api.asp", TestReply::Text(Response("<case ixBug=\"17\"></case>")));
  HttpOptions o;
  o.server = "http://127.0.0.1" + base;
  o.port = static_cast<uint16_t>(server.Port());
  TWinHttp http(o);
  // The process id in the name keeps test runs that overlap from sharing the file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("vt_case_" + std::to_string(getpid()));
  std::ofstream(file) << "report";
  TrackerCase c;
  c.account = u"reporter@example.org";
  c.password = u"s cret";
  // Lower case on purpose: the post must carry the tracker's own spelling, "Vell Tarvik".
  c.project = u"vell tarvik";
  // No listed area has this name, so the post is expected to carry "Crashes", the area listed
  // under the matched project, and not "Misc" from Inbox.
  c.area = u"nowhere";
  c.title = u"Crash";
  c.files = {{"", "bugreport.txt", file.string()}};
  EXPECT_TRUE(CreateFogBugzCase(http, c));
  std::filesystem::remove(file);
  const auto requests = server.Requests();
  const auto post = std::find_if(requests.begin(), requests.end(),
                                 [](const auto& r) { return r.method == "POST"; });
  ASSERT_NE(post, requests.end());
  // The category and the person were not set in the case; "Bug" is picked although "Feature" is
  // listed first, and "Ann Lee" is the sole person listed.
  for (const std::string want :
       {"name=\"sProject\"", "Vell Tarvik", "Crashes", "name=\"sCategory\"", "Bug", "Ann Lee",
        "name=\"File1\"; filename=\"bugreport.txt\""}) {
    EXPECT_NE(post->body.find(want), std::string::npos) << want;
  }
  // The session must be closed after the post, so the logoff has to be the last request.
  EXPECT_EQ(requests.back().target, base + "/api.asp?cmd=logoff&token=T1");
}

TEST(FogBugz, AnErrorReplyEndsTheFlow) {
  HttpTestServer server;
  server.Route("/api.xml", TestReply::Text("<response><url>api.asp?</url></response>"));
  server.Route(
      "/api.asp?cmd=logon&email=a&password=b",
      TestReply::Text("<response><error code=\"1\">Incorrect password</error></response>"));
  HttpOptions o;
  o.server = "127.0.0.1";
  o.port = static_cast<uint16_t>(server.Port());
  TWinHttp http(o);
  TrackerCase c;
  c.account = u"a";
  c.password = u"b";
  EXPECT_FALSE(CreateFogBugzCase(http, c));
  // The two requests are the version query and the logon. With no token given, neither a list nor
  // a logoff may follow.
  EXPECT_EQ(server.Requests().size(), 2u);
}

}  // namespace
}  // namespace vt::crash
