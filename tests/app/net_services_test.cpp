/*
 * Runs TNetServices against a local HTTP server and checks what its callbacks deliver. The
 * requests finish later, so a test starts them, pumps the main dispatcher until the callbacks have
 * set their flags, and only then reads the offers copied into its locals.
 */
#include "app/net_services.h"

#include <gtest/gtest.h>

#include <chrono>

#include "base/dispatcher.h"
#include "support/http_test_server.h"

namespace vt::app {
namespace {

// Runs the main dispatcher until `finished` holds or thirty seconds pass: a guard against a
// hang, not a time limit, as a busy machine under the sanitizers is slow.
template <typename Pred>
bool PumpUntil(Pred finished) {
  base::Dispatcher& main = base::Dispatcher::Main();
  // Makes the test's thread the main one, so that callbacks posted there run inside
  // ProcessMessages below.
  main.BindToCurrentThread();
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!finished() && std::chrono::steady_clock::now() < end) {
    main.WaitForWork(50);
    main.ProcessMessages();
  }
  // Asked again after the loop, so a condition met by the last round counts even if the deadline
  // has passed.
  return finished();
}

TEST(NetServices, UpdateCheckAndNewsReportThroughTheDoorOnTheMainThread) {
  test::HttpTestServer server;
  server.Route("/ver.txt", test::TestReply::Text(
                               "[VerInfo]\r\nBuild=900\r\nNewGetUrl=http://dl.example/get.html\r\n"));
  server.Route("/news.htm", test::TestReply::Text(
                                "[Msg]\r\nMsgID=12\r\nUrl=http://news.example/\r\nLangCode=1031\r\n"));
  TNetServices services;

  bool update_done = false, news_done = false;
  TUpdateOffer offer;
  TNewsOffer news;
  services.CheckUpdate(131, base::FromUtf8(server.Url("/ver.txt")), [&](const TUpdateOffer& o) {
    EXPECT_TRUE(base::Dispatcher::Main().IsMainThread());
    offer = o;
    update_done = true;
  });
  services.FetchNews(base::FromUtf8(server.Url("/news.htm")), [&](const TNewsOffer& n) {
    news = n;
    news_done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return update_done && news_done; }));
  EXPECT_EQ(offer.Build, 900);
  EXPECT_EQ(offer.DownloadUrl, u"http://dl.example/get.html");
  EXPECT_FALSE(offer.Failed);
  EXPECT_EQ(news.MsgID, 12);
  EXPECT_EQ(news.Url, u"http://news.example/");
  EXPECT_EQ(news.LangCode, u"1031");
}

TEST(NetServices, AFailedCheckSaysSoAndOffersNothingNewer) {
  test::HttpTestServer server;
  TNetServices services;
  bool done = false;
  TUpdateOffer offer;
  services.CheckUpdate(131, base::FromUtf8(server.Url("/missing.txt")), [&](const TUpdateOffer& o) {
    offer = o;
    done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return done; }));
  // The failed offer repeats the caller's own build, 131, so a comparison finds nothing newer;
  // Failed tells it from a check that really found 131.
  EXPECT_EQ(offer.Build, 131);
  EXPECT_TRUE(offer.Failed);
}

}  // namespace
}  // namespace vt::app
