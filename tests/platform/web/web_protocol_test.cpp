/*
 * Feeds frames to a WebFrameReader, whole or byte by byte, and draws them out with Next until it
 * has none. Broken tells a bad header, which ends reading for good, from input that is still
 * incomplete. EncodeWebFrame cuts a text over the limit, since the reader would refuse a longer
 * length.
 */
#include "platform/web/web_protocol.h"

#include <gtest/gtest.h>

namespace vt::web {
namespace {

std::string Header(uint32_t kind, uint32_t id, uint32_t length) {
  std::string h;
  // Lowest byte first on any host: 0x01020304 is written as 04 03 02 01.
  for (uint32_t v : {kind, id, length})
    for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
  return h;
}

TEST(WebProtocol, MessagesArriveWholeWhateverTheirPieces) {
  std::string bytes = EncodeWebFrame({WebMessage::BeforeNavigate, 7, "http://a/\xE6\x97\xA5"}) +
                      EncodeWebFrame({WebMessage::Ready, 42, ""});
  WebFrameReader reader;
  std::vector<WebFrame> frames;
  for (char c : bytes) {
    reader.Append(std::string_view(&c, 1));
    while (auto f = reader.Next()) frames.push_back(*f);
  }
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], (WebFrame{WebMessage::BeforeNavigate, 7, "http://a/\xE6\x97\xA5"}));
  EXPECT_EQ(frames[1], (WebFrame{WebMessage::Ready, 42, ""}));
  EXPECT_FALSE(reader.Broken());
}

TEST(WebProtocol, ABadHeaderEndsTheConnection) {
  struct Case {
    std::string bytes;
  } cases[] = {
      {Header(0, 0, 0)},
      {Header(8, 0, 0)},
      {Header(99, 0, 0)},
      {Header(106, 0, 0)},
      {Header(1, 0, kMaxWebMessage + 1) + "x"},
      {Header(1, 0, 0xFFFFFFFF)},
  };
  for (const Case& c : cases) {
    WebFrameReader reader;
    // A valid frame follows each bad header, so a reader that skipped ahead to it would fail the
    // second Next below.
    reader.Append(c.bytes + EncodeWebFrame({WebMessage::Navigate, 0, "http://b/"}));
    EXPECT_FALSE(reader.Next().has_value());
    EXPECT_TRUE(reader.Broken());
    EXPECT_FALSE(reader.Next().has_value()) << "nothing after a bad header";
  }
}

TEST(WebProtocol, TheLargestMessagePasses) {
  WebFrameReader reader;
  reader.Append(EncodeWebFrame({WebMessage::ExecScript, 0, std::string(kMaxWebMessage + 5, 'a')}));
  auto f = reader.Next();
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->text.size(), kMaxWebMessage);
}

}  // namespace
}  // namespace vt::web
