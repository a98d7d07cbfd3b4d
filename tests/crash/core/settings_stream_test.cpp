/*
 * Feeds hand-built byte streams to the settings reader and checks which properties come out and
 * where reading stops. The builder writes records one by one and the reader returns them in order,
 * together with the type byte at which it gave up, if it did. A wrong header gives nothing and no
 * error, while an unknown type, a cut or a false length gives an error and keeps the records
 * before it. The last test covers the cipher for stored passwords, whose result depends on two
 * further texts.
 */
#include "crash/core/settings_stream.h"

#include <gtest/gtest.h>

#include "crash/core/settings_password.h"
#include "crash/core/settings_stream_builder.h"

namespace vt::crash {
namespace {

using test::StreamBuilder;
namespace t = settings_type;

// One encoded value and the property expected from it; the fields that do not belong to its kind
// are expected to stay false, 0 or empty.
struct ValueCase {
  uint8_t type;
  std::string value;
  PropKind kind;
  bool boolean;
  int32_t integer;
  std::u16string text;
};

TEST(SettingsStream, ReadsEveryValueType) {
  // The integers are little-endian and signed: 30 f8 is 0xf830, which is 63536 - 65536 = -2000. A
  // wide string's length counts 16-bit units, not bytes, so 2 stands for four bytes. A broken
  // UTF-8 sequence becomes U+FFFD. Some literals are split after the length byte because a hex
  // escape would swallow a following letter a as another digit.
  const ValueCase cases[] = {
      {t::kInt8, "\xfe", PropKind::kInteger, false, -2, u""},
      {t::kInt16, std::string("\x30\xf8", 2), PropKind::kInteger, false, -2000, u""},
      {t::kInt32, StreamBuilder::Le32(60000), PropKind::kInteger, false, 60000, u""},
      {t::kInt32, StreamBuilder::Le32(0x80000000u), PropKind::kInteger, false, INT32_MIN, u""},
      {t::kString,
       "\x03"
       "a\xe9z",
       PropKind::kText, false, 0, u"a\u00e9z"},
      {t::kIdent,
       "\x04"
       "\xc3\xa9t\xc3",
       PropKind::kText, false, 0, u"\u00e9t\ufffd"},
      {t::kFalse, "", PropKind::kBoolean, false, 0, u""},
      {t::kTrue, "", PropKind::kBoolean, true, 0, u""},
      {t::kLString, StreamBuilder::Le32(2) + "ok", PropKind::kText, false, 0, u"ok"},
      {t::kWString, StreamBuilder::Le32(2) + std::string("\x3a\x4e\x41\x00", 4), PropKind::kText,
       false, 0, u"\u4e3aA"},
      {t::kUtf8String, StreamBuilder::Le32(3) + "\xe4\xb8\xba", PropKind::kText, false, 0,
       u"\u4e3a"},
      {t::kUtf8String, StreamBuilder::Le32(0), PropKind::kText, false, 0, u""},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(int(c.type));
    const SettingsStreamResult r =
        ReadSettingsStream(StreamBuilder().Raw("Value", c.type, c.value).Bool("After", true).End());
    ASSERT_FALSE(r.bad_type);
    ASSERT_EQ(r.properties.size(), 2u);
    const SettingsProperty& p = r.properties[0];
    EXPECT_EQ(p.name, "Value");
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.boolean, c.boolean);
    EXPECT_EQ(p.integer, c.integer);
    EXPECT_EQ(p.text, c.text);
    EXPECT_EQ(r.properties[1].name, "After");  // the value's length was right
  }
}

TEST(SettingsStream, KeepsEveryOccurrenceInStreamOrder) {
  const SettingsStreamResult r =
      ReadSettingsStream(StreamBuilder().Int("SmtpPort", 25).Int("SmtpPort", 0).End());
  ASSERT_EQ(r.properties.size(), 2u);
  EXPECT_EQ(r.properties[0].integer, 25);
  EXPECT_EQ(r.properties[1].integer, 0);
}

TEST(SettingsStream, AnotherHeaderGivesNoPropertiesAndNoError) {
  std::string bytes = StreamBuilder().Bool("Enabled", true).End();
  for (size_t at : {0u, 5u, 15u, 24u}) {
    std::string bad = bytes;
    // Flips one bit, so that the rest of the stream stays valid.
    bad[at] ^= 0x20;
    const SettingsStreamResult r = ReadSettingsStream(bad);
    EXPECT_TRUE(r.properties.empty()) << at;
    EXPECT_FALSE(r.bad_type) << at;
  }
  EXPECT_TRUE(ReadSettingsStream("").properties.empty());
}

TEST(SettingsStream, UnknownTypeKeepsWhatWasRead) {
  const SettingsStreamResult r = ReadSettingsStream(
      StreamBuilder().Bool("Enabled", true).Raw("Odd", 0x1b, "").Bool("Later", true).End());
  ASSERT_EQ(r.bad_type, 0x1b);
  ASSERT_EQ(r.properties.size(), 1u);
  EXPECT_EQ(r.properties[0].name, "Enabled");
  EXPECT_EQ(InvalidSettingsResourceText(0x1b), u"Internal error: Invalid settings resource ($1b).");
}

// Every cut of a stream, and lengths that promise more than is left, stop with the
// internal error and keep the records before.
TEST(SettingsStream, CutOrLyingStreamsStopWithTheInternalError) {
  const std::string whole =
      StreamBuilder()
          .Bool("First", true)
          .Raw("Long", t::kWString, StreamBuilder::Le32(2) + std::string("a\0b\0", 4))
          .End();
  // Starts with the bare header and ends one byte short of the whole. At that last size both
  // records are complete and just the closing zero is missing, which is an error too.
  for (size_t size = kSettingsStreamHeader.size(); size < whole.size(); ++size) {
    const SettingsStreamResult r = ReadSettingsStream(whole.substr(0, size));
    ASSERT_TRUE(r.bad_type) << size;
    EXPECT_LE(r.properties.size(), 2u);  // only whole records are kept
  }
  struct Lie {
    uint8_t type;
    std::string value;
  };
  // Doubling 0x80000001 units in 32 bits wraps to 2, which would seem to fit the four bytes
  // present; the reader must still reject it.
  const Lie lies[] = {
      {t::kString,
       "\x05"
       "abc"},
      {t::kLString, StreamBuilder::Le32(0xffffffffu) + "abc"},
      {t::kUtf8String, StreamBuilder::Le32(4) + "abc"},
      {t::kWString, StreamBuilder::Le32(0x80000001u) + "abcd"},
      {t::kWString, StreamBuilder::Le32(3) + "abcde"},
      {t::kInt32, "ab"},
  };
  for (const Lie& lie : lies) {
    // No closing zero: the lying length would reach into it otherwise.
    std::string bytes = StreamBuilder().Bool("First", true).Raw("X", lie.type, lie.value).End();
    bytes.pop_back();
    const SettingsStreamResult r = ReadSettingsStream(bytes);
    EXPECT_EQ(r.bad_type, lie.type) << int(lie.type);
    EXPECT_EQ(r.properties.size(), 1u);
  }
}

TEST(SettingsPassword, DeciphersWhatWasEnciphered) {
  const std::string stored =
      EncipherSettingsPassword("p\xc3\xa4ss w0rd", "mail.example.invalid", "me@example.invalid");
  EXPECT_EQ(
      stored.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
      std::string::npos);
  EXPECT_EQ(DecipherSettingsPassword(stored, "mail.example.invalid", "me@example.invalid"),
            u"p\u00e4ss w0rd");
  EXPECT_NE(DecipherSettingsPassword(stored, "other.invalid", "me@example.invalid"),
            u"p\u00e4ss w0rd");
  // AAAA is well-formed base64, unlike ab=c, and still has to give an empty text.
  for (std::string_view bad : {"", "abc", "ab=c", "####", "AAAA"})
    EXPECT_EQ(DecipherSettingsPassword(bad, "mail.example.invalid", "me@example.invalid"), u"");
  // An empty server name gives an empty text even though the stored value is intact.
  EXPECT_EQ(DecipherSettingsPassword(stored, "", "me@example.invalid"), u"");
}

}  // namespace
}  // namespace vt::crash
