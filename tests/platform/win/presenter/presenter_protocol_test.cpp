// The presenter's frames: what goes out comes back, and broken input is refused with a reason.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/presenter/presenter_protocol.h"

namespace vt::win {
namespace {

// Builds the 12-byte frame header by hand: four bytes of magic, then version and kind in two bytes
// each and the payload length in four, low byte first. Doing it without EncodeFrame lets the tests
// write headers the encoder would not.
std::string Head(uint16_t version, uint16_t kind, uint32_t length) {
  std::string s = "VTPR";
  s += static_cast<char>(version & 0xFF);
  s += static_cast<char>(version >> 8);
  s += static_cast<char>(kind & 0xFF);
  s += static_cast<char>(kind >> 8);
  for (int i = 0; i < 4; ++i) s += static_cast<char>((length >> (8 * i)) & 0xFF);
  return s;
}

// Lays out one field as name length in two bytes, name, value length in four bytes, value. The
// claimed size is separate from the real one so that a test can lie about it; Field("a", "xy", 2)
// takes 2 + 1 + 4 + 2 = 9 bytes.
std::string Field(const std::string& name, const std::string& value, uint32_t claimed_size) {
  std::string s;
  s += static_cast<char>(name.size() & 0xFF);
  s += static_cast<char>(name.size() >> 8);
  s += name;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((claimed_size >> (8 * i)) & 0xFF);
  return s + value;
}

TEST(PresenterProtocol, FramesComeBackWholeHoweverTheBytesArrive) {
  Frame show{FrameKind::kShow, Fields{{"dialog", "box"}, {"text", "Zugriff verweigert\r\n"}}};
  // The explicit length of 3 keeps the leading zero byte, which would otherwise end the string;
  // values must carry arbitrary bytes.
  show.fields.Set("image", std::string("\0\xFF\x01", 3));
  const std::string bytes = EncodeFrame(show) + EncodeFrame(Frame{FrameKind::kEnd, {}});
  // Byte by byte: a frame is handed out only once it is complete.
  FrameReader reader;
  std::vector<Frame> got;
  for (char c : bytes) {
    reader.Append(std::string_view(&c, 1));
    Frame f;
    while (reader.Next(&f) == FrameReader::Result::kFrame) got.push_back(f);
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, FrameKind::kShow);
  EXPECT_EQ(got[0].fields.GetOr("text"), "Zugriff verweigert\r\n");
  EXPECT_EQ(got[0].fields.GetOr("image"), std::string_view("\0\xFF\x01", 3));
  EXPECT_EQ(got[1].kind, FrameKind::kEnd);
  // An end frame is a header with an empty payload, and it must still come out as a frame.
  EXPECT_EQ(got[1].fields.size(), 0u);
}

TEST(PresenterProtocol, BrokenFramesAreRefused) {
  const std::string ok_field = Field("a", "xy", 2);
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  const Case cases[] = {
      {"wrong magic", "VTPX" + Head(1, 1, 0).substr(4), "not a presenter frame"},
      {"wrong magic seen early", "XT", "not a presenter frame"},
      {"another version", Head(2, 1, 0), "protocol version 2 is not spoken here"},
      {"unknown kind", Head(1, 99, 0), "unknown frame kind 99"},
      {"kind zero", Head(1, 0, 0), "unknown frame kind 0"},
      {"too large", Head(1, 2, kMaxPayload + 1), "frame too large"},
      {"value longer than the payload",
       Head(1, 2, static_cast<uint32_t>(ok_field.size())) + Field("a", "xy", 3),
       "a field value runs past the payload"},
      {"value length cut off", Head(1, 2, 4) + std::string("\x01\x00" "a\x02", 4),
       "a field value's length is cut off"},
      {"name longer than the payload", Head(1, 2, 3) + std::string("\x05\x00" "a", 3),
       "a field name runs past the payload"},
      {"empty name", Head(1, 2, 6) + Field("", "", 0), "a field name's length is out of range"},
      {"name twice", Head(1, 2, static_cast<uint32_t>(2 * ok_field.size())) + ok_field + ok_field,
       "a field name comes twice"},
      {"one stray byte", Head(1, 2, 1) + "z", "a field name's length is cut off"},
  };
  // Each case breaks one rule and leaves the rest valid, so the message names the rule that fired.
  // Two bytes "XT" are already refused, since no later byte could mend the magic, and a length
  // above kMaxPayload is refused on the header alone. In the hand-written payloads the literal is
  // split before "a" because it is a hex digit and would join the escape.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh reader for each case, because a reader that has seen bad input never recovers.
    FrameReader reader;
    reader.Append(c.bytes);
    Frame f;
    EXPECT_EQ(reader.Next(&f), FrameReader::Result::kBad);
    EXPECT_EQ(reader.error(), c.error);
    // A bad stream stays bad, whatever follows.
    reader.Append(EncodeFrame(Frame{FrameKind::kEnd, {}}));
    EXPECT_EQ(reader.Next(&f), FrameReader::Result::kBad);
  }
}

TEST(PresenterProtocol, TooManyFieldsAreRefusedAndNotEncoded) {
  std::string payload;
  // Running up to and including kMaxFields makes one field too many. The names differ, so the
  // check for duplicates cannot be what refuses them.
  for (size_t i = 0; i <= kMaxFields; ++i) payload += Field("f" + std::to_string(i), "", 0);
  std::string error;
  EXPECT_FALSE(DecodeFields(payload, &error));
  EXPECT_EQ(error, "too many fields");
  Frame big{FrameKind::kShow, {}};
  for (size_t i = 0; i <= kMaxFields; ++i) big.fields.Set("f" + std::to_string(i), "");
  // The encoder reports failure as an empty string, which no real frame can be, as even kEnd has a
  // header.
  EXPECT_EQ(EncodeFrame(big), "");
  // One character over the longest name allowed.
  Frame long_name{FrameKind::kShow, Fields{{std::string(kMaxName + 1, 'n'), "v"}}};
  EXPECT_EQ(EncodeFrame(long_name), "");
}

}  // namespace
}  // namespace vt::win
